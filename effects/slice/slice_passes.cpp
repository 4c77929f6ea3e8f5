#include "effects/slice/slice_passes.h"

#include <algorithm>
#include <cmath>

#include "effects/common/gauss_random.h"
#include "effects/slice/slice_mesh.h"
#include "framework/pi.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "slice_shaders.h"

namespace {

struct SliceBurnShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint amountoverprogress, burnAmount, lineWidth, preLineWidth, resolution, glowcolor,
      highlightcolor, tex0;
};
SliceBurnShaders SliceBurnTexts{kSliceStripVert, kSliceBurnFrag, -1, -1, -1, -1, -1, -1, -1, -1};

struct SliceMeshShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint tex0;
};
SliceMeshShaders SliceMeshTexts{kSliceStripVert, kSliceMeshFrag, -1};

struct SliceStepShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint stepsToDraw, resolution, nextBlock, tex0, time, progress;
};
SliceStepShaders SliceStepTexts{kSliceStripVert, kSliceStepFrag, -1, -1, -1, -1, -1, -1};

struct SliceBlendShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint tex0;
};
SliceBlendShaders SliceBlendTexts{kFullFrameVert, kSliceBlendFrag, -1};

// The framework resolve's frame with the viewport set first, clearing only the colour, and the
// program released on destroy.
constexpr ResolveFrame SliceMotionBlurFrame{
    "MotionBlurSteps", true, {2048.0, FrameStatesOff | FrameWhiteColour, GL_COLOR_BUFFER_BIT},
    true};
ResolveShaders<2> SliceMotionBlurTexts{kFullFrameVert, kSliceMotionBlurFrag};

// The strips' camera: 90 degrees at the frame's ratio, the mesh plane at depth -4 so that the
// frame spans 8 ratio by 8 units.
void SetStripProjection(int32_t width, int32_t height, float ratio) {
  SetPerspectiveView(width, height, ratio, 0.15, 800.0);
}

void EnableBlending(const GlFunctionTable& gl, GLenum equation) {
  glEnable(GL_BLEND);
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
  gl.glBlendEquationSeparate(equation, equation);
}

void ClearAndPlaceStrips() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glTranslatef(0.0f, 0.0f, -4.0f);
}

// The uniforms by which the strip programs (burn, mesh, step) draw their strips without a seam
// (SliceOutline): the margin of slice_strip.vert, set once per draw; the lanes of a sample,
// `lanecoord`, set for every sample; and the lane of the strip being drawn, `stripindex`.
struct StripLanes {
  GLint laneCoord, stripIndex;
};

StripLanes SetStripOutline(const GlFunctionTable& gl, uint32_t program,
                           const SliceOutline& outline) {
  gl.glUniform4fv(gl.glGetUniformLocation(program, "stripmargin"), 1, outline.margin);
  gl.glUniform4fv(gl.glGetUniformLocation(program, "marginshare"), 1, outline.share);
  return {gl.glGetUniformLocation(program, "lanecoord"),
          gl.glGetUniformLocation(program, "stripindex")};
}

void SetSampleLanes(const GlFunctionTable& gl, const StripLanes& lanes,
                    const SliceOutline& outline, const double jitter[2]) {
  float laneCoord[4];
  SliceLaneCoord(outline, jitter, laneCoord);
  gl.glUniform4fv(lanes.laneCoord, 1, laneCoord);
}

