// The render and setdown entries with which Dezarir replaces the framework's: the strobe's
// progress for the job, and its three values bound to the worker threads.
#include "effects/dezarir/dezarir_render.h"
#include "effects/dezarir/dezarir_strobe.h"
#include "framework/host/booooost.h"

namespace {

AeFrameTiming DezarirTimingAe(const PF_InData* in_data, const ParamReader& params) {
  const DezarirStrobeTiming s = DezarirStrobeAe(in_data, params);
  return {s.progress, [s](MyThreadInData* job, int slotIndex) {
            return DezarirRenderWorkerAe(job, slotIndex, s.dezarirIndex, s.dezarirPhase,
                                         s.applyEffect);
          }};
}

}  // namespace

PF_Err DezarirRenderFrame(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output) {
  return RenderFrameWithTiming(in_data, out_data, params, output, DezarirTimingAe);
}

GpuFrameTiming DezarirTimingGpu(const ParamReader& params, const PrGPUFilterRenderParams& render,
                                int64_t duration, bool transition) {
  const DezarirStrobeTiming s = DezarirStrobeGpu(params, render, duration, transition);
  return {s.progress, [s](MyGPUThreadInData* job) {
            DezarirRenderWorkerGpu(job, s.dezarirIndex, s.dezarirPhase, s.applyEffect);
          }};
}

PF_Err DezarirGlobalSetdown(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*) {
  // Each teardown makes its slots' contexts current on its own thread; the two run strictly one
  // after the other.
  booooost::thread(DezarirRenderWorkerAe, nullptr, 0, 0, 0.0f, 0.0f).join();
  booooost::thread(DezarirRenderWorkerGpu, nullptr, 0, 0.0f, 0.0f).join();
  return PF_Err_NONE;
}
