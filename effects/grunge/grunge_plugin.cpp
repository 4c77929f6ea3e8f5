// The Zodovi plug-in (AE_Kelda_Grunge): its command table and the constants that specialise the
// framework.
#include "effects/grunge/grunge_params.h"
#include "effects/grunge/grunge_render.h"
#include "effects/grunge/grunge_stepping.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"
#include "framework/host/render_job.h"

// PF_Cmd_RENDER of Zodovi: the framework's render command with the stepped progress.
PF_Err GrungeRenderFrame(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                         PF_LayerDef* output) {
  // The timing argument makes the render stepped: GrungeTimingAe turns the host's time into the
  // Strobe-stepped progress before Zodovi's worker draws the frame.
  return RenderFrameWithTiming(in_data, out_data, params, output, GrungeTimingAe);
}

namespace {

// Each entry pairs a host command with its handler; the user-changed-param handler sits in the
// third field, the only one that is not in the second.
constexpr EffectCommand kGrungeCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
    {PF_Cmd_GLOBAL_SETDOWN, GlobalSetdown, nullptr},
    {PF_Cmd_PARAMS_SETUP, GrungeParamsSetup, nullptr},
    {PF_Cmd_RENDER, GrungeRenderFrame, nullptr},
    {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, GrungeUserChangedParam},
};

}  // namespace

// The command count comes from CountOf, so it follows the table when entries change; the
// effect-API worker, the GPU worker and GrungeTimingGpu are supplied here alongside the parameter
// indices.
const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS,
    kGrungeCommands,
    CountOf(kGrungeCommands),
    GrungeInput,
    GrungeUpdateButton,
    GrungeNumParams,
    GrungeRenderWorkerAe,
    GrungeRenderWorkerGpu,
    nullptr,
    CreateOrvaneGPUtransition,
    GrungeTimingGpu,
};
