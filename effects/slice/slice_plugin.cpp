// The Vazud plug-in (AE_Kelda_Slice): its command table and the constants that specialise the
// framework.
#include "effects/slice/slice_params.h"
#include "effects/slice/slice_render.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"
#include "framework/host/render_job.h"

namespace {

// Each host command maps to one handler; the user-changed-parameter command alone fills the third
// slot rather than the second, and every other entry leaves that slot null.
constexpr EffectCommand kSliceCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
    {PF_Cmd_GLOBAL_SETDOWN, GlobalSetdown, nullptr},
    {PF_Cmd_PARAMS_SETUP, SliceParamsSetup, nullptr},
    {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
    {PF_Cmd_RENDER, RenderFrame, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, SliceUserChangedParam},
};

}  // namespace

// Ties the collection's shared constants and the output flags to the command table, whose count
// comes from CountOf so that it stays in step with the table, and to the slice parameters and both
// render workers, AE and GPU.
const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG,
    kSliceCommands,
    CountOf(kSliceCommands),
    SliceInput,
    SliceUpdateButton,
    SliceNumParams,
    SliceRenderWorkerAe,
    SliceRenderWorkerGpu,
};