// Both clips' strip i at sample time tau: clip A's moved along the travel by its distance,
// clip B's a full travel behind it. The burn pass moves clip A's strip by the single-precision
// products. Before each strip `otherStrip` is pointed at the other one of its lane: at the same
// point of the frame, clip B's strip reads the texture a travel further on (in texture units, s
// across 8 ratio, t across 8) and lies that share of a strip length further towards its green-0
// end.
void DrawTravellingStrip(const GlFunctionTable& gl, const SliceSchedule& schedule,
                         const SliceTravel& travel, int32_t i, float tau, float endCenter,
                         uint32_t textureA, uint32_t textureB, bool singlePrecision,
                         GLint otherStrip, const StripLanes& lanes, float ratio) {
  const SliceStrip& strip = schedule.strips[i];
  const double cosine = travel.along[0], sine = travel.along[1];
  const double distance =
      SliceDistance(travel, strip.direction, SliceLocalProgress(strip, tau), tau, endCenter);
  const double behind = double(travel.length) * strip.direction * travel.scale;
  const float toB[3] = {float(behind * cosine / (8.0 * double(ratio))), float(behind * sine / 8.0),
                        float(-behind / double(travel.length))};
  glPushMatrix();
  gl.glUniform1f(lanes.stripIndex, float(i));
  glBindTexture(GL_TEXTURE_2D, textureA);
  gl.glUniform3f(otherStrip, toB[0], toB[1], toB[2]);
  if (singlePrecision)
    glTranslatef(float(distance * cosine), float(distance * sine), 0.0f);
  else
    glTranslated(distance * cosine, distance * sine, 0.0);
  DrawMeshRow(gl, schedule.count, 1, i);
  glBindTexture(GL_TEXTURE_2D, textureB);
  gl.glUniform3f(otherStrip, -toB[0], -toB[1], -toB[2]);
  glTranslated(-behind * cosine, -behind * sine, 0.0);
  DrawMeshRow(gl, schedule.count, 1, i);
  glPopMatrix();
}

void FinishStripDraw(const GlFunctionTable& gl) {
  EndMeshDraw(gl);
  glFlush();
  glDisable(GL_BLEND);
}

}  // namespace

SliceBurnUniforms SliceBurnUniformsFor(float progress, float burnWidth, int32_t burnColor,
                                       float burnWhite) {
  SliceBurnUniforms u{};
  const double p = progress;
  const float cube = progress * progress * progress;
  u.amountOverProgress = float(2.8 * (1.0 - double(cube)) * 3.0 * p * p * (1.0 - p));
  u.lineWidth = float((1.0 - double(burnWidth)) * 3.0);
  u.preLineWidth = float(1.0 - double(burnWidth));
  const int shifts[3] = {16, 8, 0};
  for (int c = 0; c < 3; ++c) {
    const float channel = float((burnColor >> shifts[c]) & 255) / 255.0f;
    u.glowColor[c] = channel * channel;
    u.highlightColor[c] = burnWhite * burnWhite;
  }
  u.glowColor[3] = u.highlightColor[3] = 1.0f;
  return u;
}

void SliceNextBlock(int32_t width, int32_t height, float pixelAspect, float angle, int32_t slices,
                    float nextBlock[2]) {
  const float ratio = SliceFrameRatio(width, height, pixelAspect);
  const float c = std::cos(angle), s = std::sin(angle);
  const float k = float(double(std::fabs(c) * ratio + std::fabs(s)) / (double(slices) * 3.0));
  nextBlock[0] = k * c / ratio;
  nextBlock[1] = k * s;
}

void SliceJitter(int32_t width, int32_t height, float time, double jitter[2]) {
  const double weight = std::sin(Pi * double(time));
  jitter[0] = double(std::fmod(GaussRandom(), 1.0f)) * 4.0 / width * weight;
  jitter[1] = double(std::fmod(GaussRandom(), 1.0f)) * 4.0 / height * weight;
}

