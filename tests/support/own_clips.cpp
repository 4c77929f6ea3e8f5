/*
 * Paints the four own clips: Colour works out each pixel's red, green and blue from its position
 * alone, and PaintOwnClip hands Paint those channels in memory order with alpha 1, so either
 * format gets the same picture.
 */
#include "tests/support/own_clips.h"

#include <vector>

#include "tests/support/pictures.h"

namespace testing_support {

namespace {

// Red, green and blue of `clip` at (x, y) of a w x h picture.
std::vector<float> Colour(OwnClip clip, float x, float y, float w, float h) {
  // u and v run from 0 at the first column or row to 1 at the last; for a width of 5, x = 4 gives
  // u = 1.
  const float u = x / (w - 1), v = y / (h - 1);
  const float floor = kLightClipFloor, span = 1 - kLightClipFloor;
  const int ix = int(x), iy = int(y);
  switch (clip) {
    case OwnClip::LightA:
      // Green steps through (ix * iy) % 7, which is 0 to 6, and the division by 6 makes it reach
      // both the floor and 1; at (3, 4), 12 % 7 = 5 gives floor + span * 5 / 6.
      return {floor + span * u, floor + span * float((ix * iy) % 7) / 6,
              v < 1.0f / 3 ? 1.0f : 0.6f};
    case OwnClip::LightB:
      return {1 - span * v, ((ix / 4 + iy / 3) % 2) ? 1.0f : floor, floor + span * u * u};
    case OwnClip::SaturatedA:
      return {(ix * 7 + iy * 3) % 11 < 5 ? 1.0f : 0.05f, u, iy % 4 < 2 ? 0.9f : 0.1f};
    case OwnClip::SaturatedB:
      return {v, (ix + 2 * iy) % 5 < 2 ? 0.95f : 0.0f, 1 - u};
  }
  return {0, 0, 0};
}

}  // namespace

void PaintOwnClip(host::World* world, OwnClip clip) {
  const float w = float(world->def.width), h = float(world->def.height);
  Paint(world, [&](int32_t x, int32_t y) {
    const std::vector<float> rgb = Colour(clip, float(x), float(y), w, h);
    // Colour returns red, green, blue, and Paint takes blue, green, red, alpha, hence the
    // reversal; alpha 1 keeps every clip opaque.
    return std::vector<float>{rgb[2], rgb[1], rgb[0], 1.0f};
  });
}

}  // namespace testing_support
