// The small-frame cap: the effect-API worker caps green, red and alpha of an 8-bit frame of
// exactly 160 x 120 at 90 % (229 of 255), error frames included; blue, float frames and frames of
// any other size keep their values. The bundled host reads error frames of that size so capped.
#pragma once

#include <cstdint>

#include "sdk/premiere_types.h"

constexpr int32_t SmallFrameWidth = 160, SmallFrameHeight = 120;
constexpr float SmallFrameCapLimit = 0.9f;

// trunc(limit x 255): the highest byte that a channel capped at `limit` keeps.
constexpr uint8_t CapByteOf(float limit) { return uint8_t(int32_t(limit * 255.0f)); }

inline bool IsCappedSmallFrame(int32_t width, int32_t height, PrPixelFormat format) {
  return width == SmallFrameWidth && height == SmallFrameHeight &&
         format == PrPixelFormat_BGRA_4444_8u;
}
