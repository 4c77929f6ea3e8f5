#include "framework/render/error_pattern.h"

#include <algorithm>

namespace {

// '#' is painted black. Top row first; the painters count glyph rows from the bottom. The word's
// columns end where the first digit's cell begins.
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

// DigitGlyph[row from the top][digit]
constexpr const char* DigitGlyph[ErrorFrameTextRows][10] = {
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

// Digit `k` (0 the leftmost of six) of the code as painted.
int DigitOf(RenderErrorCode code, int k) {
  int32_t n = std::min<int32_t>(std::max<int32_t>(code, 0), 999999);
  for (int i = ErrorFrameDigitCount - 1; i > k; --i) n /= 10;
  return n % 10;
}

}  // namespace

ErrorFramePaint ErrorFramePaintAt(int32_t width, int32_t height, RenderErrorCode code, int32_t x,
                                  int32_t y) {
  // Glyph row r counts from the bottom of the text.
  const int32_t r = y - ErrorFrameTextRow(height);
  const int32_t digitColumn = x - ErrorFrameDigitColumn(width, 0);
  const int32_t labelColumn = digitColumn + LabelColumns;
  if (r >= 0 && r < LabelRows && labelColumn >= 0 && labelColumn < LabelColumns &&
      LabelGlyph[LabelRows - 1 - r][labelColumn] == '#')
    return ErrorFramePaint::Black;
  if (r >= 0 && r < ErrorFrameTextRows && digitColumn >= 0 &&
      digitColumn < ErrorFrameDigitCount * ErrorFrameDigitColumns) {
    const int k = digitColumn / ErrorFrameDigitColumns;
    const int column = digitColumn % ErrorFrameDigitColumns;
    if (DigitGlyph[ErrorFrameTextRows - 1 - r][DigitOf(code, k)][column] == '#')
      return ErrorFramePaint::Black;
  }
  const int32_t band = ErrorFrameBandRow(height);
  return y >= band && y < band + ErrorFrameBandRows ? ErrorFramePaint::Yellow
                                                    : ErrorFramePaint::Red;
}
