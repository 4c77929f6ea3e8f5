// Kaleido's two passes: the feathered wipe that combines the clips into one picture, and the
// kaleidoscope that tiles the cell of kaleido_mesh.h over the frame through that picture, once
// per motion-blur sample, adding every sample into one target. The values each sample draws
// with are worked out here too, where the tests can reach them.
#pragma once

#include <cstdint>

#include "effects/kaleido/kaleido_mesh.h"
#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode KaleidoMeshPassBase = 400220;
constexpr RenderErrorCode KaleidoWipePassBase = 400230;

// The Motion popup counted from 0.
enum KaleidoMotionMode : int32_t {
  KaleidoMotionNone = 0,
  KaleidoMotionTopRight = 1,
  KaleidoMotionTopLeft = 2,
  KaleidoMotionBottomRight = 3,
  KaleidoMotionBottomLeft = 4,
};

// The eased window E(t, d): 0 before a window of length d (0 to 1, never quite 0) centred on
// t = 0.5, 1 after it, a cosine ease from 0 to 1 inside it.
double KaleidoEase(double t, double window);

// The time of sample i of n: spread over the shutter [t0, t0 + shutter], clamped to [0, 1].
float KaleidoSampleTime(float t0, float shutter, int32_t i, int32_t sampleCount);

// What one sample at time t draws with.
struct KaleidoSample {
  float rotate;      // the picture's turn (radians), the `rotate` uniform
  float turn;        // the pattern's turn about the frame centre (degrees), glRotatef
  float zoom;        // the pattern's scale about the frame centre, the `zoom` uniform
  float scale;       // the picture's scale about the inner zoom centre, the `scale` uniform
  float drift;       // e2: how far the motion has carried the pattern, 0 to 1
};
KaleidoSample KaleidoSampleAt(float t, float zoomAmount, float innerZoomAmount, float zoomTime,
                              int32_t outerHalfTurns, int32_t innerHalfTurns,
                              float rotationAngle, float rotationTime, float motionTime);

// The pattern's offset in model units (W, H: the picture's width and height) by the motion mode
// after `drift` (e2) of the way: the start offset, then the drift. Any other mode: none.
struct KaleidoOffset {
  float startX, startY;  // the first translation (0, 0 where the mode has none)
  float driftX, driftY;  // the second
};
KaleidoOffset KaleidoMotionOffset(int32_t mode, float drift, double W, double H);

// The wipe direction point `pt2`: at the frame's half-diagonal in direction `angle` (radians),
// clamped onto the frame's border (height units about the centre: [-r, r] x [-1, 1]), mirrored
// where clip A is.
void KaleidoWipePoint(float ratio, float angle, float flipAX, float flipAY, float pt2[2]);

// The wipe (record 7). Clip A before the edge, clip B behind it; the edge runs across the
// direction of `angle` and has swept the frame from all A at wipe 0 to all B at wipe 1, softened
// over `feather` (0 to 1). progress is not read. Build failures: KaleidoWipePassBase + n.
RenderErrorCode KaleidoWipePass(GlContextSlot* slots, int32_t slotIndex,
                                ShaderProgramRecord* program, uint32_t flags, uint32_t clipA,
                                uint32_t clipB, uint32_t target, int32_t width, int32_t height,
                                float pixelAspect, float progress, float flipAX, float flipAY,
                                float flipBX, float flipBY, float wipe, float feather,
                                float angle);

// The kaleidoscope (record 5): the cell of `segments` wedges, uploaded by KaleidoBuildMesh,
// drawn side by side per sample over a grid of 51 x 41 places (those in view) from `source` (the
// mirrored, mipmapped picture), each sample added into `target` once per pixel: the slot's depth
// buffer (MakeSlotDepthBuffer, of the frame's size) marks what the sample has written, and the
// outlines of the cells fill what rounding left between them. Without a depth buffer in the slot
// it draws without that mask. inputFlags and motionBlur are not read; blurAmount is m (0 with
// motion blur off). Build failures: KaleidoMeshPassBase + n.
RenderErrorCode KaleidoMeshPass(GlContextSlot* slots, int32_t slotIndex,
                                ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                uint32_t target, int32_t width, int32_t height, float pixelAspect,
                                uint32_t inputFlags, uint32_t motionBlur, float blurAmount,
                                int32_t segments, float progress, int32_t sampleCount,
                                float zoomAmount, float innerZoomAmount, float centerX,
                                float centerY, float zoomTime, int32_t outerHalfTurns,
                                int32_t innerHalfTurns, float rotationAngle, float rotationTime,
                                int32_t motionMode, float motionTime, uint32_t* vertexBuffer,
                                uint32_t* indexBuffer);
