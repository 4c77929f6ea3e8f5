#include "framework/render/error_frame.h"

#include <algorithm>
#include <cstring>

namespace {

// '#' is painted black. Top row first; the painters count glyph rows from the bottom.
constexpr int LabelColumns = 58;
constexpr int LabelRows = 8;
constexpr const char* LabelGlyph[LabelRows] = {
    "#######...######....######.......###....######............",  // row 7 (top)
    "..#.#.#.....#...#.....#...#....#.....#....#...#...........",  // row 6
    "..#.#.#.....#...#.....#...#....#.....#....#...#...........",  // row 5
    "..###.......#...#.....#...#....#.....#....#...#...........",  // row 4
    "..#.#.......####......####.....#.....#....####............",  // row 3
    "..#.........#..#......#..#.....#.....#....#..#............",  // row 2
    "..#....#....#...#.....#...#.....#...#.....#...#...........",  // row 1
    "########..####...##.####...##....###....####...##.........",  // row 0 (bottom)
};

constexpr int DigitColumns = 10;
constexpr int DigitRows = 9;
// DigitGlyph[row from the top][digit]
constexpr const char* DigitGlyph[DigitRows][10] = {
    {"....##....", ".....#....", "....###...", "...####...", ".....##...", "...#####..", ".....###..", "..######..", "....###...", "....###..."},  // row 8 (top)
    {"...#..#...", "..####....", "...#...#..", "..#....#..", ".....##...", "...#......", "....#.....", "..#....#..", "...#...#..", "...#...#.."},  // row 7
    {"..#....#..", ".....#....", "..#....#..", ".......#..", "....#.#...", "...#......", "...#......", "......#...", "...#...#..", "...#...#.."},  // row 6
    {"..#....#..", ".....#....", ".......#..", ".......#..", "....#.#...", "...####...", "...#.##...", "......#...", "...#...#..", "...#...#.."},  // row 5
    {"..#....#..", ".....#....", "......#...", "....###...", "...#..#...", "...#...#..", "...##..#..", "......#...", "....###...", "...#..##.."},  // row 4
    {"..#....#..", ".....#....", ".....#....", ".......#..", "...#..#...", ".......#..", "...#...#..", ".....#....", "...#...#..", "....##.#.."},  // row 3
    {"..#....#..", ".....#....", "....#.....", ".......#..", "..######..", ".......#..", "...#...#..", ".....#....", "...#...#..", ".......#.."},  // row 2
    {"...#..#...", ".....#....", "...#......", "..#....#..", "......#...", "..#....#..", "...#...#..", ".....#....", "...#...#..", "......#..."},  // row 1
    {"....##....", "..######..", "..######..", "...####...", ".....###..", "...####...", "....###...", ".....#....", "....###...", "...###...."},  // row 0 (bottom)
};

enum class Paint { Red, Yellow, Glyph };

// Calls put(x, y, paint) for every pixel of the fill, then for every glyph pixel inside the
// frame. y counts painter rows; glyph row 0 lies on the lowest painter row of the text.
template <typename Put>
void PaintPattern(int32_t width, int32_t height, RenderErrorCode code, Put put) {
  const int32_t midX = width / 2, midY = height / 2;
  for (int32_t y = 0; y < height; ++y) {
    const Paint fill = (y >= midY - 8 && y < midY + 8) ? Paint::Yellow : Paint::Red;
    for (int32_t x = 0; x < width; ++x) put(x, y, fill);
  }
  auto glyphPixel = [&](int32_t x, int32_t y) {
    if (x >= 0 && x < width && y >= 0 && y < height) put(x, y, Paint::Glyph);
  };
  for (int r = 0; r < LabelRows; ++r)
    for (int c = 0; c < LabelColumns; ++c)
      if (LabelGlyph[LabelRows - 1 - r][c] == '#') glyphPixel(midX - 59 + c, midY - 4 + r);

  int32_t n = std::min<int32_t>(std::max<int32_t>(code, 0), 999999);
  int digits[6];
  for (int k = 5; k >= 0; --k, n /= 10) digits[k] = n % 10;
  for (int k = 0; k < 6; ++k)
    for (int r = 0; r < DigitRows; ++r)
      for (int c = 0; c < DigitColumns; ++c)
        if (DigitGlyph[DigitRows - 1 - r][digits[k]][c] == '#')
          glyphPixel(midX - 1 + 10 * k + c, midY - 4 + r);
}

}  // namespace

void PaintErrorFrameBgra8(MyThreadInData job, RenderErrorCode code) {
  auto* pixels = static_cast<uint8_t*>(job.dataOut);
  const int32_t stride = job.rowBytesOut / 4;  // pixels
  PaintPattern(job.width, job.height, code, [&](int32_t x, int32_t y, Paint paint) {
    uint8_t* p = pixels + (ptrdiff_t(y) * stride + x) * 4;
    const uint8_t g = paint == Paint::Yellow ? 255 : 0, r = paint == Paint::Glyph ? 0 : 255;
    p[0] = 0, p[1] = g, p[2] = r, p[3] = 255;
  });
}

void PaintErrorFrameBgra32f(MyThreadInData job, RenderErrorCode code) {
  auto* floats = static_cast<float*>(job.dataOut);
  const int32_t stride = job.rowBytesOut / 4;  // floats
  PaintPattern(job.width, job.height, code, [&](int32_t x, int32_t y, Paint paint) {
    float* p = floats + ptrdiff_t(y) * stride + ptrdiff_t(x) * 4;
    if (paint == Paint::Glyph) {
      p[1] = 0.0f, p[2] = 0.0f;
      return;
    }
    p[0] = 0.0f, p[1] = paint == Paint::Yellow ? 1.0f : 0.0f, p[2] = 1.0f, p[3] = 1.0f;
  });
}

void PaintErrorFrameGpu(void* buffer, int32_t rowBytes, int32_t bytesPerPixel, int32_t width,
                        int32_t height, RenderErrorCode code) {
  // The frames reach GL as red, green, blue, alpha in memory order; rows run bottom-up.
  auto paintAs = [&](auto* channels, int32_t stride, auto one, auto zero) {
    PaintPattern(width, height, code, [&](int32_t x, int32_t y, Paint paint) {
      auto* p = channels + ptrdiff_t(height - 1 - y) * stride + ptrdiff_t(x) * 4;
      if (paint == Paint::Glyph) {
        p[0] = zero, p[1] = zero;
        return;
      }
      p[0] = one, p[1] = paint == Paint::Yellow ? one : zero, p[2] = zero, p[3] = one;
    });
  };
  if (bytesPerPixel == 16) paintAs(static_cast<float*>(buffer), rowBytes / 4, 1.0f, 0.0f);
  if (bytesPerPixel == 8)
    paintAs(static_cast<uint16_t*>(buffer), rowBytes / 2, uint16_t(0x3C00), uint16_t(0));
}
