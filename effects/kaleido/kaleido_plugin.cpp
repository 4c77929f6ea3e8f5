// The Kaleido plug-in (AE_Kelda_Kaleido): its command table and the constants that specialise the
// framework.
#include "effects/kaleido/kaleido_params.h"
#include "effects/kaleido/kaleido_render.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"

namespace {

// The command set of the wipe transitions' dispatch. PF_Cmd_UPDATE_PARAMS_UI and PF_Cmd_EVENT
// have no row: Kaleido changes no control's look but the update button's, and draws no custom UI.
constexpr EffectCommand kKaleidoCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
    {PF_Cmd_GLOBAL_SETDOWN, GlobalSetdown, nullptr},
    {PF_Cmd_PARAMS_SETUP, KaleidoParamsSetup, nullptr},
    {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
    {PF_Cmd_RENDER, RenderFrame, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, KaleidoUserChangedParam},
};

}  // namespace

const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS,
    kKaleidoCommands,
    CountOf(kKaleidoCommands),
    KaleidoInput,
    KaleidoUpdateButton,
    KaleidoNumParams,
    KaleidoRenderWorkerAe,
    KaleidoRenderWorkerGpu,
};
