// The Dezarir plug-in (AE_Kelda_Dezarir): its handlers bound into the dispatch it shares with
// Vudurad Iror, and the constants that specialise the framework. Its render command, GPU timing
// and global setdown are its own: they bind the strobe's values to the worker threads.
#include "effects/common/transition_dispatch.h"
#include "effects/dezarir/dezarir_params.h"
#include "effects/dezarir/dezarir_strobe.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"

namespace {

constexpr TransitionDispatchTable kDezarirCommands = TransitionDispatch({
    DezarirGlobalSetdown,
    DezarirParamsSetup,
    DezarirRenderFrame,
    DezarirUserChangedParam,
});

}  // namespace

const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG,
    kDezarirCommands.data(),
    kDezarirCommands.size(),
    DezarirInput,
    DezarirUpdateButton,
    DezarirNumParams,
    nullptr,  // the workers take the strobe's values: started by Dezarir's own entries
    nullptr,
    nullptr,
    CreateOrvaneGPUtransition,
    DezarirTimingGpu,
};