RenderErrorCode SliceBurnPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t textureA,
                              uint32_t textureB, uint32_t target, int32_t width, int32_t height,
                              float pixelAspect, uint32_t, int32_t, float blurAmount, float angle,
                              int32_t slices, const SliceSchedule& schedule, float progress,
                              int32_t sampleCount, int32_t burnColor, float burnWhite,
                              uint32_t* vertexBuffer, uint32_t* indexBuffer, float burnWidth,
                              float endCenter, float burnAmount) {
  SliceBurnShaders& u = SliceBurnTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    const SliceBurnUniforms values =
        SliceBurnUniformsFor(progress, burnWidth, burnColor, burnWhite);
    gl.glUniform1f(CachedUniform(gl, prog, u.amountoverprogress, "amountoverprogress"),
                   values.amountOverProgress);
    gl.glUniform1f(CachedUniform(gl, prog, u.burnAmount, "BurnAmount"), burnAmount);
    gl.glUniform1f(CachedUniform(gl, prog, u.lineWidth, "LineWidth"), values.lineWidth);
    gl.glUniform1f(CachedUniform(gl, prog, u.preLineWidth, "PreLineWidth"), values.preLineWidth);
    gl.glUniform2f(CachedUniform(gl, prog, u.resolution, "resolution"), float(width),
                   float(height));
    gl.glUniform4fv(CachedUniform(gl, prog, u.glowcolor, "glowcolor"), 1, values.glowColor);
    gl.glUniform4fv(CachedUniform(gl, prog, u.highlightcolor, "highlightcolor"), 1,
                    values.highlightColor);
    BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, textureB);

    const float ratio = SliceFrameRatio(width, height, pixelAspect);
    SetStripProjection(width, height, ratio);
    // The strips' samples combine by per-channel maximum: the burn layer holds the brightest
    // edge that passed each pixel.
    EnableBlending(gl, GL_MAX);
    ClearAndPlaceStrips();
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);
    const SliceTravel travel = SliceTravelFor(width, height, pixelAspect, angle);
    const GLint otherStrip = gl.glGetUniformLocation(prog, "otherstrip");
    const SliceOutline outline = SliceOutlineFor(width, height, pixelAspect, angle, slices);
    const StripLanes lanes = SetStripOutline(gl, prog, outline);
    const double unjittered[2] = {0.0, 0.0};
    SetSampleLanes(gl, lanes, outline, unjittered);
    for (int32_t j = 0; float(j) < float(sampleCount); ++j) {
      const float tau = SliceSampleTime(j, sampleCount, blurAmount, progress);
      for (int32_t i = 0; i < schedule.count; ++i)
        DrawTravellingStrip(gl, schedule, travel, i, tau, endCenter, textureA, textureB, true,
                            otherStrip, lanes, ratio);
    }
    FinishStripDraw(gl);
  };
  return RunShaderPass(u, SliceBurnPassBase, true, slots, slotIndex, program, flags, draw);
}

RenderErrorCode SliceMeshPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t textureA,
                              uint32_t textureB, uint32_t target, int32_t width, int32_t height,
                              float pixelAspect, uint32_t, int32_t, float blurAmount, float angle,
                              int32_t slices, const SliceSchedule& schedule, float progress,
                              int32_t sampleCount, uint32_t* vertexBuffer, uint32_t* indexBuffer,
                              float endCenter) {
  SliceMeshShaders& u = SliceMeshTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, textureB);

    const float ratio = SliceFrameRatio(width, height, pixelAspect);
    SetStripProjection(width, height, ratio);
    // Every sample adds to what the target holds; the motion-blur pass divides by their count.
    EnableBlending(gl, GL_FUNC_ADD);
    ClearAndPlaceStrips();
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);
    // The same jitter on every frame of the transition, only weighed by sin(pi p): seeded anew
    // for each frame, it would make the strips' antialiased edges shimmer from frame to frame
    // and jump between two frames a progress step apart.
    SeedGaussRandom(SliceJitterSeed);
    const SliceTravel travel = SliceTravelFor(width, height, pixelAspect, angle);
    const GLint otherStrip = gl.glGetUniformLocation(prog, "otherstrip");
    const SliceOutline outline = SliceOutlineFor(width, height, pixelAspect, angle, slices);
    const StripLanes lanes = SetStripOutline(gl, prog, outline);
    for (int32_t j = 0; float(j) < float(sampleCount); ++j) {
      const float tau = SliceSampleTime(j, sampleCount, blurAmount, progress);
      double jitter[2];
      SliceJitter(width, height, progress, jitter);
      SetSampleLanes(gl, lanes, outline, jitter);
      glPushMatrix();
      glTranslated(jitter[0], jitter[1], 0.0);
      for (int32_t i = 0; i < schedule.count; ++i)
        DrawTravellingStrip(gl, schedule, travel, i, tau, endCenter, textureA, textureB, false,
                            otherStrip, lanes, ratio);
      glPopMatrix();
    }
    FinishStripDraw(gl);
  };
  return RunShaderPass(u, SliceMeshPassBase, true, slots, slotIndex, program, flags, draw);
}

