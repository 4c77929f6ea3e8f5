// Vudurad Iror's streak and exposure passes. The streak pass draws the resolved wipe once more
// through the strip mesh, at the middle of the motion-blur span, keeping only the band the
// front is passing through: the source of the streaks that three directional blurs then draw
// out along the wipe. The exposure pass, the last of the chain, adds the blurred streaks to the
// resolved wipe as light, weighted by Exposure.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode StretchWipeStreakPassBase = 400150;
constexpr RenderErrorCode StretchWipeExposurePassBase = 400160;

// The `exposure` uniform per unit of exposure amount (Exposure / 100): 0 to 40.
constexpr float StretchWipeExposureScale = 40.0f;

// Record 9 on both paths. Build failures: StretchWipeStreakPassBase + PassBuildError. Draws one
// sample at StretchWipeStreakTime with the mesh that StretchWipeBuildMesh set up.
RenderErrorCode StretchWipeStreakPass(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t source, uint32_t target, int32_t width,
                                      int32_t height, float pixelAspect, float blurAmount,
                                      int32_t strips, int32_t cells, float progress,
                                      uint32_t* vertexBuffer, uint32_t* indexBuffer,
                                      float feather, float angle);

// Record 10 on both paths. Build failures: StretchWipeExposurePassBase + PassBuildError.
// `progress` and `pixelAspect` are not read; `exposureAmount` is Exposure / 100.
RenderErrorCode StretchWipeExposurePass(GlContextSlot* slots, int32_t slotIndex,
                                        ShaderProgramRecord* program, uint32_t flags,
                                        uint32_t sharp, uint32_t streaks, uint32_t target,
                                        int32_t width, int32_t height, float progress,
                                        float pixelAspect, float exposureAmount);
