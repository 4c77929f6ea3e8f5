/*
 * Renders one effect-API frame. It checks the output's pixel format and then checks out the Input
 * layer. Clip A or clip B is replaced by a cleared frame of the output's size when missing. After
 * reading the parameters, it turns the frame's time into an eased completion and runs the band
 * renderer the Type parameter chooses. Blank frames it made are freed and the layer is checked in
 * on every path past the format check.
 */
#include "effects/dissolve/dissolve_render_frame.h"

#include <cstring>

#include "effects/dissolve/dissolve_params.h"
#include "effects/dissolve/dissolve_render.h"
#include "effects/dissolve/dissolve_timing.h"
#include "framework/host/render_job.h"
#include "framework/host/suites.h"
#include "sdk/ae_suites.h"

namespace {

// An empty checkout, such as the zeroed ParamDef left when no callback exists, counts as missing.
bool WorldIsMissing(const PF_LayerDef& world) {
  return world.height == 0 || world.width == 0 || world.rowbytes == 0 || !world.data;
}

// The band renderer reads a blank frame's pixels like any clip's, and the memory manager hands
// out memory as it finds it: the frame is cleared to transparent black.
bool MakeBlankClip(PF_InData* in_data, int32_t width, int32_t height, PF_LayerDef* world) {
  if (!AllocateSubstitute(in_data, width, height, world)) return false;
  // The byte count is multiplied in size_t, so a large frame does not overflow int.
  std::memset(world->data, 0, size_t(world->rowbytes) * size_t(height));
  return true;
}

}  // namespace

PF_Err DissolveRenderFrame(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output) {
  AcquiredSuite<PF_PixelFormatSuite1> pixelFormats(in_data, kPFPixelFormatSuite,
                                                   kPFPixelFormatSuiteVersion1);
  // This return comes before any checkout, so nothing needs checking in.
  if (!pixelFormats) return ReportMissingSuite(in_data, out_data);
  PrPixelFormat format = 0;
  pixelFormats->GetPixelFormat(output, &format);
  if (format != PrPixelFormat_BGRA_4444_32f) return PF_Err_NONE;

  PF_ParamDef input;
  // Zeroing makes the layer read as missing when no checkout happens, and gives checkin a defined
  // value.
  std::memset(&input, 0, sizeof input);
  // A host without the callback is taken as one whose checkout gave an empty layer.
  if (in_data->inter.checkout_param)
    in_data->inter.checkout_param(in_data->effect_ref, DissolveInput, in_data->current_time,
                                  in_data->time_step, in_data->time_scale, &input);

  const float progress = DissolveProgress(in_data->current_time, in_data->total_time);
  const int32_t width = output->width, height = output->height;
  const DissolveRect rect = {0, 0, width, height};
  PF_LayerDef clipA = params[DissolveLayer]->u.ld;
  PF_LayerDef clipB = input.u.ld;
  const bool missingB = WorldIsMissing(clipB);
  const bool missingA = WorldIsMissing(clipA);

  PF_Err err = PF_Err_NONE;
  PF_LayerDef blankA, blankB;
  std::memset(&blankA, 0, sizeof blankA);
  std::memset(&blankB, 0, sizeof blankB);
  // B is made first; if that fails, A is not attempted and err stops the render.
  if (missingB && !MakeBlankClip(in_data, width, height, &blankB)) err = PF_Err_OUT_OF_MEMORY;
  if (missingA && !err && !MakeBlankClip(in_data, width, height, &blankA))
    err = PF_Err_OUT_OF_MEMORY;
  // A layer whose blank frame failed is still replaced, but err then skips rendering.
  if (missingB) clipB = blankB;
  if (missingA) clipA = blankA;

  if (!err) {
    DissolveParams p{};
    DissolveReadParams(EffectApiReader(params), p);
    const float q = DissolveEasedCompletion(progress, p.start, p.end, p.easeIn, p.easeOut);
    // Any Type other than Cross renders as Film.
    const bool rendered = p.type == kDissolveTypeCross
                              ? DissolveRunCross(clipA, clipB, *output, rect, q)
                              : DissolveRunFilm(clipA, clipB, *output, rect, q);
    // The small-frame cap runs only on a fully rendered output.
    if (rendered)
      DissolveCapSmallFrame(*output);
    else
      err = PF_Err_OUT_OF_MEMORY;
  }

  // Only the frames this call made are freed.
  if (missingB) FreeSubstituteFrame(in_data, &blankB);
  if (missingA) FreeSubstituteFrame(in_data, &blankA);
  if (in_data->inter.checkin_param) in_data->inter.checkin_param(in_data->effect_ref, &input);
  return err;
}
