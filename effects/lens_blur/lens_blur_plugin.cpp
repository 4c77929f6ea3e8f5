// The Lens Blur plug-in (AE_Kelda_Lens_Blur): its handlers bound into the wipe transitions'
// dispatch, and the constants that specialise the framework.
#include "effects/common/transition_dispatch.h"
#include "effects/lens_blur/lens_blur_params.h"
#include "effects/lens_blur/lens_blur_render.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"
#include "framework/host/render_job.h"

namespace {

constexpr TransitionDispatchTable kLensBlurCommands = TransitionDispatch({
    GlobalSetdown,
    LensBlurParamsSetup,
    RenderFrame,
    LensBlurUserChangedParam,
});

}  // namespace

const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS,
    kLensBlurCommands.data(),
    kLensBlurCommands.size(),
    LensBlurInput,
    LensBlurUpdateButton,
    LensBlurNumParams,
    LensBlurRenderWorkerAe,
    LensBlurRenderWorkerGpu,
};
