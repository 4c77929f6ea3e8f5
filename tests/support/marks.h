// Clips that tell where a point of the picture went and which clip a pixel shows, for the checks
// of a frame in the middle of a transition: a small square mark, green on a ground without green,
// found again by the centre of the green near where it should be; and a pixel's colour measured
// between the grounds of the two clips.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/pictures.h"

namespace testing_support {

// A point of a frame in pixels: x along a row from the left edge, y across the rows from the first
// row in memory; pixel (i, j) covers [i, i + 1) x [j, j + 1).
struct Spot {
  double x, y;
};

using Picture = std::function<std::vector<float>(int32_t x, int32_t y)>;

// A plain picture of `ground` (blue, green, red, alpha, with green 0) and, for each spot, a square
// of `size` pixels centred on it in green 1 (spots on pixel corners for an even size).
Picture MarkedPicture(const std::vector<float>& ground, const std::vector<Spot>& marks,
                      int32_t size = 4);

// `at` turned about `centre` by `degrees`, from +x towards +y (on the screen, where the first row
// is the top: clockwise).
Spot Turned(Spot at, Spot centre, double degrees);

// A mark that shows `size` pixels wide lies whole, within `tolerance` pixels, at `expected`.
void ExpectMarkAt(const Frame& frame, int32_t width, Spot expected, const std::string& what,
                  double tolerance = 1.0, double size = 4);

// Grounds that tell clip A from clip B, without green: marks stay findable on either.
extern const std::vector<float> kGroundA, kGroundB;

// Where pixel (x, y) lies between the grounds of clip A (0) and clip B (1), measured along their
// difference in the colour channels.
double ShareOfB(const Frame& frame, int32_t width, int32_t x, int32_t y);

// The largest difference between a pixel's share of clip B and `expected(x, y)`, over the pixels
// for which `expected` gives a number (kUnchecked: not looked at), and how many of them there are.
inline constexpr double kUnchecked = std::numeric_limits<double>::quiet_NaN();
struct ShareCheck {
  double worst;
  int pixels;
};
ShareCheck CheckShareOfB(const Frame& frame, int32_t width,
                         const std::function<double(int32_t x, int32_t y)>& expected);

}  // namespace testing_support
