/*
 * Global setup and teardown of the OpenGL plug-ins. Setup declares the pixel formats, sets the GPU
 * and realtime flags from the markers and the host version, and starts the background update
 * check. Teardown runs each render worker once with a null job.
 */
#include "framework/host/booooost.h"
#include "framework/host/entry.h"
#include "framework/host/markers.h"
#include "framework/host/process_state.h"
#include "framework/host/suites.h"
#include "framework/host/update_check.h"
#include "sdk/ae_suites.h"

void StartBackgroundUpdateCheck(const InstalledVersion& v) {
  // The thread is detached, so setup returns without waiting; the check writes through
  // &UpdateCheckResult whenever it finishes.
  booooost::thread(booooost::bind(CheckForUpdateInBackground, v.major, v.minor, v.build,
                                  &UpdateCheckResult))
      .detach();
}

// Host 8.1 changes nothing; host 7.x gets the dialog flag and GpuDisabledFlag set to 1; any other
// host gets the dialog flag only.
void ApplyHostVersionRules(const PrAppVersion& host, PF_OutData* out_data) {
  // Host 8.1 shows no dialog command and runs the GPU path; host 7 cannot run it at all.
  if (host.major == 8 && host.minor == 1) return;
  out_data->out_flags |= PF_OutFlag_I_DO_DIALOG;
  if (host.major == 7) GpuDisabledFlag = 1;
}

PF_Err GlobalSetdown(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*) {
  // Each teardown makes its slots' contexts current on its own thread; the two run strictly one
  // after the other and take no lock.
  booooost::thread(ThisPlugin.renderWorkerAe, nullptr, 0).join();
  booooost::thread(ThisPlugin.renderWorkerGpu, nullptr).join();
  return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  out_data->my_version = ThisPlugin.versionWord;

  AcquiredSuite<PF_PixelFormatSuite1> pixelFormats(in_data, kPFPixelFormatSuite,
                                                   kPFPixelFormatSuiteVersion1);
  // A missing suite ends setup here, so the later flags and the update check are skipped.
  if (!pixelFormats) return ReportMissingSuite(in_data, out_data);
  // Cleared first, so only 8-bit and 32-bit float BGRA are declared.
  pixelFormats->ClearSupportedPixelFormats(in_data->effect_ref);
  pixelFormats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_BGRA_4444_8u);
  pixelFormats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_BGRA_4444_32f);

  AcquiredSuite<PF_UtilitySuite4> utility(in_data, kPFUtilitySuite, kPFUtilitySuiteVersion4);
  if (!utility) return ReportMissingSuite(in_data, out_data);
  utility->EffectWantsCheckedOutFramesToMatchRenderPixelFormat(in_data->effect_ref);

  // Set from the markers before the host rules run, so host 7 disables the GPU path even without
  // the marker.
  GpuDisabledFlag = GpuDisabledMarkerPresent();
  RealtimeRenderFlag = RealtimeMarkerPresent();

  out_data->out_flags |= ThisPlugin.outFlags;
  out_data->out_flags2 |= ThisPlugin.outFlags2;

  AcquiredSuite<PrSDKAppInfoSuite> appInfo(in_data, kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion2);
  if (!appInfo) return ReportMissingSuite(in_data, out_data);
  // Zeroed, so a version that GetAppInfo leaves unfilled reads as 0.0 and gets the dialog flag.
  PrAppVersion host{};
  appInfo->GetAppInfo(kAppInfo_Version, &host);
  ApplyHostVersionRules(host, out_data);

  // Reached only after all three suites were found.
  StartBackgroundUpdateCheck(ThisPlugin.version);
  return PF_Err_NONE;
}
