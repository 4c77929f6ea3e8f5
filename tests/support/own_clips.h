// Clips of the tests' own, made for what a check needs to see, where the built-in sample clips
// serve only the general case. Every one is opaque and asymmetric: no flip, turn or mirror maps a
// clip onto itself or onto another, so a picture shown the wrong way round shows.
#pragma once

#include "host/lib/world.h"

namespace testing_support {

enum class OwnClip {
  // Light colours: every colour channel between kLightClipFloor and 1, so that any mix of the two
  // light clips stays at or above the floor, and a fringe darkened towards transparent black
  // drops below it.
  LightA,
  LightB,
  // Saturated colours with detail down to single pixels: every channel runs from near 0 to near
  // 1, so that a softened picture, or a colour pushed below black, shows.
  SaturatedA,
  SaturatedB,
};
constexpr float kLightClipFloor = 0.55f;

// Paints the whole picture of `world` (either effect-API format) with `clip`.
void PaintOwnClip(host::World* world, OwnClip clip);

}  // namespace testing_support
