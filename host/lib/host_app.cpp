/*
 * Plays the host side of the effect API for one EffectInstance at a time. MakeInData builds each
 * command's in data from the process-wide settings, and the add_param, register_ui and checkout
 * callbacks it hands out find the instance again through effect_ref. SendCommand gives the effect
 * a copy of the host's parameter list and notes whether it was written. SendParamsSetup rebuilds
 * that list from the own layer up and places points on the layer. Each callback first consults
 * CallFails so tests can force its error, and MatchParams resolves user names, group paths
 * included.
 */
#include "host/lib/host_app.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"

namespace host {
namespace {

int32_t HostSprintf(char* buffer, const char* format, ...) {
  // The effects format only into PF_OutData::return_msg.
  va_list args;
  va_start(args, format);
  // Capped at return_msg's size whatever the buffer; the result is the untruncated length
  // vsnprintf reports.
  int n = std::vsnprintf(buffer, sizeof(PF_OutData::return_msg), format, args);
  va_end(args);
  return n;
}

char* HostStrcpy(char* dest, const char* src) {
  // The effects copy only into PF_ParamDef::name.
  std::snprintf(dest, sizeof(PF_ParamDef::name), "%s", src);
  return dest;
}

PF_UtilCallbacks& Utils() {
  // Built once; every in data given utils points at this one object.
  static PF_UtilCallbacks utils{{HostSprintf, HostStrcpy}};
  return utils;
}

PF_Err AddParam(PF_ProgPtr effect_ref, int32_t index, PF_ParamDef* def) {
  int32_t error = 0;
  // The fault check comes first, so the call is counted even with bad arguments.
  if (CallFails("add_param", &error)) return error;
  EffectInstance* instance = InstanceOf(effect_ref);
  if (!instance || !def) return PF_Err_BAD_CALLBACK_PARAM;
  // Only -1, appending at the end, is accepted.
  if (index != -1) return PF_Err_INVALID_INDEX;
  instance->params.push_back(*def);
  return PF_Err_NONE;
}

PF_Err RegisterUi(PF_ProgPtr effect_ref, PF_CustomUIInfo* info) {
  int32_t error = 0;
  if (CallFails("register_ui", &error)) return error;
  EffectInstance* instance = InstanceOf(effect_ref);
  if (!instance || !info) return PF_Err_BAD_CALLBACK_PARAM;
  // The parameter count at registration tells which parameters preceded it.
  instance->customUi.push_back({*info, instance->params.size()});
  return PF_Err_NONE;
}

PF_Err CheckoutParam(PF_ProgPtr effect_ref, int32_t index, int32_t, int32_t, uint32_t,
                     PF_ParamDef* param) {
  int32_t error = 0;
  if (CallFails("checkout_param", &error)) return error;
  EffectInstance* instance = InstanceOf(effect_ref);
  if (!instance || !param) return PF_Err_BAD_CALLBACK_PARAM;
  // Index 0 is the own layer; the copy returned is the host's current one.
  if (index < 0 || index >= int32_t(instance->params.size())) return PF_Err_INVALID_INDEX;
  *param = instance->params[index];
  return PF_Err_NONE;
}

PF_Err CheckinParam(PF_ProgPtr effect_ref, PF_ParamDef* param) {
  int32_t error = 0;
  if (CallFails("checkin_param", &error)) return error;
  return PF_Err_NONE;
}

// The effect's own layer, always present at index 0.
PF_ParamDef OwnLayer() {
  PF_ParamDef layer{};
  layer.param_type = PF_Param_LAYER;
  return layer;
}

}  // namespace

HostSettings& Settings() {
  static HostSettings settings;
  return settings;
}

void ResetHost() {
  Settings() = HostSettings{};
  ClearFaults();
  ClearCallCounts();
  ClearSuiteLog();
}

EffectInstance* InstanceOf(PF_ProgPtr effect_ref) {
  return static_cast<EffectInstance*>(effect_ref);
}

PF_InData MakeInData(EffectInstance& instance) {
  PF_InData in{};
  // Without layer callbacks both stay null.
  if (Settings().layerCallbacksPresent) {
    in.inter.checkout_param = CheckoutParam;
    in.inter.checkin_param = CheckinParam;
  }
  in.inter.add_param = AddParam;
  in.inter.register_ui = RegisterUi;
  in.utils = Settings().utilsPresent ? &Utils() : nullptr;
  in.effect_ref = &instance;
  in.version_major = 13;
  in.version_minor = 9;
  in.appl_id = Settings().applId;
  // Counts the own layer, so an effect with two added parameters sees 3.
  in.num_params = int32_t(instance.params.size());
  in.width = instance.layerWidth;
  in.height = instance.layerHeight;
  in.pixel_aspect_ratio = {1, 1};
  in.time_scale = 1;
  in.pica_basicP = Settings().basicSuitePresent ? BasicSuite() : nullptr;
  return in;
}

PF_Err SendCommand(EffectInstance& instance, PF_Cmd cmd, void* extra, PF_LayerDef* output) {
  // An instance that never had parameter setup still gets its own layer at index 0.
  if (instance.params.empty()) instance.params.push_back(OwnLayer());
  PF_InData in = MakeInData(instance);
  instance.outData = PF_OutData{};
  // The command gets its own copy of the parameters: PF_UpdateParamUI changes the host's copy,
  // and an effect must never write the array it was given.
  std::vector<PF_ParamDef> working = instance.params;
  const std::vector<PF_ParamDef> handedOut = working;
  std::vector<PF_ParamDef*> pointers;
  for (PF_ParamDef& p : working) pointers.push_back(&p);
  PF_Err err =
      instance.plugin->effectMain(cmd, &in, &instance.outData, pointers.data(), output, extra);
  // Compared byte for byte, so any change to any definition marks the array written.
  if (std::memcmp(working.data(), handedOut.data(), working.size() * sizeof(PF_ParamDef)) != 0)
    instance.paramArrayWritten = true;
  // Only parameter setup records the effect's reported count.
  if (cmd == PF_Cmd_PARAMS_SETUP) instance.numParams = instance.outData.num_params;
  return err;
}

PF_Err SendGlobalSetup(EffectInstance& instance) {
  return SendCommand(instance, PF_Cmd_GLOBAL_SETUP);
}

void PlaceOnLayer(EffectInstance& instance, int32_t width, int32_t height) {
  instance.layerWidth = width;
  instance.layerHeight = height;
  for (PF_ParamDef& p : instance.params) {
    if (p.param_type != PF_Param_POINT) continue;
    // 64-bit so the product cannot overflow: a default of 50.0 (3,276,800) on width 1920 gives
    // 62,914,560, which is 960.0 pixels.
    p.u.td.x_value = PF_Fixed(int64_t(p.u.td.x_dephault) * width / 100);
    p.u.td.y_value = PF_Fixed(int64_t(p.u.td.y_dephault) * height / 100);
  }
}

PF_Err SendParamsSetup(EffectInstance& instance) {
  // Reset so a repeated setup does not duplicate parameters or registrations.
  instance.params.assign(1, OwnLayer());
  instance.customUi.clear();
  instance.transitionInputs.clear();
  const PF_Err err = SendCommand(instance, PF_Cmd_PARAMS_SETUP);
  // Copied before PlaceOnLayer moves the points.
  instance.addedParams = instance.params;
  PlaceOnLayer(instance, instance.layerWidth, instance.layerHeight);
  return err;
}

PF_Err SendUserChangedParam(EffectInstance& instance, int32_t index) {
  PF_UserChangedParamExtra extra{index};
  return SendCommand(instance, PF_Cmd_USER_CHANGED_PARAM, &extra);
}

PF_Err SendUpdateParamsUi(EffectInstance& instance) {
  return SendCommand(instance, PF_Cmd_UPDATE_PARAMS_UI);
}

namespace {

// The text a user sees for a parameter: its name, or for a button the text on it.
std::string Label(const PF_ParamDef& p) {
  // Only a button with an empty name takes its text from namesptr.
  if (p.param_type == PF_Param_BUTTON && p.name[0] == 0 && p.u.button_d.namesptr)
    return p.u.button_d.namesptr;
  return p.name;
}

}  // namespace

std::vector<ParamMatch> MatchParams(const EffectInstance& instance, const std::string& name) {
  std::string group, leaf = name;
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) {
    group = name.substr(0, slash);
    leaf = name.substr(slash + 1);
  }
  std::vector<ParamMatch> matches;
  std::vector<std::string> groups;  // open groups around the current row
  // Starts at 1 to skip the own layer.
  for (size_t i = 1; i < instance.params.size(); ++i) {
    const PF_ParamDef& p = instance.params[i];
    if (p.param_type == PF_Param_GROUP_END) {
      if (!groups.empty()) groups.pop_back();
      continue;
    }
    bool inGroup = group.empty();
    // Any open group counts, not just the innermost: "Outer/Size" matches Size inside Inner inside
    // Outer, reported as "Inner/Size".
    for (const std::string& g : groups) inGroup = inGroup || g == group;
    if (inGroup && Label(p) == leaf)
      matches.push_back({int32_t(i), groups.empty() ? leaf : groups.back() + "/" + leaf});
    // A group's start row is pushed after matching, so it is matched only within its enclosing
    // groups.
    if (p.param_type == PF_Param_GROUP_START) groups.push_back(p.name);
  }
  return matches;
}

int32_t FindParamByName(const EffectInstance& instance, const std::string& name) {
  const std::vector<ParamMatch> matches = MatchParams(instance, name);
  // An ambiguous name and an absent one both give -1.
  return matches.size() == 1 ? matches[0].index : -1;
}

bool ParamShown(const PF_ParamDef& param) { return !(param.ui_flags & PF_PUI_INVISIBLE); }

}  // namespace host
