/*
 * Draws each clip's raised plane once per motion-blur sample into float targets, then resolves the
 * sums into the frame. Both plane passes go through PlanePass, which wraps DrawPlaneSamples in a
 * draw callback for RunShaderPass. Clip A's pass and clip B's pass keep separate uniform caches
 * (PlaneATexts, PlaneBTexts), because they are separate programs. For each sample k,
 * PlateauWipeSampleAt derives the time, multiplier, feather band and rotation from the progress.
 * Clip B's pass writes a second target through draw buffer 1, and the resolve reads both plane
 * sums and that share together.
 */
#include "effects/plateau_wipe/plateau_wipe_passes.h"

#include "framework/render/passes.h"
#include "plateau_wipe_shaders.h"

namespace {

// The plane quad lies this far in front of the eye; with the 90-degree field of view its
// corners at (+-depth x ratio, +-depth) meet the viewport's.
constexpr float PlaneDepth = 2001.0f;

// Program texts plus uniform locations. Each location starts at -1 and is handed to CachedUniform,
// one instance per plane program.
struct PlaneShaders {
  const char* vertexSource;
  const char* fragmentSource;
  // Uniform locations, in the order they are cached.
  GLint time, multiplier, rotation, planarheight, iResolution, desaturate, contrast, colorize,
      color, wipe, myratio, myratiof, tex0;
};
// Clip A's texts, with all 13 uniform locations starting at -1.
PlaneShaders PlaneATexts{kPlateauPlaneVert, kPlateauPlaneAFrag, -1, -1, -1, -1, -1, -1, -1,
                         -1,                -1,                 -1, -1, -1, -1};
// Clip B shares the vertex shader but has its own fragment shader, so it needs its own location
// cache.
PlaneShaders PlaneBTexts{kPlateauPlaneVert, kPlateauPlaneBFrag, -1, -1, -1, -1, -1, -1, -1,
                         -1,                -1,                 -1, -1, -1, -1};

// The framework resolve's frame with the viewport set first.
constexpr ResolveFrame PlateauWipeResolveFrame{"MotionBlurSteps", true, ResolveFrameDraw, false};
// Sized for the resolve's three inputs: plane A's sum, plane B's sum and clip B's share.
ResolveShaders<3> ResolveTexts{kFullFrameVert, kPlateauResolveFrag};

// The values every sample of one plane pass shares.
struct PlaneDraw {
  // Bound to texture unit 0 as `tex0`.
  uint32_t clipTexture;
  int32_t width, height;
  float pixelAspect, progress, blurAmount;
  int32_t sampleCount;
  float lift, angle, animationAngle, feather;
  // Packed as 0x00RRGGBB; PlateauWipeColorUniform turns it into the `color` uniform.
  int32_t colour;
  float colorize, desaturate, contrast;
};

// One textured quad at z = -PlaneDepth, with texture coordinates 0 to 1 across it. For ratio 16/9,
// x spans about ±3557.3 and y spans ±2001.
void DrawPlaneQuad(float ratio) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-PlaneDepth * ratio, -PlaneDepth, -PlaneDepth);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(PlaneDepth * ratio, -PlaneDepth, -PlaneDepth);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(PlaneDepth * ratio, PlaneDepth, -PlaneDepth);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-PlaneDepth * ratio, PlaneDepth, -PlaneDepth);
  glEnd();
}

