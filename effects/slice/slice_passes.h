// Vazud's five passes. The burn, mesh and step passes draw the strips of SliceBuildMesh (whose
// vertex pointers they rely on: the builder runs in the same context before them), one strip at
// a time with the matrix stack carrying the travel; the blend and motion-blur passes draw the
// full-frame quad.
//
//   SliceBurnPass        the strips' burning edges, both clips at their travel positions, over
//                        the given number of time samples combined by per-channel maximum
//   SliceMeshPass        the slices image: both clips' strips, once per motion-blur sample with
//                        sub-pixel jitter, summed
//   SliceStepPass        one texture drawn through the strips at rest, summed over its steps
//   SliceBlendPass       five copies of its source one pixel apart diagonally, by maximum
//   SliceMotionBlurPass  the slices image's mean with the glow layer added as light
//
// Only a build fails, with the pass's base plus a PassBuildError; draws return 0.
#pragma once

#include <cstdint>

#include "effects/slice/slice_mesh.h"
#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode SliceBurnPassBase = 400170;
constexpr RenderErrorCode SliceMeshPassBase = 400180;
constexpr RenderErrorCode SliceBlendPassBase = 400190;
constexpr RenderErrorCode SliceStepPassBase = 400200;
constexpr RenderErrorCode SliceMotionBlurPassBase = 400770;

// The values of the burn pass's uniforms.
struct SliceBurnUniforms {
  float amountOverProgress;  // 0 at both ends of the transition, strongest in the middle
  float lineWidth;
  float preLineWidth;
  float glowColor[4];
  float highlightColor[4];
};
SliceBurnUniforms SliceBurnUniformsFor(float progress, float burnWidth, int32_t burnColor,
                                       float burnWhite);

// `NextBlock` of the step pass: a third of a strip's width across the strips, in texture
// coordinates.
void SliceNextBlock(int32_t width, int32_t height, float pixelAspect, float angle, int32_t slices,
                    float nextBlock[2]);

// The seed of the mesh pass's jitter, the same on every frame.
constexpr int32_t SliceJitterSeed = 0;

// The jitter of one sample of the mesh and step passes in world units: two draws of the
// normal-random generator, weighted by sin(pi x time) so that both ends of the transition stay
// unjittered.
void SliceJitter(int32_t width, int32_t height, float time, double jitter[2]);

// The twins of a strip pass's program, each built into a record of its own by its
// SliceBuild...Program function: UPRIGHT_LANES, and UPRIGHT_LANES with OPEN_STRIP (none for the
// step pass). The pass draws with them where the cuts stand upright (slice_mesh.frag).
struct SliceTwinRecords {
  const ShaderProgramRecord* upright;
  const ShaderProgramRecord* open;
};

// The burn and mesh passes move the strips by the frame's `schedule` (SliceScheduleFor), which
// neither works out again; `angle` is the cuts' angle (SliceCutAngle). A build builds the pass's
// own program.
RenderErrorCode SliceBurnPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SliceTwinRecords& twins, uint32_t textureA, uint32_t textureB,
                              uint32_t target, int32_t width, int32_t height, float pixelAspect,
                              uint32_t inputFlags, int32_t motionBlurOn, float blurAmount,
                              float angle, int32_t slices, const SliceSchedule& schedule,
                              float progress, int32_t sampleCount, int32_t burnColor,
                              float burnWhite, uint32_t* vertexBuffer, uint32_t* indexBuffer,
                              float burnWidth, float endCenter, float burnAmount);

RenderErrorCode SliceMeshPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SliceTwinRecords& twins, uint32_t textureA, uint32_t textureB,
                              uint32_t target, int32_t width, int32_t height, float pixelAspect,
                              uint32_t inputFlags, int32_t motionBlurOn, float blurAmount,
                              float angle, int32_t slices, const SliceSchedule& schedule,
                              float progress, int32_t sampleCount, uint32_t* vertexBuffer,
                              uint32_t* indexBuffer, float endCenter);

RenderErrorCode SliceStepPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SliceTwinRecords& twins, uint32_t source,
                              uint32_t secondTexture, uint32_t target, int32_t width,
                              int32_t height, float pixelAspect, uint32_t inputFlags, float angle,
                              int32_t horizontal, int32_t slices, float progress,
                              int32_t stepCount, uint32_t* vertexBuffer, uint32_t* indexBuffer);

// The twins of the burn, mesh and step passes' programs, built into a new slot. Build failures:
// the pass's base + PassBuildError.
RenderErrorCode SliceBuildUprightBurnProgram(GlContextSlot* slots, int32_t slotIndex,
                                             ShaderProgramRecord* program);
RenderErrorCode SliceBuildOpenBurnProgram(GlContextSlot* slots, int32_t slotIndex,
                                          ShaderProgramRecord* program);
RenderErrorCode SliceBuildUprightMeshProgram(GlContextSlot* slots, int32_t slotIndex,
                                             ShaderProgramRecord* program);
RenderErrorCode SliceBuildOpenMeshProgram(GlContextSlot* slots, int32_t slotIndex,
                                          ShaderProgramRecord* program);
RenderErrorCode SliceBuildUprightStepProgram(GlContextSlot* slots, int32_t slotIndex,
                                             ShaderProgramRecord* program);

RenderErrorCode SliceBlendPass(GlContextSlot* slots, int32_t slotIndex,
                               ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                               uint32_t target, int32_t width, int32_t height, float pixelAspect);

RenderErrorCode SliceMotionBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags,
                                    uint32_t texture0, uint32_t texture1, uint32_t target,
                                    int32_t width, int32_t height, float progress,
                                    float pixelAspect, int32_t sampleCount);
