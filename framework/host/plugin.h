// What specialises the framework into one plug-in. Each plug-in library defines `ThisPlugin`
// once, in its effect folder; the framework's handlers read it. Nothing here changes at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "sdk/ae_effect.h"

struct MyThreadInData;
struct MyGPUThreadInData;
struct ParamReader;
struct PrGPUFilterRenderParams;
class PrGPUFilterBase;

// Makes an instance of the OpenGL plug-ins' GPU filter class, OrvaneGPUtransition.
PrGPUFilterBase* CreateOrvaneGPUtransition();

using PF_CmdHandlerWithExtra = PF_Err (*)(PF_InData* in_data, PF_OutData* out_data,
                                          PF_ParamDef* params[], PF_LayerDef* output, void* extra);

// One row of a plug-in's command table. Exactly one of the two handlers is set: the handlers of
// PF_Cmd_USER_CHANGED_PARAM and PF_Cmd_EVENT receive the command's extra record.
struct EffectCommand {
  PF_Cmd command;
  PF_CmdHandler handler;
  PF_CmdHandlerWithExtra handlerWithExtra;
};

// The installed version as the update check compares it.
struct InstalledVersion {
  int32_t major;
  int32_t minor;
  int32_t build;
};

// The effect-API render worker: a thread entry run with a job and slot index 0, or with no job
// to tear the plug-in's effect-API context slot down.
using RenderWorkerAeFunc = int (*)(MyThreadInData* job, int slotIndex);
// The GPU render worker: run with a job, or with no job to tear all GPU context slots down.
using RenderWorkerGpuFunc = void (*)(MyGPUThreadInData* job);

// --- A plug-in's own timing -------------------------------------------------------------------
//
// By default the framework times every frame: the progress is the current time over the total
// time (effect API, RenderFrame) or the clip time over the node's duration (GPU path,
// OrvaneGPUtransition::Render), as TransitionProgress (framework/timing/progress.h) makes it,
// mapped into the Start-End window, and the plug-in's renderWorkerAe or renderWorkerGpu renders
// the frame.
//
// A plug-in that steps or reshapes the progress (Zodovi), or also hands its workers values of
// its own timing (Dezarir), takes over with one timing function per path, which returns the
// frame's progress in [0, 1], before the window, and the frame's worker call (none: the
// plug-in's worker). Both paths' functions make the progress of one frame from the exact times
// (progress.h), so that a frame gets one progress on either path:
//   - effect API: its render command is RenderFrameWithTiming with its RenderTimingFunc
//     (render_job.h);
//   - GPU path: its description names its GpuTimingFunc as gpuTiming.
// A worker call that binds values passes them to RunRenderWorkerAe / RunRenderWorkerGpu as the
// initial parameter block, which the effect's reader then completes.
// The Dissolve plug-in has a render command and a GPU filter of its own and uses none of these.

// The GPU worker as OrvaneGPUtransition::Render runs it for one frame, on a thread of its own
// with the job.
using GpuWorkerCall = std::function<void(MyGPUThreadInData* job)>;

struct GpuFrameTiming {
  float progress;
  GpuWorkerCall worker;
};
// A plug-in's timing of one GPU frame, from the clip time and ticks per frame of `render` and
// `duration`, the node's length in ticks; `transition` tells whether the filter runs as a
// transition (the duration is then the transition's, else the effect's). Its parameters are
// read at the clip time.
using GpuTimingFunc = GpuFrameTiming (*)(const ParamReader& params,
                                         const PrGPUFilterRenderParams& render, int64_t duration,
                                         bool transition);

struct PluginDescription {
  uint32_t versionWord;            // PF_VERSION word reported at global setup
  InstalledVersion version;        // the same version as the update check sees it
  const char* productName;         // product named in the update dialog, e.g. "Veltro 4"
  const char* updatePath;          // path of the version file on the update host
  int32_t outFlags;                // ORed into out_flags at global setup
  int32_t outFlags2;               // ORed into out_flags2 at global setup
  const EffectCommand* commands;   // command table of EffectMain
  size_t commandCount;
  int32_t inputParam;              // index of the "Input" layer (clip B)
  int32_t updateButtonParam;       // index of the "Update Available!" button
  int32_t numParams;               // parameter count reported to the host
  RenderWorkerAeFunc renderWorkerAe;
  RenderWorkerGpuFunc renderWorkerGpu;
  // Draws the plug-in's curve-graph control when the host asks the effect window for it
  // (PF_Cmd_EVENT through HandleEvent); null in plug-ins without one.
  PF_CmdHandlerWithExtra drawCurveGraph = nullptr;
  // Makes the instances of the plug-in's GPU filter for xGPUFilterEntry. A plug-in with a GPU
  // filter class of its own names its factory here; the others get OrvaneGPUtransition.
  PrGPUFilterBase* (*createGpuFilter)() = CreateOrvaneGPUtransition;
  // The plug-in's own timing of OrvaneGPUtransition's frames (above); null for the framework's.
  GpuTimingFunc gpuTiming = nullptr;
};

extern const PluginDescription ThisPlugin;

template <size_t N>
constexpr size_t CountOf(const EffectCommand (&)[N]) {
  return N;
}
