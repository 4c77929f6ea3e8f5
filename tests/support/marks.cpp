/*
 * Builds test pictures with green square marks on a flat ground, turns points about a centre, and
 * checks rendered frames. ExpectMarkAt finds a mark by weighing green pixels, and CheckShareOfB
 * measures how far each pixel has moved from ground A toward ground B. Frames are read as four
 * floats a pixel, row after row, with the height taken from the frame's size.
 */
#include "tests/support/marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace testing_support {

Picture MarkedPicture(const std::vector<float>& ground, const std::vector<Spot>& marks,
                      int32_t size) {
  // Captures the marks and ground by copy, so the picture stays valid after the caller's vectors
  // go. A mark of size 4 at (10, 10) colours pixels 8 to 11 on each axis, because their centres
  // lie within 2 of it.
  return [=](int32_t x, int32_t y) {
    for (const Spot& m : marks) {
      if (std::fabs(x + 0.5 - m.x) < size / 2.0 && std::fabs(y + 0.5 - m.y) < size / 2.0) {
        std::vector<float> marked = ground;
        // Only green is raised; the ground's other channels are kept, so ShareOfB, which leaves
        // green out, still reads the ground under a mark.
        marked[Green] = 1.0f;
        return marked;
      }
    }
    return ground;
  };
}

Spot Turned(Spot at, Spot centre, double degrees) {
  const double a = degrees * 3.141592653589793 / 180.0;
  const double dx = at.x - centre.x, dy = at.y - centre.y;
  // A standard rotation about `centre`: (2, 0) turned 90 degrees about (0, 0) gives about (0, 2).
  return {centre.x + std::cos(a) * dx - std::sin(a) * dy,
          centre.y + std::sin(a) * dx + std::cos(a) * dy};
}

namespace {

// The green within `radius` pixels of `near`: how much of it (a whole mark of size s gives s * s)
// and its centre.
struct Sighting {
  double area;
  Spot centre;
};

Sighting SightMark(const Frame& frame, int32_t width, Spot near, double radius) {
  const int32_t height = int32_t(frame.size() / 4) / width;
  double area = 0, x = 0, y = 0;
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      const double cx = i + 0.5, cy = j + 0.5;
      if (std::hypot(cx - near.x, cy - near.y) > radius) continue;
      // Negative green is counted as none, so undershoot around a mark cannot pull its area or
      // centre off.
      const double g = std::max(0.0f, frame[(size_t(j) * width + i) * 4 + Green]);
      area += g, x += g * cx, y += g * cy;
    }
  }
  // With no green in reach, the centre falls back to `near`, and only the area check fails.
  return {area, area > 0 ? Spot{x / area, y / area} : near};
}

}  // namespace

void ExpectMarkAt(const Frame& frame, int32_t width, Spot expected, const std::string& what,
                  double tolerance, double size) {
  // Searching out to tolerance + size still reaches a whole mark that has drifted as far as the
  // tolerance allows.
  const Sighting seen = SightMark(frame, width, expected, tolerance + size);
  const double area = size * size;
  // The area bounds allow 40% either way for edges blurred by sampling; the upper one catches a
  // second mark within reach.
  EXPECT_GT(seen.area, 0.6 * area)
      << what << ": the mark is not near (" << expected.x << ", " << expected.y << ")";
  EXPECT_LT(seen.area, 1.4 * area) << what << ": more green than one mark";
  EXPECT_LE(std::hypot(seen.centre.x - expected.x, seen.centre.y - expected.y), tolerance)
      << what << ": the mark is at (" << seen.centre.x << ", " << seen.centre.y << "), expected ("
      << expected.x << ", " << expected.y << ")";
}

const std::vector<float> kGroundA = {0.9f, 0.0f, 0.1f, 1.0f}, kGroundB = {0.1f, 0.0f, 0.9f, 1.0f};

double ShareOfB(const Frame& frame, int32_t width, int32_t x, int32_t y) {
  const float* pixel = &frame[(size_t(y) * width + x) * 4];
  double along = 0, length = 0;
  // Projects the pixel onto the line from A to B. Green differs by 0 there, so it adds nothing. A
  // pixel at 0.5 in both changing channels gives 0.64 / 1.28 = 0.5.
  for (const int c : {Blue, Green, Red}) {
    const double step = double(kGroundB[size_t(c)]) - kGroundA[size_t(c)];
    along += (pixel[c] - kGroundA[size_t(c)]) * step;
    length += step * step;
  }
  return along / length;
}

ShareCheck CheckShareOfB(const Frame& frame, int32_t width,
                         const std::function<double(int32_t, int32_t)>& expected) {
  const int32_t height = int32_t(frame.size() / 4) / width;
  ShareCheck check{0, 0};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double share = expected(x, y);
      // A NaN expectation skips the pixel, and `pixels` counts only those checked.
      if (std::isnan(share)) continue;
      check.worst = std::max(check.worst, std::fabs(ShareOfB(frame, width, x, y) - share));
      ++check.pixels;
    }
  }
  return check;
}

}  // namespace testing_support
