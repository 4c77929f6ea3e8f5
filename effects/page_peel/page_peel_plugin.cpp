// The Voda Vede plug-in (AE_Kelda_Page_Peel): its command table and the constants that specialise
// the framework.
#include "effects/page_peel/page_peel_params.h"
#include "effects/page_peel/page_peel_render.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"
#include "framework/host/render_job.h"

namespace {

// The host commands the plug-in answers. Each entry fills one of two handler slots and leaves the
// other null; only USER_CHANGED_PARAM uses the handler that takes extra arguments.
constexpr EffectCommand kPagePeelCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
    {PF_Cmd_GLOBAL_SETDOWN, GlobalSetdown, nullptr},
    {PF_Cmd_PARAMS_SETUP, PagePeelParamsSetup, nullptr},
    {PF_Cmd_RENDER, RenderFrame, nullptr},
    {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, PagePeelUserChangedParam},
};

}  // namespace

// The framework reads this record: the collection's version and product strings, the output flags,
// the command table and its length, the indices of Input, the update button and the parameter
// count, and the two render workers it dispatches to.
const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS,
    kPagePeelCommands,
    CountOf(kPagePeelCommands),
    PagePeelInput,
    PagePeelUpdateButton,
    PagePeelNumParams,
    PagePeelRenderWorkerAe,
    PagePeelRenderWorkerGpu,
};
