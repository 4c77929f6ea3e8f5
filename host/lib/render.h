// Rendering a frame of the effect-API path as the editor asks for it: the instance's own layer
// (clip A) and its "Input" layer (clip B) as host worlds, the time within the transition, and the
// output world.
#pragma once

#include <cstdint>
#include <string>

#include "host/lib/host_app.h"
#include "host/lib/world.h"

namespace host {

struct RenderTime {
  int32_t current = 0;  // within the transition, in time_scale units
  int32_t step = 1;
  int32_t total = 100;
  uint32_t scale = 1;
  PF_Field field = PF_Field_FRAME;
  PF_RationalScale pixelAspect{1, 1};
};

// The time of the frame at `progress` (0 to 1) of a transition `total` units long.
RenderTime TimeAtProgress(double progress, int32_t total = 1000);

// Sends PF_Cmd_RENDER for `output`. A null clip leaves that layer empty (no pixels). The host
// answers the output's pixel format (output->format) when the plug-in asks for it; answerFormat
// false makes that query fail.
PF_Err RenderEffectFrame(EffectInstance& instance, const World* clipA, const World* clipB,
                         World* output, const RenderTime& time, bool answerFormat = true);

// The pixel format of the worlds a render hands to `instance`, from the formats the plug-in
// registered at global setup (instance.pixelFormats), as the editor asks only for those. On the
// effect-API path: 32-bit float BGRA when `float32`, else 8-bit BGRA, or float for a plug-in
// that takes only float. The GPU path's device frames are float (16 or 32 bits per channel), so
// it needs a plug-in that takes float frames, and its worlds in host memory are 32-bit float.
// false with a message when the plug-in registered nothing the path can give.
bool ChooseRenderFormat(const EffectInstance& instance, bool gpuPath, bool float32,
                        PrPixelFormat* format, std::string* error);

// Index of the instance's "Input" layer; -1 before parameter setup.
int32_t InputLayerIndex(const EffectInstance& instance);

}  // namespace host
