// The effect API's own suites: pixel formats, utility, parameter UI and the transition suite.
#include <map>
#include <mutex>

#include "host/lib/host_app.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"
#include "sdk/ae_suites.h"

namespace host {
namespace {

// Guards worldFormats, which GetPixelFormat reads while renders set and forget entries.
std::mutex worldFormatsLock;
// The pixel format of each world a render hands out, keyed by its layer's address; an entry lasts
// only from SetWorldPixelFormat to ForgetWorldPixelFormat.
std::map<const PF_LayerDef*, PrPixelFormat> worldFormats;

// Lets a plug-in start its list of formats over; ChooseRenderFormat reads the list that remains.
PF_Err ClearSupportedPixelFormats(PF_ProgPtr effect_ref) {
  HOST_CALL("ClearSupportedPixelFormats");
  InstanceOf(effect_ref)->pixelFormats.clear();
  return PF_Err_NONE;
}

PF_Err AddSupportedPixelFormat(PF_ProgPtr effect_ref, PrPixelFormat format) {
  HOST_CALL("AddSupportedPixelFormat");
  // Formats are kept in the order added, duplicates included.
  InstanceOf(effect_ref)->pixelFormats.push_back(format);
  return PF_Err_NONE;
}

PF_Err GetPixelFormat(PF_EffectWorld* world, PrPixelFormat* format) {
  HOST_CALL("GetPixelFormat");
  std::lock_guard<std::mutex> hold(worldFormatsLock);
  auto it = worldFormats.find(world);
  if (it == worldFormats.end()) return PF_Err_BAD_CALLBACK_PARAM;  // the format stays unset
  *format = it->second;
  return PF_Err_NONE;
}

PF_Err GetFilterInstanceID(PF_ProgPtr effect_ref, int32_t* id) {
  HOST_CALL("GetFilterInstanceID");
  *id = InstanceOf(effect_ref)->instanceId;
  return PF_Err_NONE;
}

PF_Err GetContainingTimelineID(PF_ProgPtr effect_ref, PrTimelineID* id) {
  HOST_CALL("GetContainingTimelineID");
  *id = InstanceOf(effect_ref)->timelineId;
  return PF_Err_NONE;
}

PF_Err EffectWantsCheckedOutFramesToMatchRenderPixelFormat(PF_ProgPtr effect_ref) {
  HOST_CALL("EffectWantsCheckedOutFramesToMatchRenderPixelFormat");
  // Counts the calls rather than setting a flag, so repeated requests show.
  ++InstanceOf(effect_ref)->wantsMatchingFrames;
  return PF_Err_NONE;
}

PF_Err UpdateParamUI(PF_ProgPtr effect_ref, int32_t index, const PF_ParamDef* def) {
  HOST_CALL("PF_UpdateParamUI");
  EffectInstance* instance = InstanceOf(effect_ref);
  // Index 0, the instance's own layer, and any index past the last parameter are refused.
  if (!def || index < 1 || index >= int32_t(instance->params.size())) return PF_Err_INVALID_INDEX;
  // Every accepted update is recorded as the plug-in sent it, before the host takes from it what
  // it keeps.
  instance->uiUpdates.push_back({index, *def});
  // The host takes the UI flags, and the value when the change flags say it changed; the id
  // stays the one the effect registered.
  PF_ParamDef& stored = instance->params[index];
  stored.ui_flags = def->ui_flags;
  if (def->uu.change_flags & PF_ChangeFlag_CHANGED_VALUE) stored.u = def->u;
  return PF_Err_NONE;
}

PF_Err RegisterTransitionInputParam(PF_ProgPtr effect_ref, int32_t index) {
  HOST_CALL("RegisterTransitionInputParam");
  EffectInstance* instance = InstanceOf(effect_ref);
  // Stores the index with the number of parameters at that moment: called after three parameters
  // exist, it records {index, 3}.
  instance->transitionInputs.push_back({index, instance->params.size()});
  return PF_Err_NONE;
}

prSuiteError GetAppInfo(PrAppInfoSelector selector, void* info) {
  HOST_CALL("GetAppInfo");
  // Only the application's four-character code and version are answered; any other selector leaves
  // info as it was and fails.
  switch (selector) {
    case kAppInfo_AppFourCC:
      *static_cast<uint32_t*>(info) = Settings().applId;
      return suiteError_NoError;
    case kAppInfo_Version:
      *static_cast<PrAppVersion*>(info) = Settings().version;
      return suiteError_NoError;
  }
  return suiteError_InvalidParms;
}

}  // namespace

// Called by RenderEffectFrame just before PF_Cmd_RENDER; setting the same layer again replaces its
// earlier format.
void SetWorldPixelFormat(const PF_LayerDef* world, PrPixelFormat format) {
  std::lock_guard<std::mutex> hold(worldFormatsLock);
  worldFormats[world] = format;
}

// Erasing a layer that has no entry does nothing.
void ForgetWorldPixelFormat(const PF_LayerDef* world) {
  std::lock_guard<std::mutex> hold(worldFormatsLock);
  worldFormats.erase(world);
}

// The suite tables are static, so the registered pointers stay valid for the whole process.
void RegisterPixelFormatSuite() {
  static const PF_PixelFormatSuite1 suite{ClearSupportedPixelFormats, AddSupportedPixelFormat,
                                          GetPixelFormat};
  RegisterSuite(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &suite);
}

void RegisterUtilitySuite() {
  static const PF_UtilitySuite4 suite{GetFilterInstanceID, GetContainingTimelineID,
                                      EffectWantsCheckedOutFramesToMatchRenderPixelFormat};
  RegisterSuite(kPFUtilitySuite, kPFUtilitySuiteVersion4, &suite);
}

void RegisterParamUtilsSuite() {
  static const PF_ParamUtilsSuite3 suite{UpdateParamUI};
  RegisterSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, &suite);
}

void RegisterTransitionSuite() {
  static const PF_TransitionSuite1 suite{RegisterTransitionInputParam};
  RegisterSuite(kPFTransitionSuite, kPFTransitionSuiteVersion1, &suite);
}

void RegisterAppInfoSuite() {
  static const PrSDKAppInfoSuite suite{GetAppInfo};
  RegisterSuite(kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion2, &suite);
}

}  // namespace host
