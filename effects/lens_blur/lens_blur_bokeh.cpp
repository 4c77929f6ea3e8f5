#include "effects/lens_blur/lens_blur_bokeh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/whole_numbers.h"
#include "lens_blur_shaders.h"

namespace {

constexpr double TwoPi = 2.0 * Pi;

// Beyond this many radians an angle is first reduced with fmod: the single-precision steps of
// 2 pi below would take ever longer there, and stop moving the angle at all past 2^25. No angle
// of an effect-API parameter (16.16 degrees) comes near it.
constexpr double LargeAngle = 4096.0;

struct LensBlurBokehShaders {
  const char* vertexSource;
  const char* fragmentSource;
  // Cached uniform locations, in the order they are looked up.
  GLint tex0;
  GLint difractionring;
  GLint enable[LensBlurBatchSize];
  GLint addcoord[LensBlurBatchSize];
};
LensBlurBokehShaders LensBlurBokehTexts = [] {
  LensBlurBokehShaders s{kFullFrameVert, kLensBlurBokehFrag, -1, -1, {}, {}};
  std::fill(std::begin(s.enable), std::end(s.enable), -1);
  std::fill(std::begin(s.addcoord), std::end(s.addcoord), -1);
  return s;
}();

// Into [0, 2 pi] by whole turns, each step in double and rounded to single.
float NormalisedAngle(float angle) {
  if (std::fabs(double(angle)) > LargeAngle) angle = float(std::fmod(double(angle), TwoPi));
  while (double(angle) > TwoPi) angle = float(double(angle) - TwoPi);
  while (double(angle) < 0.0) angle = float(double(angle) + TwoPi);
  return angle;
}

// (1 - t) a + t b, formed in double.
double Blend(float t, float a, float b) {
  return (1.0 - double(t)) * double(a) + double(t) * double(b);
}

}  // namespace

void LensBlurAperturePoint(int32_t blades, float r, float theta, float phi, float* x, float* y,
                           float roundness) {
  if (blades < 1 || !std::isfinite(theta) || !std::isfinite(phi)) return;
  const float sector = float(TwoPi / double(blades));
  theta = NormalisedAngle(theta);
  phi = NormalisedAngle(phi);
  // The first sector that holds the angle: a corner belongs to the sector below it.
  int32_t k = 1;
  while (k <= blades && !(float(k - 1) * sector <= theta && theta <= float(k) * sector)) ++k;
  if (k > blades) return;
  const float start = float(k - 1) * sector;
  const float t = (theta - start) / sector;
  const float a0 = start - phi, a1 = float(k) * sector - phi;
  const float px = float(Blend(t, r * std::cos(a0), r * std::cos(a1)));
  const float py = float(Blend(t, r * std::sin(a0), r * std::sin(a1)));
  const float cx = r * std::cos(theta - phi), cy = r * std::sin(theta - phi);
  *x = float(Blend(roundness, px, cx));
  *y = float(Blend(roundness, py, cy));
}

LensBlurStage LensBlurStageOf(int32_t width, int32_t height, float pixelAspect, float blurAmount,
                              int32_t stage, float spacingBias) {
  LensBlurStage s{};
  const float B = blurAmount;
  s.aspect = float(width) * pixelAspect / float(height);
  s.outer = float(0.15 * double(B));
  s.outerPixels = float(height) * s.outer;
  const float R = s.outerPixels;
  s.spacingBase = float(double(float(double(1.0f - spacingBias) * 16.0)) + 4.0);
  const float S = float(double(s.spacingBase * B) + 1.0);
  s.spacingStart = S;
  // Each later stage halves the spacing and keeps its outer radius at S / stage pixels.
  switch (stage) {
    case 0:
      s.spacing = S;
      s.divisor = 1.0f;
      break;
    case 1:
      s.spacing = float(double(S) * 0.5);
      s.divisor = float(double(R) / double(S));
      break;
    case 2:
      s.spacing = float(double(S) * 0.25);
      s.divisor = R / float(double(S) * 0.5);
      break;
    case 3:
      s.spacing = float(double(S) * 0.125);
      s.divisor = R / float(double(S) / 3.0);
      break;
    default:
      s.spacing = 1.0f;
      s.divisor = 1.0f;
      break;
  }
  // Samples closer than a pixel add nothing a pixel does not show: the stage collapses to its
  // centre sample.
  if (s.spacing < 1.0f) {
    s.spacing = 1.0f;
    s.outer = 0.0f;
    s.outerPixels = 0.0f;
    s.divisor = 1.0f;
  } else {
    s.divisor = std::max(s.divisor, 1.0f);
  }
  s.rings = SaturatedInt32(std::max(s.outerPixels / s.spacing, 1.0f));
  return s;
}