// PassDraw of both plane passes, once the targets are attached and selected: the program, the
// once-per-draw uniforms, the projection, additive blending and the sample loop.
void DrawPlaneSamples(const GlFunctionTable& gl, uint32_t prog, PlaneShaders& u,
                      const PlaneDraw& d, bool clipB) {
  gl.glUseProgram(prog);
  // The frame's display aspect. For 1920x1080 with square pixels it is 1.778. It sizes the quad,
  // the projection and both ratio uniforms.
  const float ratio = float(d.width) * d.pixelAspect / float(d.height);

  // These four locations change on every sample, so they are looked up once here and only set
  // inside the loop.
  const GLint time = CachedUniform(gl, prog, u.time, "time");
  const GLint multiplier = CachedUniform(gl, prog, u.multiplier, "multiplier");
  const GLint rotation = CachedUniform(gl, prog, u.rotation, "rotation");
  const GLint planarheight = CachedUniform(gl, prog, u.planarheight, "planarheight");
  gl.glUniform2f(CachedUniform(gl, prog, u.iResolution, "iResolution"), float(d.width),
                 float(d.height));
  gl.glUniform1f(CachedUniform(gl, prog, u.desaturate, "desaturate"), d.desaturate);
  gl.glUniform1f(CachedUniform(gl, prog, u.contrast, "contrast"), d.contrast);
  gl.glUniform1f(CachedUniform(gl, prog, u.colorize, "colorize"), d.colorize);
  float rgb[3];
  PlateauWipeColorUniform(d.colour, rgb);
  gl.glUniform3f(CachedUniform(gl, prog, u.color, "color"), rgb[0], rgb[1], rgb[2]);
  const GLint wipe = CachedUniform(gl, prog, u.wipe, "wipe");
  gl.glUniform1f(CachedUniform(gl, prog, u.myratio, "myratio"), ratio);
  gl.glUniform1f(CachedUniform(gl, prog, u.myratiof, "myratiof"), ratio);
  // The clip's texture goes to unit 0.
  BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, d.clipTexture);

  // The far plane at 2002 sits just beyond the quad's depth of 2001, so the quad is not clipped.
  SetPerspectiveView(d.width, d.height, ratio, 0.15, 2002.0);
  glShadeModel(GL_SMOOTH);

  // Every sample adds to what the targets hold. Depth stays untested: the framework's passes
  // leave the depth test off.
  EnableAdditiveBlending(gl);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // Clearing to zero first makes the targets hold exactly the sum of this pass's samples.
  glClear(GL_COLOR_BUFFER_BIT);

  // Samples run from k = 1 to sampleCount inclusive. With motion blur off there is one sample,
  // which lands at the progress itself.
  for (int32_t k = 1; k <= d.sampleCount; ++k) {
    const PlateauWipeSample s = PlateauWipeSampleAt(d.progress, d.blurAmount, k, d.sampleCount,
                                                    d.feather, d.angle, d.animationAngle, clipB);
    gl.glUniform1f(time, s.time);
    gl.glUniform1f(multiplier, s.multiplier);
    gl.glUniform1f(planarheight, d.lift);
    gl.glUniform2f(wipe, s.wipe[0], s.wipe[1]);
    gl.glUniform1f(rotation, s.rotation);
    DrawPlaneQuad(ratio);
  }
  glFlush();
  // Blending goes off again, so later passes write their results instead of adding to what the
  // target holds.
  glDisable(GL_BLEND);
}

// Both plane passes: clip A's draws into `target` alone; clip B's also into `secondTarget`
// through draw buffer 1.
RenderErrorCode PlanePass(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                          uint32_t flags, PlaneShaders& u, uint32_t target, uint32_t secondTarget,
                          const PlaneDraw& d, bool clipB) {
  // Taken by reference and called by RunShaderPass with the context's function table and the built
  // program.
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    if (clipB) {
      // Both attachments selected before the clear, so the clear and every sample reach both.
      gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_TEXTURE_2D,
                                   secondTarget, 0);
      const GLenum both[] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT};
      gl.glDrawBuffers(2, both);
    }
    DrawPlaneSamples(gl, prog, u, d, clipB);
    if (clipB) {
      // The later passes expect colour attachment 0 alone.
      gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_TEXTURE_2D,
                                   0, 0);
      const GLenum first[] = {GL_COLOR_ATTACHMENT0_EXT};
      gl.glDrawBuffers(1, first);
    }
  };
  // Clip A's pass and clip B's pass share PlateauWipePlanePassBase as the base of their failure
  // codes.
  return RunShaderPass(u, PlateauWipePlanePassBase, true, slots, slotIndex, program, flags, draw);
}

}  // namespace

