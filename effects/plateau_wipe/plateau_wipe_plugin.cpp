// The Plateau Wipe plug-in (AE_Kelda_Plateau_Wipe): its command table and the constants that
// specialise the framework.
#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "effects/plateau_wipe/plateau_wipe_render.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"

namespace {

// Maps each host command to its handler. User parameter changes use the third column, the handler
// with extra data; every other command uses the second.
constexpr EffectCommand kPlateauWipeCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
    {PF_Cmd_GLOBAL_SETDOWN, GlobalSetdown, nullptr},
    {PF_Cmd_PARAMS_SETUP, PlateauWipeParamsSetup, nullptr},
    {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
    {PF_Cmd_RENDER, RenderFrame, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, PlateauWipeUserChangedParam},
};

}  // namespace

// The plug-in's description: the collection's identity, its output flags, the command table and
// its length, the indices of Input, the update button and the parameter count, and the workers for
// the effect-API and GPU paths.
const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS,
    kPlateauWipeCommands,
    CountOf(kPlateauWipeCommands),
    PlateauWipeInput,
    PlateauWipeUpdateButton,
    PlateauWipeNumParams,
    PlateauWipeRenderWorkerAe,
    PlateauWipeRenderWorkerGpu,
};
