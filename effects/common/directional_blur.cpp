#include "effects/common/directional_blur.h"

#include <cmath>
#include <cstdio>

#include "directional_blur_shaders.h"
#include "framework/pi.h"
#include "framework/render/passes.h"

namespace {

// Tap k lies (k - 8) x 0.004 of the direction's length beyond the centre, times 4 x strength:
// with strength 1 the line reaches 0.112 x 0.5 = 0.056 frame heights to each side.
constexpr double TapStep = 0.004;
constexpr double ShiftStep = 0.028;
constexpr double StrengthScale = 4.0;

DirectionalBlurShaders DirectionalBlurTexts{kFullFrameVert, kDirectionalBlurFrag, -1, -1, -1};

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

RenderErrorCode RunDirectionalBlurPass(DirectionalBlurShaders& shaders, GlContextSlot* slots,
                                       int32_t slotIndex, ShaderProgramRecord* program,
                                       uint32_t flags, uint32_t source, uint32_t target,
                                       int32_t width, int32_t height, float pixelAspect, float,
                                       float angle, float strength, float shift) {
  if (RenderErrorCode code =
          BuildIfAsked(slots, slotIndex, program, flags, shaders, DirectionalBlurPassBase))
    return code;
  const GlFunctionTable& gl = slots[slotIndex].functions;
  if (flags & PassDraw) {
    AttachTarget(gl, target);
    const uint32_t prog = program->program;
    gl.glUseProgram(prog);
    gl.glUniform2f(CachedUniform(gl, prog, shaders.resolution, "resolution"), float(width),
                   float(height));
    const DirectionalBlurOffsets o =
        DirectionalBlurOffsetsFor(width, height, pixelAspect, angle, strength, shift);
    for (int k = 1; k <= DirectionalBlurTaps; ++k) {
      // The tap uniforms are looked up on every draw.
      char name[16];
      std::snprintf(name, sizeof name, "addcoord%d", k);
      gl.glUniform2f(gl.glGetUniformLocation(prog, name), o.addcoord[k - 1][0],
                     o.addcoord[k - 1][1]);
    }
    BindSampler(gl, CachedUniform(gl, prog, shaders.tex0, "tex0"), 0, source);
    gl.glUniform1f(CachedUniform(gl, prog, shaders.screenratio, "screenratio"), o.screenratio);
    DrawFullFrame(width, height, PrepassFrame);
  }
  if (flags & PassDestroy) DestroyPassProgram(slots, slotIndex, program, true);
  return RenderOk;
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
