// Our declarations of the effect API's suites that the plug-ins acquire by name and version
// through the host's SPBasicSuite.
#pragma once

#include "ae_effect.h"
#include "premiere_types.h"

extern "C" {

constexpr const char* kPFPixelFormatSuite = "PF Pixel Format Suite";
constexpr int32_t kPFPixelFormatSuiteVersion1 = 1;

struct PF_PixelFormatSuite1 {
  PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
  PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PrPixelFormat format);
  PF_Err (*GetPixelFormat)(PF_EffectWorld* world, PrPixelFormat* format);
};

constexpr const char* kPFUtilitySuite = "PF Utility Suite";
constexpr int32_t kPFUtilitySuiteVersion4 = 4;

struct PF_UtilitySuite4 {
  PF_Err (*GetFilterInstanceID)(PF_ProgPtr effect_ref, int32_t* instance_id);
  PF_Err (*GetContainingTimelineID)(PF_ProgPtr effect_ref, PrTimelineID* timeline_id);
  PF_Err (*EffectWantsCheckedOutFramesToMatchRenderPixelFormat)(PF_ProgPtr effect_ref);
};

constexpr const char* kPFParamUtilsSuite = "PF Param Utils Suite";
constexpr int32_t kPFParamUtilsSuiteVersion3 = 3;

struct PF_ParamUtilsSuite3 {
  // Replaces the host's copy of parameter `index` by `def` (value and UI flags), so that the
  // control shows it. The effect passes a copy: the command's own parameter array is read-only.
  PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, int32_t index, const PF_ParamDef* def);
};

constexpr const char* kPFTransitionSuite = "PF Transition Suite";
constexpr int32_t kPFTransitionSuiteVersion1 = 1;

struct PF_TransitionSuite1 {
  PF_Err (*RegisterTransitionInputParam)(PF_ProgPtr effect_ref, int32_t index);
};

}  // extern "C"
