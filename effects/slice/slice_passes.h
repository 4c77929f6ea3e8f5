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
#include "framework/render/passes.h"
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

// The variants of the strip passes' programs for upright cuts (slice_lanes.glsl), each built into
// a record of its own (slice_render.h): the upright variants, each pass's text with UPRIGHT_LANES
// defined, and the whole variants, the burn and mesh passes' with UPRIGHT_LANES and WHOLE_STRIP.
extern const ShaderVariant SliceUprightBurn;
extern const ShaderVariant SliceWholeBurn;
extern const ShaderVariant SliceUprightMesh;
extern const ShaderVariant SliceWholeMesh;
extern const ShaderVariant SliceUprightStep;

// The records of a strip pass's variants (the step pass has no whole variant). A pass given no
// record of a variant draws its strips with the pass's own program, which keeps the same
// fragments at a higher cost.
struct SliceVariantRecords {
  const ShaderProgramRecord* upright;
  const ShaderProgramRecord* whole;
};

// The parts in which the burn and mesh passes draw a strip where the cuts stand upright, as
// SliceStripShowingFor sorts the strip, each with one program. A hidden strip has no part.
enum class SliceStripPart {
  WholeStrip,   // a Whole strip, with the whole variant
  InsideRows,   // an Along strip's rows inside its own picture, with the whole variant
  OutsideRows,  // the rows above and below those, with the upright variant
  AlongStrip,   // an Along strip not drawn in parts, with the upright variant
  ChosenStrip,  // a Chosen strip, with the pass's own program
};

// An Along strip is drawn in parts where its rows inside its own picture hold at least this many
// fragments. Each part is drawn in a scissor box, which makes the renderer store its fragment
// state anew: that costs about as much as choosing for ten thousand fragments.
constexpr int64_t SliceSplitFragments = 10000;

// A scissor box of window pixels: columns x0 to x1 and rows y0 to y1.
struct SliceScissorBox {
  int32_t x0, y0, x1, y1;
};

// The scissor boxes of `part` of a strip that shows as `showing` in a lane `laneColumns` columns
// wide, in a frame of width by height pixels; their count, 0 to 2. A part drawn whole has the
// whole frame as its box.
int SlicePartBoxes(const SliceStripShowing& showing, int32_t laneColumns, SliceStripPart part,
                   int32_t width, int32_t height, SliceScissorBox boxes[2]);

// The strip passes draw each strip with their own program or, where the cuts stand upright, with
// one of their variants. The burn and mesh passes move the strips by the frame's `schedule`
// (SliceScheduleFor), which neither works out again; `angle` is the cuts' angle (SliceCutAngle).
// A build builds the pass's own program.
RenderErrorCode SliceBurnPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SliceVariantRecords& variants, uint32_t textureA,
                              uint32_t textureB, uint32_t target, int32_t width, int32_t height,
                              float pixelAspect, uint32_t inputFlags, int32_t motionBlurOn,
                              float blurAmount, float angle, int32_t slices,
                              const SliceSchedule& schedule, float progress, int32_t sampleCount,
                              int32_t burnColor, float burnWhite, uint32_t* vertexBuffer,
                              uint32_t* indexBuffer, float burnWidth, float endCenter,
                              float burnAmount);

RenderErrorCode SliceMeshPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SliceVariantRecords& variants, uint32_t textureA,
                              uint32_t textureB, uint32_t target, int32_t width, int32_t height,
                              float pixelAspect, uint32_t inputFlags, int32_t motionBlurOn,
                              float blurAmount, float angle, int32_t slices,
                              const SliceSchedule& schedule, float progress, int32_t sampleCount,
                              uint32_t* vertexBuffer, uint32_t* indexBuffer, float endCenter);

RenderErrorCode SliceStepPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SliceVariantRecords& variants, uint32_t source,
                              uint32_t secondTexture, uint32_t target, int32_t width,
                              int32_t height, float pixelAspect, uint32_t inputFlags, float angle,
                              int32_t horizontal, int32_t slices, float progress,
                              int32_t stepCount, uint32_t* vertexBuffer, uint32_t* indexBuffer);

RenderErrorCode SliceBlendPass(GlContextSlot* slots, int32_t slotIndex,
                               ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                               uint32_t target, int32_t width, int32_t height, float pixelAspect);

RenderErrorCode SliceMotionBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags, uint32_t texture0,
                                    uint32_t texture1, uint32_t target, int32_t width,
                                    int32_t height, float progress, float pixelAspect,
                                    int32_t sampleCount);
