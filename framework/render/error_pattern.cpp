#include "framework/render/error_pattern.h"

#include <algorithm>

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

// Digit `k` (0 the leftmost of six) of the code as painted.
int DigitOf(RenderErrorCode code, int k) {
  int32_t n = std::min<int32_t>(std::max<int32_t>(code, 0), 999999);
  for (int i = 5; i > k; --i) n /= 10;
  return n % 10;
}

}  // namespace

ErrorFramePaint ErrorFramePaintAt(int32_t width, int32_t height, RenderErrorCode code, int32_t x,
                                  int32_t y) {
  const int32_t midX = width / 2, midY = height / 2;
  // Glyph row r counts from the bottom of the text.
  const int32_t r = y - ErrorFrameTextRow(height);
  const int32_t labelColumn = x - (midX - 59), digitColumn = x - (midX - 1);
  if (r >= 0 && r < LabelRows && labelColumn >= 0 && labelColumn < LabelColumns &&
      LabelGlyph[LabelRows - 1 - r][labelColumn] == '#')
    return ErrorFramePaint::Black;
  if (r >= 0 && r < DigitRows && digitColumn >= 0 && digitColumn < 6 * DigitColumns) {
    const int k = digitColumn / DigitColumns;
    if (DigitGlyph[DigitRows - 1 - r][DigitOf(code, k)][digitColumn % DigitColumns] == '#')
      return ErrorFramePaint::Black;
  }
  return y >= midY - 8 && y < midY + 8 ? ErrorFramePaint::Yellow : ErrorFramePaint::Red;
}
