// Dezarir's strobe timing and the render entries it replaces: the transition alternates between
// the two clips in steps of Strobe frames, each pair of steps being one dezarir. From a frame's
// time and three parameters the entries work out which step the frame belongs to, which clip it
// shows, which dezarir it is part of and whether the counted dezarirs are over, hand those to the
// worker threads, and let the progress stand still within a step (so that a step draws one set
// of random values). Every value is recomputed per frame: frames render in any order.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/plugin.h"
#include "framework/host/render_job.h"
#include "sdk/ae_effect.h"

struct DezarirStrobeTiming {
  float progress;        // at the start of the frame's step, in [0, 1], before Start-End
  int32_t dezarirIndex;  // 0 for the first dezarir; one dezarir is two steps
  float dezarirPhase;    // 1.0: the step shows clip B (the Input layer); 0.0: clip A
  float applyEffect;     // 1.0 while the step's transform and colour treatment apply
};

// The step of the frame at `time`, with `frameLength` time units per frame, in a transition of
// `duration` units and steps of `strobeLength` frames (Strobe rounded); the effect still
// applies. The progress is the start of the step, clamped to [0, 1] and made from the exact
// times (SteppedTransitionProgress), so that a frame steps alike on either path's clock; the clip
// and the dezarir follow the frame position rounded. Both roundings are half away from zero, in
// double precision (RoundHalfAwayFromZero). A frame length that is not positive gives no frames
// to step: the frame is then timed as outside a transition (time / duration, clip A, effect
// applied).
DezarirStrobeTiming DezarirStrobeStep(int64_t time, int64_t frameLength, int64_t duration,
                                      double strobeLength);

// The counted dezarirs are over: clip B is shown with no effect until the transition ends.
void DezarirEndDezarirs(DezarirStrobeTiming& strobe);

// The strobe of the frame at `time` (DezarirStrobeStep) with Strobe, Dezarir Count and, only
// once the count is reached, Limit Dezarirs, read in that order; the count is compared in
// double.
DezarirStrobeTiming DezarirStrobeAt(const ParamReader& params, int64_t time, int64_t frameLength,
                                    int64_t duration);

// The strobe of an effect-API frame, from in_data's times.
DezarirStrobeTiming DezarirStrobeAe(const PF_InData* in_data, const ParamReader& params);

// The strobe of a GPU frame, from the clip time and ticks per frame over `duration`. Outside a
// transition there is no strobe and nothing is read: clip time / duration, clip A, effect
// applied.
DezarirStrobeTiming DezarirStrobeGpu(const ParamReader& params,
                                     const PrGPUFilterRenderParams& render, int64_t duration,
                                     bool transition);

// --- The entries (dezarir_entries.cpp, compiled into the plug-in) ----------------------------

// PF_Cmd_RENDER: the framework's render command with the strobe's progress, running
// DezarirRenderWorkerAe with the strobe's three values.
PF_Err DezarirRenderFrame(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output);

// The GPU filter's timing of a frame (ThisPlugin.gpuTiming): the strobe's progress and
// DezarirRenderWorkerGpu with its three values.
GpuFrameTiming DezarirTimingGpu(const ParamReader& params, const PrGPUFilterRenderParams& render,
                                int64_t duration, bool transition);

// PF_Cmd_GLOBAL_SETDOWN: both workers run once without a job, each on its own thread and joined,
// and tear their context slots down. Takes no lock.
PF_Err DezarirGlobalSetdown(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                            PF_LayerDef* output);
