/*
 * Lays the strip grid into a file-scope vertex store, uploads it and draws it at the motion-blur
 * sample times. StretchWipeBuildMesh fills MeshStore through StretchWipeLayMesh and hands it to
 * UploadMesh. The mesh pass, and the streak pass of stretch_wipe_passes.cpp, then draw through the
 * buffer ids it wrote. Each drawing pass calls StretchWipeBeginStrips, then one or more
 * StretchWipeDrawStrips, then StretchWipeEndStrips, in that order: Begin sets the matrices,
 * blending and bound buffers that the draws use, and End undoes them. The sample-time helpers turn
 * progress and blur amount into the times uploaded as `timev`.
 */
#include "effects/stretch_wipe/stretch_wipe_mesh.h"

#include <cmath>
#include <cstring>

#include "framework/render/passes.h"
#include "stretch_wipe_shaders.h"

namespace {

// The two shader sources, then the uniform locations. These live in this one file-scope object
// across frames and are filled through CachedUniform when the pass draws.
struct MeshPassShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint timev;
  GLint myratio;
  GLint feather;
  GLint sinAngle;
  GLint cosAngle;
  GLint stretch;
  GLint tex1;
  GLint tex0;
};
MeshPassShaders MeshPassTexts{kStretchWipeMeshVert, kStretchWipeMeshFrag, -1, -1, -1, -1, -1,
                              -1, -1, -1};

// The view is 8 model units high; the passes scale it by 4 and move it 16 units away, where the
// 90-degree view spans 16 units up and down.
constexpr float ModelHeight = 8.0f;
constexpr float ViewScale = 4.0f;
constexpr float ViewDepth = 16.0f;
// Near and far planes for SetPerspectiveView; the mesh at depth 16 lies well between them.
constexpr double NearPlane = 0.15;
constexpr double FarPlane = 900.0;

// A fraction of the shutter, in completion units, per unit of blur amount.
constexpr float ShutterPerBlur = 0.03f;

// The sample times go through this, so a span that reaches before the start or past the end draws
// the wipe at its first or last state.
float Clamp01(float t) { return t > 1.0f ? 1.0f : (t < 0.0f ? 0.0f : t); }

// The builder's store: one frame at a time builds under RenderMutex.
StretchWipeMeshVertices MeshStore;
// Identity indices, refilled on every build, so index k names vertex slot k, zeroed slots
// included.
uint32_t MeshIndices[StretchWipeMeshCapacity];

}  // namespace

void StretchWipeLayMesh(int32_t width, int32_t height, float pixelAspect, float angle,
                        int32_t strips, int32_t cells, StretchWipeMeshVertices& mesh) {
  // Zeroing first leaves count at 0 for a rejected grid, which StretchWipeBuildMesh checks for,
  // and leaves each strip's unused slots zero.
  std::memset(&mesh, 0, sizeof mesh);
  if (strips < 1 || cells < 1 || strips * cells * 4 > StretchWipeMeshCapacity) return;
  mesh.count = strips * cells * 4;

  // The view's width over its height in view units, the same value the passes upload as myratio.
  const float r = float(width) * pixelAspect / float(height);
  const float c = std::cos(angle), s = std::sin(angle);
  // The height and width of the box that holds the view (1 high, r wide) turned by the angle:
  // the grid, laid in the turned frame, still covers the whole view.
  const float boxA = std::fabs(s) * r + std::fabs(c);
  const float boxB = std::fabs(c) * r + std::fabs(s);
  // Strips step by dx along P and cells by dy along Q, so P runs from -4 boxA to 4 boxA and Q from
  // -4 boxB to 4 boxB, in model units.
  const float dx = ModelHeight * boxA / float(strips);
  const float dy = ModelHeight * boxB / float(cells);

  auto point = [&](int32_t i, int32_t j) {
    const float P = float(i) * dx - ModelHeight / 2 * boxA;
    const float Q = float(j) * dy - ModelHeight / 2 * boxB;
    const float u = float(i) * boxA / float(strips) - boxA / 2;
    const float v = float(j) * boxB / float(cells) - boxB / 2;
    MeshVertex m{};
    // Turns (Q, P) by the angle. At angle 0, x is Q across the width and y is P up the height.
    // With 256 strips and 1 cell, vertex (i = 128, j = 1) has P = 0 and Q = 4r, so its position is
    // (4r, 0), its texCoord (1, 0.5), its red 1 and its green 0.5.
    m.position[0] = c * Q - s * P;
    m.position[1] = s * Q + c * P;
    m.position[2] = 0.0f;
    // The vertex's own place in the view, 0 to 1 across and up: the undisplaced mesh shows the
    // texture unchanged.
    m.texCoord[0] = (c * v - s * u) / r + 0.5f;
    m.texCoord[1] = s * v + c * u + 0.5f;
    // Red: the place across the strip; green: the strip's place in the stack.
    m.colour[0] = float(j) / float(cells);
    m.colour[1] = float(i) / float(strips);
    m.colour[2] = 0.0f;
    m.colour[3] = 1.0f;
    return m;
  };

  // Strip i starts at slot 4 x cells x i and alternates its lower edge i and upper edge i + 1 as j
  // runs from 0 to cells. For one cell the order is (i,0), (i+1,0), (i,1), (i+1,1): two triangles
  // covering the quad.
  for (int32_t i = 0; i < strips; ++i) {
    MeshVertex* out = mesh.vertices + 4 * cells * i;
    *out++ = point(i, 0);
    for (int32_t j = 0; j < cells; ++j) {
      *out++ = point(i + 1, j);
      *out++ = point(i, j + 1);
    }
    *out = point(i + 1, cells);
  }
}

