// The editor's side of the GPU filter API: starting a plug-in's GPU filter, applying an effect
// instance as a transition on the timeline with a filter instance on one device, and rendering
// frames in device memory through it.
#pragma once

#include <cstdint>
#include <string>

#include "host/lib/gpu_devices.h"
#include "host/lib/host_app.h"
#include "host/lib/world.h"
#include "sdk/gpu_filter.h"

namespace host {

// The filter a plug-in registered through xGPUFilterEntry.
struct GpuFilter {
  PrGPUFilter callbacks{};
  PrGPUFilterInfo info{};
};

// Calls the plug-in's xGPUFilterEntry at startup for filter `index`; its result.
// suiteError_Fail when the library has no such entry.
prSuiteError StartGpuFilter(const PluginLibrary& plugin, int32_t index, GpuFilter* filter);
// xGPUFilterEntry at shutdown.
prSuiteError StopGpuFilter(const PluginLibrary& plugin);

// An effect instance applied as a transition, with its GPU filter instance on one device.
struct GpuTransition {
  EffectInstance* effect = nullptr;
  GpuFilter filter;
  PrGPUFilterInstance instance{};
  bool created = false;  // the create-instance callback accepted the device
};

// Puts `effect` on the timeline as a transition node of `duration` ticks between two clips
// (each input: the clip node's flags, or -1 for an input the timeline lacks) and answers its
// node's GetParam from the effect's parameters. Returns the node id.
int32_t AddGpuTransitionNode(EffectInstance& effect, PrTime duration, int32_t inputA = 0,
                             int32_t inputB = 0);
// Forgets every node of AddGpuTransitionNode (GetParam answers none of them any more).
void ClearGpuTransitionNodes();

// Starts the effect's GPU filter and creates its instance for `node` on `deviceIndex`. Returns
// the create-instance callback's result (or the entry's, when it failed).
prSuiteError CreateGpuInstance(GpuTransition* transition, EffectInstance& effect, int32_t node,
                               uint32_t deviceIndex);
// The dispose-instance callback, when an instance was created.
void DisposeGpuInstance(GpuTransition* transition);

// The render callback at `clipTime` with the frames given (null: absent); *out receives the new
// frame, which the caller disposes of.
prSuiteError RenderGpuFrame(GpuTransition& transition, PrTime clipTime, const PPixHand* frames,
                            size_t frameCount, PPixHand* out, PrTime ticksPerFrame = 1);

// The render command's GPU path: float BGRA worlds through frames of one device.
struct GpuRenderSession {
  GpuTransition transition;
  int32_t device = -1;
  PrPixelFormat format = PrPixelFormat_GPU_BGRA_4444_32f;
  PrTime duration = 1000;  // of the transition node, in ticks; set before the session opens
  // The pixel aspect ratio of the frames handed to the filter (the output takes it from them).
  uint32_t aspectNumerator = 1;
  uint32_t aspectDenominator = 1;
  // Their field order: with fields, the GPU filter API keeps the frames' pixel aspect.
  prFieldType fieldOrder = prFieldsNone;
};
// A device of `framework` with the effect as a transition on it; 16-bit float frames unless
// `float32`. false with a message when the device or the filter instance cannot be had.
bool OpenGpuRenderSession(EffectInstance& effect, PrGPUDeviceFramework framework, bool float32,
                          GpuRenderSession* session, std::string* error);
// Renders clip A and clip B (float worlds of the output's size) at `clipTime` with
// `ticksPerFrame` into `output`, a float world. A null clip is handed to the filter as no frame
// (at least one must be given). Returns the render callback's result, or suiteError_Fail when the
// host could not make or fill the device frames or read the result back. Where the host can say
// more of a failure than the result, `explained` (when not null) receives it: which of its own
// steps failed, that the device refused the plug-in a frame, with the device's reason where it
// gave one, or that the driver library the environment names cannot be loaded
// (UnloadableDriver).
prSuiteError RenderGpuWorldsAt(GpuRenderSession& session, const World* clipA, const World* clipB,
                               World* output, PrTime clipTime, PrTime ticksPerFrame,
                               std::string* explained = nullptr);
// The same at `progress` of the session's duration, one tick per frame.
prSuiteError RenderGpuWorlds(GpuRenderSession& session, const World* clipA, const World* clipB,
                             World* output, double progress);
void CloseGpuRenderSession(GpuRenderSession* session);

}  // namespace host
