// A 32-bit float BGRA frame in host memory as the effect API hands it over: rows may be padded
// (row bytes above 16 per pixel) and may run upwards in memory (negative row bytes). The
// buffer holds exactly the frame, so a read or write outside it is caught by the sanitizers.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/dissolve/dissolve_pixel.h"
#include "sdk/ae_effect.h"

struct HostFrame {
  int32_t width, height, pitch;  // pitch in floats
  std::vector<float> memory;
  PF_EffectWorld world{};

  HostFrame(int32_t w, int32_t h, int32_t padPixels = 0, bool upward = false, float fill = 0.0f)
      : width(w),
        height(h),
        pitch(4 * (w + padPixels)),
        memory(size_t(pitch) * (h > 0 ? h : 1), fill) {
    world.width = w;
    world.height = h;
    world.rowbytes = int32_t(sizeof(float)) * (upward ? -pitch : pitch);
    world.data = upward ? memory.data() + size_t(pitch) * (h - 1) : memory.data();
  }

  float* Row(int32_t y) {
    return static_cast<float*>(world.data) + ptrdiff_t(y) * (world.rowbytes / 4);
  }
  DissolvePixel Get(int32_t x, int32_t y) {
    const float* p = Row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
  }
  void Set(int32_t x, int32_t y, const DissolvePixel& v) {
    float* p = Row(y) + 4 * x;
    p[0] = v.x, p[1] = v.y, p[2] = v.z, p[3] = v.w;
  }
};
