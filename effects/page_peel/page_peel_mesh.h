// Voda Vede's page: a flat grid of full-width bands that covers the frame, and the pass that
// draws it once per motion-blur sample, curled by its vertex shader. The front run draws the
// page's front side over the incoming picture with depth testing; the back run draws only the
// part of the page that has turned over. Every sample adds to the target; the passes that read
// the targets divide by the sample count.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode PagePeelMeshPassBase = 400270;

// The page's vertex array has room for 320 cells (four vertex slots per cell).
constexpr int32_t PagePeelMeshVertexCapacity = 1280;

// `renderFace`: which side of the page a run of the mesh pass draws.
enum PagePeelFace : int32_t { PagePeelFrontRun = 0, PagePeelBackRun = 1 };

// Builds the rows x columns grid that covers the frame rotated by `angle` (radians) at depth -16,
// uploads it into two new GL buffers whose ids go to the out-parameters, and leaves the vertex
// buffer bound with its pointers set for the pass that follows. rows x columns may not exceed
// 320. Returns UploadMesh's result.
int32_t PagePeelBuildMesh(GlContextSlot* slots, int32_t slotIndex, int32_t width, int32_t height,
                          float pixelAspect, float angle, int32_t rows, int32_t columns,
                          uint32_t* vertexBuffer, uint32_t* indexBuffer);

// The span of page times one frame's samples cover: its width k and its start t0.
struct PagePeelSampleWindow {
  float k;
  float t0;
};
PagePeelSampleWindow PagePeelWindowOf(float progress, float blurAmount);

// What sample i of sampleCount sets: `timev`, clamped to [0, 1], and `V_angle`.
struct PagePeelSample {
  float timev;
  float vAngle;
};
PagePeelSample PagePeelSampleAt(const PagePeelSampleWindow& window, int32_t i,
                                int32_t sampleCount, float angle, float animationAngle);

// The mesh pass (record 8 on both paths). Build failures: PagePeelMeshPassBase + PassBuildError.
RenderErrorCode PagePeelMeshPass(GlContextSlot* slots, int32_t slotIndex,
                                 ShaderProgramRecord* program, uint32_t flags,
                                 uint32_t frontTexture, uint32_t underlayTexture,
                                 uint32_t depthTexture, uint32_t target, int32_t width,
                                 int32_t height, float pixelAspect, int32_t sampleCount,
                                 float blurAmount, int32_t rows, int32_t columns, float progress,
                                 uint32_t* vertexBuffer, uint32_t* indexBuffer, float angle,
                                 float animationAngle, float radius, float colorize,
                                 float lighting, float backRed, float backGreen, float backBlue,
                                 float desaturate, int32_t renderFace);
