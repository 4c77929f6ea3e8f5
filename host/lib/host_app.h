// What the bundled host tells plug-ins about itself, and the state it keeps per effect instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/lib/plugin_library.h"
#include "sdk/ae_effect.h"
#include "sdk/premiere_types.h"

namespace host {

struct HostSettings {
  uint32_t applId = FourCc("PrMr");  // Premiere Pro; FourCc("FXTC") plays After Effects
  PrAppVersion version{12, 0};       // answered by the App Info suite
  bool basicSuitePresent = true;     // false: PF_InData::pica_basicP is null
  bool utilsPresent = true;          // false: PF_InData::utils is null
  bool layerCallbacksPresent = true; // false: checkout_param and checkin_param are null
};

// Process-wide: there is one host application per process.
HostSettings& Settings();

// Back to a fresh host: default settings, no faults, no call counts.
void ResetHost();

struct UiUpdate {
  int32_t index;
  PF_ParamDef def;
};

// A registration made during parameter setup, with how many parameters existed at that moment.
struct CustomUiRegistration {
  PF_CustomUIInfo info;
  size_t paramCount;
};
struct TransitionInputRegistration {
  int32_t index;
  size_t paramCount;
};

// One effect instance on the timeline, with the host's copy of its parameters.
struct EffectInstance {
  PluginLibrary* plugin = nullptr;
  int32_t instanceId = 1;
  PrTimelineID timelineId = 1;
  int32_t layerWidth = 1920;
  int32_t layerHeight = 1080;

  // Index 0 is the effect's own layer, supplied by the host; the rest were added by the effect.
  std::vector<PF_ParamDef> params;
  // The definitions exactly as the effect added them (params holds the host's working copy,
  // with points placed on the layer).
  std::vector<PF_ParamDef> addedParams;
  int32_t numParams = 0;  // what the effect reported in PF_OutData::num_params

  PF_OutData outData{};                        // of the last command
  std::vector<UiUpdate> uiUpdates;             // PF_UpdateParamUI calls, in order
  std::vector<CustomUiRegistration> customUi;  // register_ui calls
  // RegisterTransitionInputParam calls
  std::vector<TransitionInputRegistration> transitionInputs;
  // AddSupportedPixelFormat calls since the last clear
  std::vector<PrPixelFormat> pixelFormats;
  // EffectWantsCheckedOutFramesToMatchRenderPixelFormat calls
  int wantsMatchingFrames = 0;
  bool paramArrayWritten = false;  // a command wrote its parameter array
};

// Builds the in data of one command for `instance` at the current settings.
PF_InData MakeInData(EffectInstance& instance);

// Sends `cmd` with the instance's parameters as the command's parameter array (a copy: the host
// notes in paramArrayWritten when the effect wrote it). The out data starts zeroed.
PF_Err SendCommand(EffectInstance& instance, PF_Cmd cmd, void* extra = nullptr,
                   PF_LayerDef* output = nullptr);

// Puts the instance on a width x height layer, as the editor does when it applies the effect to a
// layer: every point parameter moves to its default (percent of the layer) in layer pixels.
void PlaceOnLayer(EffectInstance& instance, int32_t width, int32_t height);

// The commands a user's actions cause.
PF_Err SendGlobalSetup(EffectInstance& instance);
// Fills instance.params and places the instance on its layer (PlaceOnLayer).
PF_Err SendParamsSetup(EffectInstance& instance);
PF_Err SendUserChangedParam(EffectInstance& instance, int32_t index);
PF_Err SendUpdateParamsUi(EffectInstance& instance);

// The instance that a plug-in's effect_ref names.
EffectInstance* InstanceOf(PF_ProgPtr effect_ref);

// A parameter a name fits, with the name that fits it alone: "Group/Name" inside a group (its
// innermost), else its name (or button text).
struct ParamMatch {
  int32_t index;
  std::string fullName;
};
// Every parameter whose name (or button text) is `name`, in order; "Group/Name" fits only those
// inside that group.
std::vector<ParamMatch> MatchParams(const EffectInstance& instance, const std::string& name);
// Index of the one parameter `name` fits (MatchParams); -1 when it fits none or several.
int32_t FindParamByName(const EffectInstance& instance, const std::string& name);
// Whether the panel shows the parameter's row now: a plug-in hides a row (PF_PUI_INVISIBLE) as
// it adds it or in a UI update later, which the host's copy takes.
bool ParamShown(const PF_ParamDef& param);

}  // namespace host
