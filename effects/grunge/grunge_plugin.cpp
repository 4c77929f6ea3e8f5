// The Zodovi plug-in (AE_Kelda_Grunge): its command table and the constants that specialise the
// framework.
#include "effects/grunge/grunge_params.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"

namespace {

constexpr EffectCommand kGrungeCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
    {PF_Cmd_PARAMS_SETUP, GrungeParamsSetup, nullptr},
    {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, GrungeUserChangedParam},
};

}  // namespace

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
    nullptr,
    nullptr,
};