int32_t StretchWipeBuildMesh(GlContextSlot* slots, int32_t slotIndex, int32_t width,
                             int32_t height, float pixelAspect, float angle, int32_t strips,
                             int32_t cells, uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  StretchWipeLayMesh(width, height, pixelAspect, angle, strips, cells, MeshStore);
  if (MeshStore.count == 0) return 0;
  // All 1024 indices are uploaded whatever the count, but only count vertices are read from the
  // store.
  for (uint32_t i = 0; i < uint32_t(StretchWipeMeshCapacity); ++i) MeshIndices[i] = i;
  return UploadMesh(slots, slotIndex, MeshStore.vertices, size_t(MeshStore.count), MeshIndices,
                    StretchWipeMeshCapacity, vertexBuffer, indexBuffer);
}

float StretchWipeShutterSpan(float blurAmount) { return blurAmount * ShutterPerBlur; }

float StretchWipeShutterStart(float progress, float blurAmount) {
  const float s = StretchWipeShutterSpan(blurAmount);
  // With m = 0.8, s = 0.024. At p = 0.5, t0 = 0.5 x 1.048 - 0.024 = 0.5. At p = 0 every sample
  // time lies below 0 and clamps to 0.
  return progress * (1.0f + 2.0f * s) - s;
}

float StretchWipeSampleTime(float progress, float blurAmount, int32_t sample, int32_t samples) {
  const float s = StretchWipeShutterSpan(blurAmount);
  const float t0 = StretchWipeShutterStart(progress, blurAmount);
  return Clamp01(t0 + (float(sample) + 0.5f) * s / float(samples));
}

float StretchWipeStreakTime(float progress, float blurAmount) {
  const float s = StretchWipeShutterSpan(blurAmount);
  return Clamp01(StretchWipeShutterStart(progress, blurAmount) + 0.5f * s);
}

void StretchWipeBeginStrips(const GlFunctionTable& gl, int32_t width, int32_t height,
                            float myratio, uint32_t vertexBuffer, uint32_t indexBuffer) {
  SetPerspectiveView(width, height, myratio, NearPlane, FarPlane);
  glShadeModel(GL_SMOOTH);
  // Every sample adds its colour and alpha.
  EnableAdditiveBlending(gl);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // The target must start at zero because every sample's draw adds onto it.
  glClear(GL_COLOR_BUFFER_BIT);
  glScalef(ViewScale, ViewScale, 1.0f);
  glTranslatef(0.0f, 0.0f, -ViewDepth);
  BeginMeshDraw(gl, vertexBuffer, indexBuffer);
}

void StretchWipeDrawStrips(const GlFunctionTable& gl, GLint timev, float t, int32_t strips,
                           int32_t cells) {
  for (int32_t k = 0; k < strips; ++k) {
    gl.glUniform1f(timev, t);
    DrawMeshRow(gl, strips, cells, k);
  }
}

void StretchWipeEndStrips(const GlFunctionTable& gl) {
  EndMeshDraw(gl);
  glFlush();
  // Turns blending back off so additive blending does not stay on for the GL work that follows.
  glDisable(GL_BLEND);
}

RenderErrorCode StretchWipeMeshPass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags,
                                    uint32_t clipA, uint32_t clipB, uint32_t target,
                                    int32_t width, int32_t height, float pixelAspect,
                                    int32_t samples, float blurAmount, int32_t strips,
                                    int32_t cells, float progress, uint32_t* vertexBuffer,
                                    uint32_t* indexBuffer, float feather, float angle,
                                    float stretchA, float stretchB) {
  MeshPassShaders& sh = MeshPassTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    const float myratio = float(width) * pixelAspect / float(height);
    gl.glUniform1f(CachedUniform(gl, prog, sh.myratio, "myratio"), myratio);
    gl.glUniform1f(CachedUniform(gl, prog, sh.feather, "feather"), feather);
    gl.glUniform1f(CachedUniform(gl, prog, sh.sinAngle, "SinAngle"), std::sin(angle));
    gl.glUniform1f(CachedUniform(gl, prog, sh.cosAngle, "CosAngle"), std::cos(angle));
    gl.glUniform2f(CachedUniform(gl, prog, sh.stretch, "stretch"), stretchA, stretchB);
    const GLint timev = CachedUniform(gl, prog, sh.timev, "timev");
    // Unit 0 stays active.
    BindSampler(gl, CachedUniform(gl, prog, sh.tex1, "tex1"), 1, clipB);
    BindSampler(gl, CachedUniform(gl, prog, sh.tex0, "tex0"), 0, clipA);

    StretchWipeBeginStrips(gl, width, height, myratio, *vertexBuffer, *indexBuffer);
    // Each sample draws every strip at its own time into the same target. With N samples the
    // target holds their sum; with 0 samples it stays cleared.
    for (int32_t i = 0; i < samples; ++i)
      StretchWipeDrawStrips(gl, timev, StretchWipeSampleTime(progress, blurAmount, i, samples),
                            strips, cells);
    StretchWipeEndStrips(gl);
  };
  return RunShaderPass(sh, StretchWipeMeshPassBase, true, slots, slotIndex, program, flags, draw);
}