RenderErrorCode SliceStepPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                              uint32_t, uint32_t target, int32_t width, int32_t height,
                              float pixelAspect, uint32_t, float angle, int32_t, int32_t slices,
                              float progress, int32_t stepCount, uint32_t* vertexBuffer,
                              uint32_t* indexBuffer) {
  SliceStepShaders& u = SliceStepTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    gl.glUniform1f(CachedUniform(gl, prog, u.stepsToDraw, "StepsToDraw"), float(stepCount));
    gl.glUniform2f(CachedUniform(gl, prog, u.resolution, "resolution"), float(width),
                   float(height));
    const GLint nextBlock = CachedUniform(gl, prog, u.nextBlock, "NextBlock");
    const GLint tex0 = CachedUniform(gl, prog, u.tex0, "tex0");
    // The program's `time` and `progress` are looked up and never set: they stay 0.
    CachedUniform(gl, prog, u.time, "time");
    CachedUniform(gl, prog, u.progress, "progress");
    BindSampler(gl, tex0, 0, source);

    const float ratio = SliceFrameRatio(width, height, pixelAspect);
    SetStripProjection(width, height, ratio);
    EnableBlending(gl, GL_FUNC_ADD);
    ClearAndPlaceStrips();
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);
    float block[2];
    SliceNextBlock(width, height, pixelAspect, angle, slices, block);
    gl.glUniform2f(nextBlock, block[0], block[1]);
    const int32_t count = SliceStripCount(slices);
    const SliceOutline outline = SliceOutlineFor(width, height, pixelAspect, angle, slices);
    const StripLanes lanes = SetStripOutline(gl, prog, outline);
    // No seeding: the jitter goes on from where the mesh pass left the generator.
    for (int32_t j = 0; float(j) < float(stepCount); ++j) {
      const float tau = std::clamp(progress, 0.0f, 1.0f);
      double jitter[2];
      SliceJitter(width, height, tau, jitter);
      SetSampleLanes(gl, lanes, outline, jitter);
      glPushMatrix();
      glTranslated(jitter[0], jitter[1], 0.0);
      for (int32_t i = 0; i < count; ++i) {
        gl.glUniform1f(lanes.stripIndex, float(i));
        DrawMeshRow(gl, count, 1, i);
      }
      glPopMatrix();
    }
    FinishStripDraw(gl);
  };
  return RunShaderPass(u, SliceStepPassBase, true, slots, slotIndex, program, flags, draw);
}

RenderErrorCode SliceBlendPass(GlContextSlot* slots, int32_t slotIndex,
                               ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                               uint32_t target, int32_t width, int32_t height, float) {
  SliceBlendShaders& u = SliceBlendTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    glViewport(0, 0, width, height);
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, source);
    SetFullFrameProjection(width, height, 2048.0);
    glDisable(GL_CULL_FACE);
    EnableBlending(gl, GL_MAX);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The source and four copies one pixel away diagonally: a dilation by maximum.
    const int shifts[5][2] = {{0, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
    const float px = 2.0f / float(width), py = 2.0f / float(height);
    glBegin(GL_QUADS);
    for (const auto& shift : shifts) {
      const float x = float(shift[0]) * px, y = float(shift[1]) * py;
      glTexCoord2f(0.0f, 0.0f);
      glVertex3f(-1.0f + x, -1.0f + y, -1.0f);
      glTexCoord2f(1.0f, 0.0f);
      glVertex3f(1.0f + x, -1.0f + y, -1.0f);
      glTexCoord2f(1.0f, 1.0f);
      glVertex3f(1.0f + x, 1.0f + y, -1.0f);
      glTexCoord2f(0.0f, 1.0f);
      glVertex3f(-1.0f + x, 1.0f + y, -1.0f);
    }
    glEnd();
    glFlush();
    glDisable(GL_BLEND);
  };
  return RunShaderPass(u, SliceBlendPassBase, true, slots, slotIndex, program, flags, draw);
}

RenderErrorCode SliceMotionBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags,
                                    uint32_t texture0, uint32_t texture1, uint32_t target,
                                    int32_t width, int32_t height, float, float,
                                    int32_t sampleCount) {
  return RunResolvePass(SliceMotionBlurTexts, SliceMotionBlurFrame, SliceMotionBlurPassBase, slots,
                        slotIndex, program, flags, {texture0, texture1}, target, width, height,
                        float(sampleCount));
}
