// The bundled host's rasteriser of recorded drawings: pen widths, anti-aliased edges, partial
// rectangles, scaling and the order of painting, on tiny pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/lib/drawing.h"

namespace {

using host::DrawOp;
using host::Drawing;

// The background passed to every rasterisation; an unpainted pixel reads 0 in the colour channels
// and 255 in alpha.
constexpr DRAWBOT_ColorRGBA kBlack = {0, 0, 0, 1};
constexpr DRAWBOT_ColorRGBA kWhite = {1, 1, 1, 1};

// One stroked white segment across the full 20-pixel width at height y, so column 10 is far from
// either end.
Drawing HorizontalLine(float y, float width) {
  DrawOp op{DrawOp::kStrokePath, kWhite};
  op.penWidth = width;
  op.figures = {{{0, y}, {20, y}}};
  return Drawing{{op}};
}

// The red channel down the column x = 10, away from the line's round ends.
std::vector<int> Column(const host::RgbaPicture& p) {
  std::vector<int> column;
  for (int y = 0; y < p.height; ++y) column.push_back(p.At(10, y)[0]);
  return column;
}

struct LineCase {
  const char* name;
  float y, width, scale;
  std::vector<int> column;  // rows 0 to 7
};

TEST(DrawingRaster, LinesCoverThePenWidthWithAntiAliasedEdges) {
  // Row r spans y = r to r + 1 and a pen of width w covers y ± w / 2: width 1 at 3 covers half of
  // rows 2 and 3 (128 each), and width 2 at 3.5 covers 2.5 to 4.5 (half, full, half).
  const LineCase cases[] = {
      {"width 1 centred in row 1", 1.5f, 1, 1, {0, 255, 0, 0, 0, 0, 0, 0}},
      {"width 2 centred on the edge of rows 2 and 3", 3, 2, 1, {0, 0, 255, 255, 0, 0, 0, 0}},
      {"width 1 on the edge of rows 2 and 3", 3, 1, 1, {0, 0, 128, 128, 0, 0, 0, 0}},
      {"width 2 centred in row 3", 3.5f, 2, 1, {0, 0, 128, 255, 128, 0, 0, 0}},
      {"width 1 centred in row 1, twice the size", 1.5f, 1, 2, {0, 0, 255, 255, 0, 0, 0, 0}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The height is given in drawing units and the scale multiplies it: at scale 2 the picture is
    // 4 units, 8 pixels, high, and the line at 1.5 of width 1 covers pixel rows 2 and 3.
    const host::RgbaPicture p = host::RasteriseDrawing(HorizontalLine(c.y, c.width), 20,
                                                       int(8 / c.scale), c.scale, kBlack);
    ASSERT_EQ(p.height, 8);
    EXPECT_EQ(Column(p), c.column);
    EXPECT_EQ(p.At(10, 0)[3], 255);
  }
}

TEST(DrawingRaster, RectanglesCoverPartialPixelsInProportion) {
  DrawOp op{DrawOp::kPaintRect, kWhite};
  // Read as x, y, width, height, as the expected grid shows: x from 0.5 to 2.5 in row 1 covers
  // half of pixel 0, all of pixel 1 and half of pixel 2.
  op.rect = {0.5f, 1, 2, 1};
  const host::RgbaPicture p = host::RasteriseDrawing(Drawing{{op}}, 4, 3, 1, kBlack);
  const int expected[3][4] = {{0, 0, 0, 0}, {128, 255, 128, 0}, {0, 0, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.At(x, y)[1], expected[y][x]) << x << "," << y;
}

TEST(DrawingRaster, LaterOperationsPaintOverEarlierOnesByTheirAlpha) {
  DrawOp box{DrawOp::kPaintRect, {0, 0, 1, 1}};
  box.rect = {0, 0, 2, 2};
  // Half-alpha red over the blue box in the left column gives half of each, 128, 0, 128; the right
  // column keeps the blue.
  DrawOp half{DrawOp::kPaintRect, {1, 0, 0, 0.5f}};
  half.rect = {0, 0, 1, 2};
  const host::RgbaPicture p = host::RasteriseDrawing(Drawing{{box, half}}, 2, 2, 1, kBlack);
  const uint8_t* left = p.At(0, 0);
  const uint8_t* right = p.At(1, 0);
  EXPECT_EQ((std::vector<int>{left[0], left[1], left[2], left[3]}),
            (std::vector<int>{128, 0, 128, 255}));
  EXPECT_EQ((std::vector<int>{right[0], right[1], right[2], right[3]}),
            (std::vector<int>{0, 0, 255, 255}));
}

TEST(DrawingRaster, JointsOfOnePathAreNotPaintedTwice) {
  // A half-transparent path that doubles back over itself keeps one layer of paint.
  DrawOp op{DrawOp::kStrokePath, {1, 1, 1, 0.5f}};
  op.penWidth = 2;
  op.figures = {{{2, 4}, {18, 4}, {2, 4}}};
  const host::RgbaPicture p = host::RasteriseDrawing(Drawing{{op}}, 20, 8, 1, kBlack);
  // Width 2 centred on y = 4 covers rows 3 and 4 fully; one layer of half white over black is 128,
  // and two layers would be brighter.
  EXPECT_EQ(p.At(10, 3)[0], 128);
  EXPECT_EQ(p.At(10, 4)[0], 128);
}

}  // namespace