PlateauWipeSample PlateauWipeSampleAt(float progress, float blurAmount, int32_t k,
                                      int32_t sampleCount, float feather, float angle,
                                      float animationAngle, bool clipB) {
  const float spread = 0.05f * blurAmount;
  // The feather never vanishes, so the band's two edges never coincide.
  const float f = 0.999f * feather + 0.001f;
  // Maps progress 0 to -spread and 1 to 1. With blurAmount 0.5 the spread is 0.025; at progress
  // 0.5 the start is 0.5 × 1.05 - 0.025 = 0.5.
  const float start = progress * (1.0f + 2.0f * spread) - spread;
  // With 48 samples, t runs from 0.5 + 0.025/48 to 0.525. At progress 0 every t is at most 0, and
  // at progress 1 every t is above 1, so the clamp below holds the ends still.
  const float t = start + float(k) * spread / float(sampleCount);

  PlateauWipeSample s{};
  s.c = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  // The band sweeps from (-f, 0) at c = 0 to (1, 1 + f) at c = 1. With feather 0.5 (f = 0.5005)
  // and c = 0.5, edge = 0.75025 and clip A's band is (0.24975, 0.75025).
  const float edge = s.c * (1.0f + f);
  if (clipB) {
    // Clip B's time falls from 1 to 0 as clip A's c² rises from 0 to 1.
    s.time = (1.0f - s.c) * (1.0f - s.c);
    s.multiplier = -1.0f;
    s.wipe[0] = edge, s.wipe[1] = edge - f;
  } else {
    s.time = s.c * s.c;
    s.multiplier = 1.0f;
    s.wipe[0] = edge - f, s.wipe[1] = edge;
  }
  const float u = s.c;
  // The smoothstep u²(3 - 2u) eases the extra turn in and out. At c = 0.5 it gives 0.5, so the
  // plane has turned half the animation angle.
  s.rotation = angle + u * u * (3.0f - 2.0f * u) * animationAngle;
  return s;
}

void PlateauWipeColorUniform(int32_t colour, float rgb[3]) {
  for (int i = 0; i < 3; ++i) {
    // Shifts of 16, 8 and 0 pick R, G and B. For 0x00FF8000, R = 1, G = 128/255 ≈ 0.502, which
    // squares to about 0.252, and B = 0.
    const float v = float(double((colour >> (16 - 8 * i)) & 0xFF) / 255.0);
    rgb[i] = v * v;
  }
}

// Packs the arguments into one PlaneDraw and draws clip A with its own cache and no second target.
RenderErrorCode PlateauWipePlanePass(GlContextSlot* slots, int32_t slotIndex,
                                     ShaderProgramRecord* program, uint32_t flags,
                                     uint32_t clipTexture, uint32_t target, int32_t width,
                                     int32_t height, float pixelAspect, float progress,
                                     float blurAmount, int32_t sampleCount, float lift,
                                     float angle, float animationAngle, float feather,
                                     int32_t colour, float colorize, float desaturate,
                                     float contrast) {
  const PlaneDraw d{clipTexture, width,       height,   pixelAspect, progress,
                    blurAmount,  sampleCount, lift,     angle,       animationAngle,
                    feather,     colour,      colorize, desaturate,  contrast};
  return PlanePass(slots, slotIndex, program, flags, PlaneATexts, target, 0, d, false);
}

// The same packing as clip A's pass, but with clip B's cache and secondTarget attached as colour
// attachment 1.
RenderErrorCode PlateauWipeDualTargetPlanePass(GlContextSlot* slots, int32_t slotIndex,
                                               ShaderProgramRecord* program, uint32_t flags,
                                               uint32_t clipTexture, uint32_t target,
                                               uint32_t secondTarget, int32_t width,
                                               int32_t height, float pixelAspect, float progress,
                                               float blurAmount, int32_t sampleCount, float lift,
                                               float angle, float animationAngle, float feather,
                                               int32_t colour, float colorize, float desaturate,
                                               float contrast) {
  const PlaneDraw d{clipTexture, width,       height,   pixelAspect, progress,
                    blurAmount,  sampleCount, lift,     angle,       animationAngle,
                    feather,     colour,      colorize, desaturate,  contrast};
  return PlanePass(slots, slotIndex, program, flags, PlaneBTexts, target, secondTarget, d, true);
}

RenderErrorCode PlateauWipeMotionBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                          ShaderProgramRecord* program, uint32_t flags,
                                          uint32_t planeA, uint32_t planeB, uint32_t shareB,
                                          uint32_t target, int32_t width, int32_t height, float,
                                          float, float sampleCount) {
  // The sums are passed in the order plane A, plane B, clip B's share. The sample count is passed
  // as a float.
  return RunResolvePass(ResolveTexts, PlateauWipeResolveFrame, PlateauWipeMotionBlurPassBase,
                        slots, slotIndex, program, flags, {planeA, planeB, shareB}, target, width,
                        height, sampleCount);
}
