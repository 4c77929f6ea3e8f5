// Vudurad Iror's strip mesh and mesh pass: a grid of thin strips that covers the view, built
// once per frame, and the pass that draws both clips through it once per motion-blur sample,
// adding every sample into one float target. The streak pass (stretch_wipe_passes.h) draws the
// same mesh with the same strip loop.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/mesh.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode StretchWipeMeshPassBase = 400140;

// The workers' mesh: 256 strips of one cell, laid at angle 0 (horizontal strips stacked from
// the bottom of the view to its top).
constexpr int32_t StretchWipeStrips = 256;
constexpr int32_t StretchWipeCells = 1;

// The builder's fixed store: 1024 vertices and the 1024 indices 0 to 1023. Every strip owns four
// vertex slots per cell, so strips x cells may not exceed 256.
constexpr int32_t StretchWipeMeshCapacity = 1024;

// The vertices of the grid as the builder lays them out: strip i's triangle strip of 2 x NY + 2
// vertices from slot 4 x NY x i, the rest of its slots zero. `angle` in radians. Empty when
// strips x cells is not between 1 and 256.
struct StretchWipeMeshVertices {
  MeshVertex vertices[StretchWipeMeshCapacity];
  int32_t count;  // NX x NY x 4
};
void StretchWipeLayMesh(int32_t width, int32_t height, float pixelAspect, float angle,
                        int32_t strips, int32_t cells, StretchWipeMeshVertices& mesh);

// Lays the grid and uploads it into two new GL buffers (ids to the out-parameters), leaving the
// vertex buffer bound with the client array pointers set for the passes that follow. Needs the
// slot's context current. Builds nothing, and returns 0, for a grid the store cannot hold;
// otherwise returns UploadMesh's result.
int32_t StretchWipeBuildMesh(GlContextSlot* slots, int32_t slotIndex, int32_t width,
                             int32_t height, float pixelAspect, float angle, int32_t strips,
                             int32_t cells, uint32_t* vertexBuffer, uint32_t* indexBuffer);

// --- Sample times (the pass's arithmetic, reachable by tests) -------------------------------

// The shutter span s = m x 0.03 and its start t0 = p (1 + 2s) - s: the span slides from
// [-s, 0] at p = 0 to [1 + s, 1 + 2s] at p = 1.
float StretchWipeShutterSpan(float blurAmount);
float StretchWipeShutterStart(float progress, float blurAmount);

// Sample i of N: t0 + (i + 0.5) s / N, clamped to [0, 1].
float StretchWipeSampleTime(float progress, float blurAmount, int32_t sample, int32_t samples);

// The streak pass's one time, the middle of the span: t0 + 0.5 s, clamped to [0, 1].
float StretchWipeStreakTime(float progress, float blurAmount);

// --- The strip draw that the mesh and streak passes share ------------------------------------

// Perspective of the strip passes (90 degrees, aspect myratio, near 0.15, far 900), smooth
// shading, additive blending of colour and alpha, the target cleared, and the mesh moved to
// depth 16 and scaled by 4, where it fills the view exactly; then both buffers bound and the
// three client arrays enabled.
void StretchWipeBeginStrips(const GlFunctionTable& gl, int32_t width, int32_t height,
                            float myratio, uint32_t vertexBuffer, uint32_t indexBuffer);

// Every strip of the NX x NY grid at time t, each draw preceded by its `timev` upload.
void StretchWipeDrawStrips(const GlFunctionTable& gl, GLint timev, float t, int32_t strips,
                           int32_t cells);

// The client arrays off, both buffers unbound, flush, blending off.
void StretchWipeEndStrips(const GlFunctionTable& gl);

// --- The mesh pass ----------------------------------------------------------------------------

// Record 8 on both paths. Build failures: StretchWipeMeshPassBase + PassBuildError. The buffer
// ids are read from the caller's pair when the pass draws. `angle` is the wipe angle in radians;
// stretchA and stretchB are 0 or 1.
RenderErrorCode StretchWipeMeshPass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags,
                                    uint32_t clipA, uint32_t clipB, uint32_t target,
                                    int32_t width, int32_t height, float pixelAspect,
                                    int32_t samples, float blurAmount, int32_t strips,
                                    int32_t cells, float progress, uint32_t* vertexBuffer,
                                    uint32_t* indexBuffer, float feather, float angle,
                                    float stretchA, float stretchB);
