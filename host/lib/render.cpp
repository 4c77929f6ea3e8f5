/*
 * Prepares and sends one render call to the plug-in's EffectMain: the time of a frame within a
 * transition, the pixel format picked from those the plug-in registered, and the layers placed in
 * the parameter list. RenderEffectFrame finds the Input layer with InputLayerIndex and writes clip
 * B into the instance's parameters. It registers the output's pixel format with
 * SetWorldPixelFormat only around the call, then puts the parameters back as they were.
 */
#include "host/lib/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/lib/suites.h"

namespace host {

RenderTime TimeAtProgress(double progress, int32_t total) {
  RenderTime t;
  t.total = total;
  // Rounds to the nearest unit: progress 0.5 of 1000 gives current 500, and 0.0004 gives 0.
  t.current = int32_t(std::lround(progress * total));
  return t;
}

bool ChooseRenderFormat(const EffectInstance& instance, bool gpuPath, bool float32,
                        PrPixelFormat* format, std::string* error) {
  const std::vector<PrPixelFormat>& taken = instance.pixelFormats;
  auto takes = [&](PrPixelFormat f) {
    return std::find(taken.begin(), taken.end(), f) != taken.end();
  };
  const bool floats = takes(PrPixelFormat_BGRA_4444_32f), bytes = takes(PrPixelFormat_BGRA_4444_8u);
  // Float is chosen when the GPU path or float32 asks for it, or when the plug-in registered no
  // 8-bit format; a plug-in that takes only float gets float with neither flag.
  if (floats && (gpuPath || float32 || !bytes)) {
    *format = PrPixelFormat_BGRA_4444_32f;
    return true;
  }
  // 8-bit is chosen only when nothing asks for float, so a plug-in that takes only 8-bit falls
  // through to the error under gpuPath or float32.
  if (bytes && !gpuPath && !float32) {
    *format = PrPixelFormat_BGRA_4444_8u;
    return true;
  }
  std::string offered;
  for (PrPixelFormat f : taken) offered += (offered.empty() ? "" : ", ") + PixelFormatName(f);
  *error = std::string("the plug-in takes ") + (offered.empty() ? "no pixel format" : offered) +
           (gpuPath ? ", and the GPU path has only float frames"
                    : float32 ? ", not the 32-bit float frames asked for"
                              : ", none of which this host renders");
  return false;
}

int32_t InputLayerIndex(const EffectInstance& instance) {
  // Walks down from the last parameter and stops before index 0, the instance's own layer, so the
  // highest-indexed layer parameter is the one taken.
  for (size_t i = instance.params.size(); i-- > 1;)
    if (instance.params[i].param_type == PF_Param_LAYER) return int32_t(i);
  return -1;
}

PF_Err RenderEffectFrame(EffectInstance& instance, const World* clipA, const World* clipB,
                         World* output, const RenderTime& time, bool answerFormat) {
  const int32_t inputIndex = InputLayerIndex(instance);
  // The layers as this render's parameters show them; the host's own copies stay as they were.
  std::vector<PF_ParamDef> working = instance.params;
  // A plug-in with no parameters still gets slot 0 to carry clip A.
  if (working.empty()) working.push_back(PF_ParamDef{});
  working[0].param_type = PF_Param_LAYER;
  working[0].u.ld = clipA ? clipA->def : PF_LayerDef{};
  // instance.params is restored from this copy once the call returns.
  const std::vector<PF_ParamDef> saved = instance.params;
  if (inputIndex > 0) instance.params[inputIndex].u.ld = clipB ? clipB->def : PF_LayerDef{};

  PF_InData in = MakeInData(instance);
  in.current_time = time.current;
  in.time_step = time.step;
  in.total_time = time.total;
  in.time_scale = time.scale;
  in.field = time.field;
  in.pixel_aspect_ratio = time.pixelAspect;
  in.width = output->def.width;
  in.height = output->def.height;

  std::vector<PF_ParamDef*> pointers;
  for (PF_ParamDef& p : working) pointers.push_back(&p);
  // Cleared so that only what this render's call writes is read back afterwards.
  instance.outData = PF_OutData{};
  // The format is registered under the output's layer for this call only; GetPixelFormat fails for
  // that layer before and after, and throughout when answerFormat is false.
  if (answerFormat) SetWorldPixelFormat(&output->def, output->format);
  const PF_Err err = instance.plugin->effectMain(PF_Cmd_RENDER, &in, &instance.outData,
                                                 pointers.data(), &output->def, nullptr);
  ForgetWorldPixelFormat(&output->def);
  instance.params = saved;
  return err;
}

}  // namespace host
