// The Dissolve plug-in (AE_Kelda_Dissolve): its command table, global setup, exports and the
// constants that specialise the framework.
#include "effects/dissolve/dissolve_plugin.h"

#include "effects/dissolve/dissolve_curve_graph.h"
#include "effects/dissolve/dissolve_gpu_filter.h"
#include "effects/dissolve/dissolve_params.h"
#include "effects/dissolve/dissolve_render_frame.h"
#include "framework/host/booooost.h"
#include "framework/host/entry.h"
#include "framework/host/export.h"
#include "framework/host/markers.h"
#include "framework/host/process_state.h"
#include "framework/host/suites.h"
#include "framework/timing/event.h"
#include "sdk/ae_suites.h"

// Asks a machine with both an integrated and an NVIDIA GPU to run the host on the NVIDIA one,
// where the CUDA kernel can run.
KELDA_EXPORT int32_t NvOptimusEnablementCuda;
int32_t NvOptimusEnablementCuda = 1;

namespace {

constexpr EffectCommand kDissolveCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, DissolveGlobalSetup, nullptr},
    {PF_Cmd_PARAMS_SETUP, DissolveParamsSetup, nullptr},
    {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
    {PF_Cmd_RENDER, DissolveRenderFrame, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, DissolveUserChangedParam},
    {PF_Cmd_EVENT, nullptr, HandleEvent},
};

}  // namespace

// Version 3.6, patch 0, release, build 12.
const PluginDescription ThisPlugin = {
    PF_VERSION(3, 6, 0, PF_Stage_RELEASE, 12),
    {3, 6, 12},
    "Veltro 1",
    "/updates/NX1V3.ver",
    PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_CUSTOM_UI | PF_OutFlag_REFRESH_UI |
        PF_OutFlag_SEND_UPDATE_PARAMS_UI,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS,
    kDissolveCommands,
    CountOf(kDissolveCommands),
    DissolveInput,
    DissolveUpdateButton,
    DissolveNumParams,
    nullptr,
    nullptr,
    DissolveDrawCurveGraph,
    CreateDissolveGpuFilter,
};

PF_Err DissolveGlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  out_data->my_version = ThisPlugin.versionWord;

  AcquiredSuite<PF_PixelFormatSuite1> pixelFormats(in_data, kPFPixelFormatSuite,
                                                   kPFPixelFormatSuiteVersion1);
  if (!pixelFormats) return ReportMissingSuite(in_data, out_data);
  // The band renderer works on float frames only: 8-bit frames are never offered.
  pixelFormats->ClearSupportedPixelFormats(in_data->effect_ref);
  pixelFormats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_BGRA_4444_32f);

  AcquiredSuite<PF_UtilitySuite4> utility(in_data, kPFUtilitySuite, kPFUtilitySuiteVersion4);
  if (!utility) return ReportMissingSuite(in_data, out_data);
  utility->EffectWantsCheckedOutFramesToMatchRenderPixelFormat(in_data->effect_ref);

  GpuDisabledFlag = GpuDisabledMarkerPresent();

  out_data->out_flags |= ThisPlugin.outFlags;
  out_data->out_flags2 |= ThisPlugin.outFlags2;

  AcquiredSuite<PrSDKAppInfoSuite> appInfo(in_data, kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion2);
  if (!appInfo) return ReportMissingSuite(in_data, out_data);
  uint32_t application = 0;  // asked for as the host expects, not used
  appInfo->GetAppInfo(kAppInfo_AppFourCC, &application);
  PrAppVersion host{};
  appInfo->GetAppInfo(kAppInfo_Version, &host);
  ApplyHostVersionRules(host, out_data);

  try {
    StartBackgroundUpdateCheck(ThisPlugin.version);
  } catch (const booooost::thread_resource_error&) {
    return PF_Err_OUT_OF_MEMORY;
  }
  return PF_Err_NONE;
}
