// The Zizo plug-in (AE_Kelda_Warp): its command table and the constants that specialise the
// framework.
#include "effects/warp/warp_params.h"
#include "effects/warp/warp_render.h"
#include "framework/host/collection.h"
#include "framework/host/entry.h"
#include "framework/host/render_job.h"
#include "framework/timing/curve_graph.h"
#include "framework/timing/event.h"

namespace {

// Each entry pairs a host command with a handler in one of two slots. USER_CHANGED_PARAM and EVENT
// use the second slot, where WarpUserChangedParam takes the extra pointer; all the others use the
// first.
constexpr EffectCommand kWarpCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
    {PF_Cmd_GLOBAL_SETDOWN, GlobalSetdown, nullptr},
    {PF_Cmd_PARAMS_SETUP, WarpParamsSetup, nullptr},
    {PF_Cmd_RENDER, RenderFrame, nullptr},
    {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, WarpUserChangedParam},
    {PF_Cmd_UPDATE_PARAMS_UI, WarpUpdateParamsUi, nullptr},
    {PF_Cmd_EVENT, nullptr, HandleEvent},
};

// The rows the Curve Graph control draws from.
constexpr SelectedCurveRows kWarpCurveRows = {
    WarpType,
    WarpBounces, WarpInitialVelocity, WarpElasticity,
    WarpFrequency, WarpAmplitude, WarpDecay, WarpPreventUndershoot,
    WarpEaseIn, WarpEaseOut,
    WarpDissolveTime, WarpDissolveCenter,
    WarpParamRow,
};

}  // namespace

// The out-flags ask for a custom UI and for UPDATE_PARAMS_UI calls, which the table answers with
// WarpUpdateParamsUi. DrawCurveGraph is instantiated with kWarpCurveRows, so the graph reads the
// timing and dissolve rows listed there.
const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_CUSTOM_UI | PF_OutFlag_SEND_UPDATE_PARAMS_UI,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG,
    kWarpCommands,
    CountOf(kWarpCommands),
    WarpInput,
    WarpUpdateButton,
    WarpNumParams,
    RenderWorkerAe,
    RenderWorkerGpu,
    DrawCurveGraph<kWarpCurveRows>,
};
