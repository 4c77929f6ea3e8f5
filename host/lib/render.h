// Rendering a frame of the effect-API path as the editor asks for it: the instance's own layer
// (clip A) and its "Input" layer (clip B) as host worlds, the time within the transition, and the
// output world.
#pragma once

#include <cstdint>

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

// Index of the instance's "Input" layer; -1 before parameter setup.
int32_t InputLayerIndex(const EffectInstance& instance);

}  // namespace host
