// Small helpers shared by the Dissolve tests: pixel conversions, comparisons, and sample
// pixels that cover transparent, semi-transparent and out-of-range values.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "effects/dissolve/dissolve_pixel.h"
#include "tests/dissolve/reference.h"

inline reference::Pixel ToReference(const DissolvePixel& p) { return {p.x, p.y, p.z, p.w}; }
inline DissolvePixel FromReference(const reference::Pixel& p) { return {p.b, p.g, p.r, p.a}; }

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Same value, or both NaN.
inline bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

inline ::testing::AssertionResult PixelsNear(const DissolvePixel& actual,
                                             const DissolvePixel& expected, float tolerance) {
  const float a[4] = {actual.x, actual.y, actual.z, actual.w};
  const float e[4] = {expected.x, expected.y, expected.z, expected.w};
  for (int c = 0; c < 4; ++c) {
    const bool ok = tolerance == 0.0f ? SameFloat(a[c], e[c]) : std::fabs(a[c] - e[c]) <= tolerance;
    if (!ok) {
      char text[128];
      std::snprintf(text, sizeof text, "channel %d: %.9g (0x%08x) vs expected %.9g (0x%08x)", c,
                    a[c], Bits(a[c]), e[c], Bits(e[c]));
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Pixels of both kinds of clip: transparent, semi-transparent, opaque, colours above 1 and
// below 0, dark saturated colours and near-greys.
inline std::vector<DissolvePixel> SamplePixels() {
  return {
      {0.0f, 0.0f, 0.0f, 0.0f},    {0.2f, 0.4f, 0.6f, 0.0f},    {0.2f, 0.4f, 0.6f, 1.0f},
      {0.9f, 0.1f, 0.3f, 0.5f},    {1.0f, 1.0f, 1.0f, 1.0f},    {0.25f, 0.25f, 0.25f, 0.75f},
      {1.5f, 0.5f, 0.25f, 1.0f},   {-0.25f, 0.5f, 2.0f, 0.6f},  {0.0004f, 0.0f, 0.0004f, 1.0f},
      {0.03f, 0.01f, 0.02f, 0.9f}, {0.5f, 0.5002f, 0.5f, 1.0f}, {0.7f, 0.2f, 0.95f, 0.3f},
      {0.1f, 0.8f, 0.35f, 1.0f},   {0.6f, 0.6f, 0.1f, 0.25f},
  };
}

// Deterministic pseudo-random colours in [lo, hi) and alphas in [0, 1].
inline std::vector<DissolvePixel> RandomPixels(int count, float lo, float hi, uint32_t seed) {
  std::vector<DissolvePixel> pixels(count);
  uint32_t state = seed;
  auto next = [&state, lo, hi] {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(state >> 8) / 16777216.0f;
  };
  for (DissolvePixel& p : pixels) {
    p.x = next();
    p.y = next();
    p.z = next();
    p.w = (next() - lo) / (hi - lo);
  }
  return pixels;
}
