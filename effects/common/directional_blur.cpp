#include "effects/common/directional_blur.h"

#include <cmath>

#include "directional_blur_shaders.h"
#include "framework/pi.h"
#include "framework/render/passes.h"

namespace {

// Tap k lies (k - 8) x 0.004 of the direction's length beyond the centre, times 4 x strength:
// with strength 1 the line reaches 0.112 x 0.5 = 0.056 frame heights to each side.
constexpr double TapStep = 0.004;
constexpr double ShiftStep = 0.028;
constexpr double StrengthScale = 4.0;

PrepassFrameShaders DirectionalBlurTexts{kFullFrameVert, kDirectionalBlurFrag};

}  // namespace

DirectionalBlurOffsets DirectionalBlurOffsetsFor(int32_t width, int32_t height, float pixelAspect,
                                                 float angle, float strength, float shift) {
  DirectionalBlurOffsets o{};
  // pi - angle in radians; the vector (0, 0.5) turned by it about the centre (0.5, 0.5).
  const float phi = -float(double(angle) / 360.0 * 2.0 * Pi - Pi);
  const double c = std::cos(phi), s = std::sin(phi);
  o.screenratio = float(width) * pixelAspect / float(height);
  const float x0 = float(c * 0.0 - s * 0.5 + 0.5);
  // Dividing the x part by the screen ratio makes the taps equally long in display units along
  // x and y.
  const float xr = float((double(x0) - 0.5) / double(o.screenratio) + 0.5);
  o.direction[0] = float(double(xr) - 0.5);
  const float y0 = float(s * 0.0 + c * 0.5 + 0.5);
  o.direction[1] = float(double(y0) - 0.5);

  const float scale = float(double(strength) * StrengthScale);
  const float start = float(double(shift) * ShiftStep);
  for (int k = 1; k <= DirectionalBlurTaps; ++k) {
    const double f = (double(start) + TapStep * (k - 8)) * double(scale);
    o.addcoord[k - 1][0] = float(double(o.direction[0]) * f);
    o.addcoord[k - 1][1] = float(double(o.direction[1]) * f);
  }
  return o;
}

RenderErrorCode RunDirectionalBlurPass(PrepassFrameShaders& shaders, GlContextSlot* slots,
                                       int32_t slotIndex, ShaderProgramRecord* program,
                                       uint32_t flags, uint32_t source, uint32_t target,
                                       int32_t width, int32_t height, float pixelAspect, float,
                                       float angle, float strength, float shift) {
  const DirectionalBlurOffsets o =
      DirectionalBlurOffsetsFor(width, height, pixelAspect, angle, strength, shift);
  return RunPrepassFramePass(shaders, DirectionalBlurPassBase, slots, slotIndex, program, flags,
                             source, target, width, height, o.addcoord, DirectionalBlurTaps,
                             &o.screenratio);
}

RenderErrorCode DirectionalBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                    uint32_t target, int32_t width, int32_t height,
                                    float pixelAspect, float progress, float angle,
                                    float strength, float shift) {
  return RunDirectionalBlurPass(DirectionalBlurTexts, slots, slotIndex, program, flags, source,
                                target, width, height, pixelAspect, progress, angle, strength,
                                shift);
}
