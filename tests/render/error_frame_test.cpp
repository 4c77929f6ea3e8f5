// The three error-frame painters against the error frame's geometry, with the rows and columns
// of a full HD frame counted out by hand: the red fill, the 16-row yellow band, the label and six
// digits, the glyphs pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "framework/render/error_frame.h"

namespace {

// An 8-bit BGRA output of w × h with `padding` spare bytes per row, filled with 0xEE plus 64 bytes
// past the last row, so any byte a painter writes outside the frame shows up as a change.
struct Bgra8Frame {
  Bgra8Frame(int32_t w, int32_t h, int32_t padding = 0)
      : width(w), height(h), rowBytes(w * 4 + padding), pixels(size_t(rowBytes) * h + 64, 0xEE) {}
  MyThreadInData Job() {
    MyThreadInData job{};
    job.width = width, job.height = height, job.rowBytesOut = rowBytes;
    job.dataOut = pixels.data();
    job.pixelFormat = PrPixelFormat_BGRA_4444_8u;
    return job;
  }
  const uint8_t* At(int32_t x, int32_t y) const { return &pixels[size_t(y) * rowBytes + x * 4]; }
  bool Black(int32_t x, int32_t y) const {
    const uint8_t* p = At(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
  }
  int32_t width, height, rowBytes;
  std::vector<uint8_t> pixels;
};

// Bytes run blue, green, red, alpha: red is 0, 0, 255, 255, yellow sets both green and red, and
// black (Black above) is 0, 0, 0, 255.
bool IsRed(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 255 && p[3] == 255; }
bool IsYellow(const uint8_t* p) { return p[0] == 0 && p[1] == 255 && p[2] == 255 && p[3] == 255; }

// The bounding box of the black pixels of a frame.
struct Box {
  // Left and bottom start high and right and top at −1, so the first black pixel sets all four;
  // with no black pixel, right stays below left. Bottom is the smallest row index, where the
  // glyphs' lowest row lies in these buffers.
  int32_t left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
};
// Scans every row but only columns fromX to toX inclusive, so the label and the digits can be
// boxed apart.
Box BlackBox(const Bgra8Frame& f, int32_t fromX, int32_t toX) {
  Box b;
  for (int32_t y = 0; y < f.height; ++y)
    for (int32_t x = fromX; x <= toX; ++x)
      if (f.Black(x, y)) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.bottom = std::min(b.bottom, y), b.top = std::max(b.top, y);
      }
  return b;
}

// At 1920 × 1080 the band is rows h/2 − 8 to h/2 + 7 = 532 to 547. The label's 8 rows run from h/2
// − 4 = 536 to 543, starting at w/2 − 59 = 901. The six 10-column digits start at w/2 − 1 = 959,
// end by 1018, and reach one row higher, to 544.
TEST(ErrorFrameTest, FullHdFrameWithCode400853) {
  Bgra8Frame f(1920, 1080);
  PaintErrorFrameBgra8(f.Job(), 400853);
  for (int32_t y = 0; y < 1080; ++y) {
    const bool band = y >= 532 && y <= 547;
    EXPECT_TRUE(band ? IsYellow(f.At(0, y)) : IsRed(f.At(0, y))) << "row " << y;
    EXPECT_TRUE(band ? IsYellow(f.At(1919, y)) : IsRed(f.At(1919, y))) << "row " << y;
  }
  const Box label = BlackBox(f, 0, 958), digits = BlackBox(f, 959, 1919);
  EXPECT_EQ(label.left, 901);
  EXPECT_LE(label.right, 958);
  EXPECT_EQ(label.bottom, 536);
  EXPECT_EQ(label.top, 543);
  EXPECT_GE(digits.left, 959);
  EXPECT_LE(digits.right, 1018);
  EXPECT_EQ(digits.bottom, 536);
  EXPECT_EQ(digits.top, 544);
  // The label's bottom glyph row begins with eight set columns, its top row with seven.
  for (int32_t x = 901; x <= 908; ++x) EXPECT_TRUE(f.Black(x, 536)) << x;
  for (int32_t x = 901; x <= 907; ++x) EXPECT_TRUE(f.Black(x, 543)) << x;
  EXPECT_FALSE(f.Black(908, 543));
  // The first digit, 4, at columns 959 to 968: its bottom row is ".....###..".
  for (int32_t x = 959; x <= 968; ++x) EXPECT_EQ(f.Black(x, 536), x >= 964 && x <= 966) << x;
  // The fourth digit, 8, at columns 989 to 998: its top row is "....###...".
  for (int32_t x = 989; x <= 998; ++x) EXPECT_EQ(f.Black(x, 544), x >= 993 && x <= 995) << x;
  // The first of the 64 spare bytes, just after the last row.
  EXPECT_EQ(f.pixels[size_t(1920) * 4 * 1080], 0xEE) << "nothing past the frame";
}

// 1081 / 2 is 540 in integer division, so the band keeps rows 532 to 547, as at a height of 1080.
TEST(ErrorFrameTest, OddHeightKeepsTheBandAroundHalfTheHeight) {
  Bgra8Frame f(200, 1081);
  PaintErrorFrameBgra8(f.Job(), 1);
  for (int32_t y = 520; y < 560; ++y)
    EXPECT_EQ(IsYellow(f.At(3, y)), y >= 532 && y <= 547) << "row " << y;
}

// Each code's frame is compared with the frame painted from its clamped value: above 999999 shows
// 999999, below 0 shows 0.
TEST(ErrorFrameTest, CodesOutsideSixDigitsAreClamped) {
  struct Case {
    RenderErrorCode code, shown;
  } cases[] = {{1234567, 999999}, {-5, 0}};
  for (const Case& c : cases) {
    Bgra8Frame painted(160, 40), expected(160, 40);
    PaintErrorFrameBgra8(painted.Job(), c.code);
    PaintErrorFrameBgra8(expected.Job(), c.shown);
    EXPECT_EQ(painted.pixels, expected.pixels) << c.code;
  }
  // Code 1 must differ from code 0, so the last digit is painted and not lost to the clamp.
  Bgra8Frame one(160, 40), zero(160, 40);
  PaintErrorFrameBgra8(one.Job(), 1);
  PaintErrorFrameBgra8(zero.Job(), 0);
  EXPECT_NE(one.pixels, zero.pixels) << "code 1 shows 000001";
}

// With 8 padding bytes, each row's bytes 520 to 527, past the 130 pixels, stay untouched.
TEST(ErrorFrameTest, PaddedRowsAndSmallFramesStayInside) {
  Bgra8Frame padded(130, 12, 8);
  PaintErrorFrameBgra8(padded.Job(), 42);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t b = 130 * 4; b < padded.rowBytes; ++b)
      EXPECT_EQ(padded.pixels[size_t(y) * padded.rowBytes + b], 0xEE);
  // Too small for the text: only the fill, and nothing outside.
  Bgra8Frame tiny(5, 3);
  // 5 × 3 leaves no room for the 58-column label; byte 60 is the first past the frame.
  PaintErrorFrameBgra8(tiny.Job(), 400853);
  EXPECT_EQ(tiny.pixels[5 * 4 * 3], 0xEE);
  // Zero and negative sizes write nothing at all, not even the fill.
  for (const int32_t size : {0, -4}) {
    Bgra8Frame none(4, 4);
    MyThreadInData job = none.Job();
    job.width = size;
    job.height = size;
    PaintErrorFrameBgra8(job, 7);
    EXPECT_EQ(none.pixels, std::vector<uint8_t>(none.pixels.size(), 0xEE));
  }
}

