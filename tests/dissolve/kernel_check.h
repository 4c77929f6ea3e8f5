// What the GPU kernels' tests hold a kernel's frame against: the CPU band renderer's result for
// the same pictures, within the tolerances below.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/dissolve/dissolve_render.h"
#include "tests/dissolve/host_frame.h"
#include "tests/dissolve/test_frames.h"

// Film's pow need not be correctly rounded (OpenCL's -cl-fast-relaxed-math allows 8192 units in
// the last place); PoCL's and the C library's stay far within this on colours in [0, 1].
constexpr float kFilmTolerance = 2e-5f;
// A 16-bit frame holds the result rounded to half: a unit in the last place of a half near 2,
// plus the float error.
constexpr float kHalfTolerance = 2e-3f;

// Cross agrees with the CPU renderer to 1e-6 of the larger input channel: the kernel's fused
// formula and the CPU's (1 - kB) A + kB B round differently.
inline ::testing::AssertionResult CrossClose(const DissolvePixel& gpu, const DissolvePixel& cpu,
                                             const DissolvePixel& a, const DissolvePixel& b) {
  const float g[4] = {gpu.x, gpu.y, gpu.z, gpu.w}, c[4] = {cpu.x, cpu.y, cpu.z, cpu.w};
  const float ia[4] = {a.x, a.y, a.z, a.w}, ib[4] = {b.x, b.y, b.z, b.w};
  for (int k = 0; k < 4; ++k) {
    const float scale = std::max({std::fabs(ia[k]), std::fabs(ib[k]), 1e-30f});
    if (!(std::fabs(g[k] - c[k]) <= 1e-6f * scale))
      return ::testing::AssertionFailure() << "channel " << k << ": " << g[k] << " vs CPU " << c[k];
  }
  return ::testing::AssertionSuccess();
}

// The CPU band renderer's result for two pictures of `width` x `height` (row-major).
inline std::vector<DissolvePixel> RenderOnCpu(const std::vector<DissolvePixel>& a,
                                              const std::vector<DissolvePixel>& b, int width,
                                              int height, float q, int type) {
  HostFrame fa(width, height), fb(width, height), out(width, height);
  for (int i = 0; i < width * height; ++i) {
    fa.Set(i % width, i / width, a[i]);
    fb.Set(i % width, i / width, b[i]);
  }
  const DissolveRect rect = {0, 0, width, height};
  EXPECT_TRUE(type == 1 ? DissolveRunFilm(fa.world, fb.world, out.world, rect, q)
                        : DissolveRunCross(fa.world, fb.world, out.world, rect, q));
  std::vector<DissolvePixel> pixels;
  for (int i = 0; i < width * height; ++i) pixels.push_back(out.Get(i % width, i / width));
  return pixels;
}

// The value a half holds nearest to each channel.
inline DissolvePixel RoundedToHalf(const DissolvePixel& p) {
  auto r = [](float v) { return DissolveHalfToFloat(DissolveFloatToHalf(v)); };
  return {r(p.x), r(p.y), r(p.z), r(p.w)};
}
