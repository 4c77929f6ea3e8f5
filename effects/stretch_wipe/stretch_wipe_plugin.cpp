// The Vudurad Iror plug-in (AE_Kelda_Stretch_Wipe): its handlers bound into the dispatch it
// shares with Dezarir, and the constants that specialise the framework.
#include "effects/common/transition_dispatch.h"
#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "effects/stretch_wipe/stretch_wipe_render.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"
#include "framework/host/render_job.h"

namespace {

constexpr TransitionDispatchTable kStretchWipeCommands = TransitionDispatch({
    GlobalSetdown,
    StretchWipeParamsSetup,
    RenderFrame,
    StretchWipeUserChangedParam,
});

}  // namespace

const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG,
    kStretchWipeCommands.data(),
    kStretchWipeCommands.size(),
    StretchWipeInput,
    StretchWipeUpdateButton,
    StretchWipeNumParams,
    StretchWipeRenderWorkerAe,
    StretchWipeRenderWorkerGpu,
};