// Float BGRA at 16 bytes a pixel, filled with −1 so that any channel left unwritten shows. At h =
// 40, row 0 is the red fill (0, 0, 1, 1) and row 20 = h/2 lies in the band, yellow as 0, 1, 1, 1.
TEST(ErrorFrameTest, FloatPainterClearsGreenAndRedForGlyphs) {
  const int32_t w = 200, h = 40;
  std::vector<float> px(size_t(w) * h * 4, -1.0f);
  MyThreadInData job{};
  job.width = w, job.height = h, job.rowBytesOut = w * 16, job.dataOut = px.data();
  PaintErrorFrameBgra32f(job, 400853);
  auto at = [&](int32_t x, int32_t y) {
    return std::vector<float>(&px[(y * w + x) * 4], &px[(y * w + x) * 4] + 4);
  };
  EXPECT_EQ(at(0, 0), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(at(0, 20), (std::vector<float>{0, 1, 1, 1}));
  // Label bottom row, first column: w/2 - 59 = 41 on row h/2 - 4 = 16.
  EXPECT_EQ(at(41, 16), (std::vector<float>{0, 0, 0, 1}));
}

// The third argument matches the pixel size: 16 for float, 8 for half float, and with 4 nothing is
// written. Channels are red first, so the fill is 1, 0, 0, 1 and the band is 1, 1, 0, 1. Buffer
// row = 1079 − painter row, yet the band maps onto itself: painter rows 532 to 547 are buffer rows
// 547 to 532.
TEST(ErrorFrameTest, GpuPainterPaintsBottomUpInItsChannelOrder) {
  const int32_t w = 1920, h = 1080;
  std::vector<float> px(size_t(w) * h * 4, -1.0f);
  PaintErrorFrameGpu(px.data(), w * 16, 16, w, h, 400853);
  auto at = [&](int32_t x, int32_t row) {
    return std::vector<float>(&px[(size_t(row) * w + x) * 4], &px[(size_t(row) * w + x) * 4] + 4);
  };
  EXPECT_EQ(at(0, 0), (std::vector<float>{1, 0, 0, 1}));
  for (int32_t row = 525; row < 555; ++row)
    EXPECT_EQ(at(5, row)[1] == 1.0f, row >= 532 && row <= 547) << "buffer row " << row;
  // The label's bottom glyph row (painter row 536) is buffer row 1079 - 536.
  EXPECT_EQ(at(901, 1079 - 536), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(at(908, 1079 - 536), (std::vector<float>{0, 0, 0, 1}));
  // The label's top row has only seven set columns, so column 908 there shows the band colour.
  EXPECT_EQ(at(908, 1079 - 543), (std::vector<float>{1, 1, 0, 1}));

  // 0x3C00 is 1.0 and 0 is 0.0 in IEEE half precision; every starting 0x1234 must be overwritten
  // by one of them.
  std::vector<uint16_t> half(size_t(64) * 32 * 4, 0x1234);
  PaintErrorFrameGpu(half.data(), 64 * 8, 8, 64, 32, 5);
  for (uint16_t v : half) ASSERT_TRUE(v == 0x3C00 || v == 0) << v;

  std::vector<uint8_t> other(64 * 32 * 4, 0xEE);
  PaintErrorFrameGpu(other.data(), 64 * 4, 4, 64, 32, 5);
  EXPECT_EQ(other, std::vector<uint8_t>(other.size(), 0xEE));
}

// --- The glyphs, pixel by pixel --------------------------------------------------------------

// The label and the ten digits as the error frame's bitmaps give them, top row first; '#' is a
// black pixel; kDigitBitmaps[digit][row]. Kept apart from the painters' own tables.
const char* const kLabelBitmap[8] = {
    "#######...######....######.......###....######............",
    "..#.#.#.....#...#.....#...#....#.....#....#...#...........",
    "..#.#.#.....#...#.....#...#....#.....#....#...#...........",
    "..###.......#...#.....#...#....#.....#....#...#...........",
    "..#.#.......####......####.....#.....#....####............",
    "..#.........#..#......#..#.....#.....#....#..#............",
    "..#....#....#...#.....#...#.....#...#.....#...#...........",
    "########..####...##.####...##....###....####...##.........",
};
// Digits are 10 columns by 9 rows, one row taller than the 58-column label, which is why the digit
// boxes reach one row higher.
const char* const kDigitBitmaps[10][9] = {
    {"....##....", "...#..#...", "..#....#..", "..#....#..", "..#....#..", "..#....#..", "..#....#..", "...#..#...", "....##...."},
    {".....#....", "..####....", ".....#....", ".....#....", ".....#....", ".....#....", ".....#....", ".....#....", "..######.."},
    {"....###...", "...#...#..", "..#....#..", ".......#..", "......#...", ".....#....", "....#.....", "...#......", "..######.."},
    {"...####...", "..#....#..", ".......#..", ".......#..", "....###...", ".......#..", ".......#..", "..#....#..", "...####..."},
    {".....##...", ".....##...", "....#.#...", "....#.#...", "...#..#...", "...#..#...", "..######..", "......#...", ".....###.."},
    {"...#####..", "...#......", "...#......", "...####...", "...#...#..", ".......#..", ".......#..", "..#....#..", "...####..."},
    {".....###..", "....#.....", "...#......", "...#.##...", "...##..#..", "...#...#..", "...#...#..", "...#...#..", "....###..."},
    {"..######..", "..#....#..", "......#...", "......#...", "......#...", ".....#....", ".....#....", ".....#....", ".....#...."},
    {"....###...", "...#...#..", "...#...#..", "...#...#..", "....###...", "...#...#..", "...#...#..", "...#...#..", "....###..."},
    {"....###...", "...#...#..", "...#...#..", "...#...#..", "...#..##..", "....##.#..", ".......#..", "......#...", "...###...."},
};

using Pixel = std::array<float, 4>;  // the channels in memory order

// A painted frame by painter rows (the rows the geometry counts; glyph row 0 lies lowest).
struct PaintedFrame {
  int32_t width;
  std::vector<Pixel> pixels;
  const Pixel& At(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
};

// Dividing the bytes by 255 maps 0 and 255 exactly to 0 and 1, so black and yellow compare equal
// as whole Pixels.
PaintedFrame PaintedBgra8(int32_t w, int32_t h, RenderErrorCode code) {
  Bgra8Frame f(w, h);
  PaintErrorFrameBgra8(f.Job(), code);
  PaintedFrame painted{w, {}};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = f.At(x, y);
      painted.pixels.push_back({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
    }
  return painted;
}

PaintedFrame PaintedBgra32f(int32_t w, int32_t h, RenderErrorCode code) {
  std::vector<Pixel> px(size_t(w) * h, Pixel{-1, -1, -1, -1});
  MyThreadInData job{};
  job.width = w, job.height = h, job.rowBytesOut = w * 16, job.dataOut = px.data();
  PaintErrorFrameBgra32f(job, code);
  return {w, px};
}

// The GPU painter's buffer is painted bottom-up: painter row y is buffer row h - 1 - y.
PaintedFrame PaintedGpu32f(int32_t w, int32_t h, RenderErrorCode code) {
  std::vector<Pixel> px(size_t(w) * h, Pixel{-1, -1, -1, -1});
  PaintErrorFrameGpu(px.data(), w * 16, 16, w, h, code);
  PaintedFrame painted{w, {}};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) painted.pixels.push_back(px[size_t(h - 1 - y) * w + x]);
  return painted;
}

// Halves other than 0x3C00 and 0 read as −1, which the glyph check shows as '?'; the rows are
// flipped as for the float GPU buffer.
PaintedFrame PaintedGpu16f(int32_t w, int32_t h, RenderErrorCode code) {
  std::vector<uint16_t> half(size_t(w) * h * 4, 0x1234);
  PaintErrorFrameGpu(half.data(), w * 8, 8, w, h, code);
  auto value = [](uint16_t v) { return v == 0x3C00 ? 1.0f : v == 0 ? 0.0f : -1.0f; };
  PaintedFrame painted{w, {}};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint16_t* p = &half[(size_t(h - 1 - y) * w + x) * 4];
      painted.pixels.push_back({value(p[0]), value(p[1]), value(p[2]), value(p[3])});
    }
  return painted;
}

struct GlyphPainter {
  const char* name;
  Pixel yellow;  // the band's colour, around the text; the glyphs are black (0, 0, 0, 1)
  PaintedFrame (*paint)(int32_t w, int32_t h, RenderErrorCode code);
};

// The effect-API painters write blue first, so their yellow is 0, 1, 1, 1; the GPU painters write
// red first, so theirs is 1, 1, 0, 1.
const GlyphPainter kGlyphPainters[] = {
    {"8-bit", {0, 1, 1, 1}, PaintedBgra8},
    {"float", {0, 1, 1, 1}, PaintedBgra32f},
    {"GPU float", {1, 1, 0, 1}, PaintedGpu32f},
    {"GPU half float", {1, 1, 0, 1}, PaintedGpu16f},
};

// At 128 × 24 the label spans columns 64 − 59 = 5 to 62, and digit k starts at 63 + 10k, the last
// ending at 122. Glyph rows start at painter row 24 / 2 − 4 = 8, inside the band of rows 4 to 19.
// 12345 is painted as six digits with a leading 0.
TEST(ErrorFrameTest, LabelAndEveryDigitFollowTheirBitmapsOnEveryPainter) {
  constexpr int32_t w = 128, h = 24;
  // Between them the two codes show every digit.
  const std::pair<RenderErrorCode, const char*> codes[] = {{12345, "012345"}, {678901, "678901"}};
  for (const GlyphPainter& painter : kGlyphPainters) {
    for (const auto& [code, digits] : codes) {
      const PaintedFrame f = painter.paint(w, h, code);
      // Glyph row r (from the bottom) of the glyph whose left column is `left`, read back: '#'
      // black, '.' the band's yellow, '?' anything else.
      auto glyphRow = [&](int32_t left, int32_t columns, int32_t r) {
        std::string row;
        for (int32_t c = 0; c < columns; ++c) {
          const Pixel& p = f.At(left + c, h / 2 - 4 + r);
          row += p == Pixel{0, 0, 0, 1} ? '#' : p == painter.yellow ? '.' : '?';
        }
        return row;
      };
      // The bitmaps list the top row first, so glyph row r from the bottom is label row 7 − r, and
      // likewise digit row 8 − r.
      for (int32_t r = 0; r < 8; ++r)
        EXPECT_EQ(glyphRow(w / 2 - 59, 58, r), kLabelBitmap[7 - r])
            << painter.name << ", code " << code << ", label row " << r;
      // Painter row 16, just above the label, shows the band colour across all 58 of the label's
      // columns.
      EXPECT_EQ(glyphRow(w / 2 - 59, 58, 8), std::string(58, '.')) << "the label has 8 rows";
      for (int32_t k = 0; k < 6; ++k)
        for (int32_t r = 0; r < 9; ++r)
          EXPECT_EQ(glyphRow(w / 2 - 1 + 10 * k, 10, r), kDigitBitmaps[digits[k] - '0'][8 - r])
              << painter.name << ", code " << code << ", digit " << k << " (" << digits[k]
              << "), row " << r;
    }
  }
}

}  // namespace
