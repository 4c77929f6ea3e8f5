// The Split plug-in (AE_Kelda_Split): its command table and the constants that specialise the
// framework.
#include "effects/split/split_curve.h"
#include "effects/split/split_params.h"
#include "effects/split/split_render.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"
#include "framework/host/render_job.h"
#include "framework/timing/event.h"

namespace {

// PF_Cmd_UPDATE_PARAMS_UI has no row, although the out flags ask the host for it: Split changes
// no control's look after setup but the update button's, which the user-changed handler reveals.
constexpr EffectCommand kSplitCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
    {PF_Cmd_GLOBAL_SETDOWN, GlobalSetdown, nullptr},
    {PF_Cmd_PARAMS_SETUP, SplitParamsSetup, nullptr},
    {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
    {PF_Cmd_RENDER, RenderFrame, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, SplitUserChangedParam},
    {PF_Cmd_EVENT, nullptr, HandleEvent},
};

}  // namespace

const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_CUSTOM_UI | PF_OutFlag_SEND_UPDATE_PARAMS_UI,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS,
    kSplitCommands,
    CountOf(kSplitCommands),
    SplitInput,
    SplitUpdateButton,
    SplitNumParams,
    SplitRenderWorkerAe,
    SplitRenderWorkerGpu,
    SplitDrawCurveGraph,
};