LensBlurRing LensBlurRingOf(const LensBlurStage& s, int32_t stageIndex, int32_t height,
                            int32_t ring, float diffraction, float radiusScale) {
  LensBlurRing out{};
  const float f = float(ring) / float(s.rings);
  out.weight = 1.0f;
  if (stageIndex == 0) {
    // Diffraction brightens the rim: the outer rings weigh more (f^3) and the last one most.
    float w0 = 1.0f;
    if (ring == s.rings - 1) {
      const float q = diffraction / s.spacingBase;
      w0 = float(100.0 * double(q * q * q)) + 1.0f;
    }
    // A kernel of a single ring is its centre sample alone, which is also its rim: weighed by the
    // rim factor it would count 1 - diffraction, nothing at all at full diffraction, and the
    // stage would resolve 0 / 0.
    const float rim = s.rings == 1 ? 1.0f : diffraction * (f * f * f) + 1.0f - diffraction;
    out.weight = w0 * rim;
  }
  const float r0 = f * s.outer / s.divisor;
  const float circumference = float(double(float(height) * r0) * TwoPi);
  out.samples = std::max(SaturatedInt32(std::floor(circumference / s.spacing)), 1);
  out.batches = std::max(int32_t(std::ceil(double(out.samples) * 0.0625)), 1);
  out.radius = r0 * radiusScale;
  out.angleStep = float(-TwoPi / double(out.samples));
  return out;
}

float LensBlurIrisTurn(float rotationDegrees) {
  // A quarter turn on top puts a corner, not an edge, at the top of a four-bladed iris at 0.
  return float(double(float(double(rotationDegrees) * (Pi / 180.0))) + Pi / 4.0);
}

LensBlurBatch LensBlurBatchOf(const LensBlurRing& ring, int32_t batch, float aspect, float turn,
                              int32_t blades, float roundness) {
  LensBlurBatch b{};
  b.remaining = ring.samples - LensBlurBatchSize * batch;
  const float r = ring.radius;
  float a = float(double(ring.angleStep) * 16.0) * float(batch);
  for (int32_t k = 1; k <= LensBlurBatchSize; ++k) {
    float* offset = b.addcoord[k - 1];
    if (k == 1 || b.remaining >= k) {
      // Off the iris's sectors the sample stays on the circle.
      float x = -r * std::sin(a), y = r * std::cos(a);
      LensBlurAperturePoint(blades, r, a, turn, &x, &y, roundness);
      offset[0] = x / aspect;
      offset[1] = y;
      b.enable[k - 1] = 1.0f;
    } else {
      offset[0] = b.addcoord[k - 2][0];
      offset[1] = b.addcoord[k - 2][1];
      b.enable[k - 1] = 0.0f;
    }
    a = a + ring.angleStep;
  }
  return b;
}

float LensBlurAddBatchWeight(float total, int32_t remaining, float weight) {
  const double w = weight;
  return float(double(total) + std::min(double(remaining) * w, 16.0 * w));
}

RenderErrorCode LensBlurBokehPass(GlContextSlot* slots, int32_t slotIndex,
                                  ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                  uint32_t target, int32_t width, int32_t height,
                                  float pixelAspect, float, float blurAmount, float radiusScale,
                                  float rotation, int32_t blades, float roundness, int32_t stage,
                                  float diffraction, float spacingBias, float* weightTotal) {
  LensBlurBokehShaders& u = LensBlurBokehTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t p) {
    const GLenum attachment0 = GL_COLOR_ATTACHMENT0_EXT;
    gl.glDrawBuffers(1, &attachment0);
    AttachTarget(gl, target);
    gl.glUseProgram(p);
    CachedUniform(gl, p, u.tex0, "tex0");
    CachedUniform(gl, p, u.difractionring, "difractionring");
    char enableName[] = "enable16", addcoordName[] = "addcoord16";
    for (int32_t k = 0; k < LensBlurBatchSize; ++k) {
      std::snprintf(enableName, sizeof enableName, "enable%d", k + 1);
      CachedUniform(gl, p, u.enable[k], enableName);
    }
    for (int32_t k = 0; k < LensBlurBatchSize; ++k) {
      std::snprintf(addcoordName, sizeof addcoordName, "addcoord%d", k + 1);
      CachedUniform(gl, p, u.addcoord[k], addcoordName);
    }
    BindSampler(gl, u.tex0, 0, source);
    SetFullFrameProjection(width, height, 200.0);
    // Every draw adds its samples to what the target holds.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    gl.glBlendEquation(GL_FUNC_ADD);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const LensBlurStage s =
        LensBlurStageOf(width, height, pixelAspect, blurAmount, stage, spacingBias);
    const float turn = LensBlurIrisTurn(rotation);
    float total = 0.0f;
    for (int32_t i = 0; i < s.rings; ++i) {
      const LensBlurRing ring = LensBlurRingOf(s, stage, height, i, diffraction, radiusScale);
      gl.glUniform1f(u.difractionring, ring.weight);
      for (int32_t j = 0; j < ring.batches; ++j) {
        const LensBlurBatch b = LensBlurBatchOf(ring, j, s.aspect, turn, blades, roundness);
        for (int32_t k = 0; k < LensBlurBatchSize; ++k) {
          gl.glUniform2f(u.addcoord[k], b.addcoord[k][0], b.addcoord[k][1]);
          gl.glUniform1f(u.enable[k], b.enable[k]);
        }
        total = LensBlurAddBatchWeight(total, b.remaining, ring.weight);
        DrawFullFrameQuad();
      }
    }
    *weightTotal = total;
    glFlush();
    glDisable(GL_BLEND);
  };
  return RunShaderPass(u, LensBlurBokehPassBase, true, slots, slotIndex, program, flags, draw);
}
