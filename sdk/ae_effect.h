// Our declarations of the host's effect API: the command protocol that EffectMain answers,
// the records that come with each command, parameter definitions, flags and error codes.
// Names and values are the host API's; layouts are this project's own, shared with the bundled
// host.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

using PF_Err = int32_t;
using PF_Fixed = int32_t;  // 16.16 fixed point
using PF_FpLong = double;
using PF_FpShort = float;
using PF_ProgPtr = void*;  // opaque reference of one effect instance, owned by the host
using SPErr = int32_t;

// Four-character codes, stored as the integer whose big-endian bytes spell them.
constexpr uint32_t FourCc(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// --- Errors ---------------------------------------------------------------------------------
enum : PF_Err {
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  A_Err_MISSING_SUITE = 13,
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX = 513,
  PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
  PF_Err_INVALID_CALLBACK = 515,
  PF_Err_BAD_CALLBACK_PARAM = 516,
};

// --- Commands -------------------------------------------------------------------------------
enum PF_Cmd : int32_t {
  PF_Cmd_ABOUT = 0,
  PF_Cmd_GLOBAL_SETUP = 1,
  PF_Cmd_UNUSED_0 = 2,
  PF_Cmd_GLOBAL_SETDOWN = 3,
  PF_Cmd_PARAMS_SETUP = 4,
  PF_Cmd_SEQUENCE_SETUP = 5,
  PF_Cmd_SEQUENCE_RESETUP = 6,
  PF_Cmd_SEQUENCE_FLATTEN = 7,
  PF_Cmd_SEQUENCE_SETDOWN = 8,
  PF_Cmd_DO_DIALOG = 9,
  PF_Cmd_FRAME_SETUP = 10,
  PF_Cmd_RENDER = 11,
  PF_Cmd_FRAME_SETDOWN = 12,
  PF_Cmd_USER_CHANGED_PARAM = 13,
  PF_Cmd_UPDATE_PARAMS_UI = 14,
  PF_Cmd_EVENT = 15,
  PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
  PF_Cmd_COMPLETELY_GENERAL = 17,
  PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
};

// --- Out flags (PF_OutData::out_flags, out_flags2) ------------------------------------------
enum : int32_t {
  PF_OutFlag_NONE = 0,
  PF_OutFlag_NON_PARAM_VARY = 0x4,
  PF_OutFlag_I_DO_DIALOG = 0x20,
  PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
  PF_OutFlag_CUSTOM_UI = 0x8000,
  PF_OutFlag_REFRESH_UI = 0x20000,
  PF_OutFlag_NOP_RENDER = 0x40000,
  PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000,
};
enum : int32_t {
  PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
  PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS = 0x100,
};

// Version word: major << 19 | minor << 15 | patch << 11 | stage << 9 | build.
constexpr uint32_t PF_VERSION(uint32_t major, uint32_t minor, uint32_t patch, uint32_t stage,
                              uint32_t build) {
  return (major << 19) | (minor << 15) | (patch << 11) | (stage << 9) | build;
}
enum : uint32_t {
  PF_Stage_DEVELOP = 0,
  PF_Stage_ALPHA = 1,
  PF_Stage_BETA = 2,
  PF_Stage_RELEASE = 3
};

// --- Pixels and worlds ----------------------------------------------------------------------
struct PF_Pixel {
  uint8_t alpha, red, green, blue;
};

struct PF_RationalScale {
  int32_t num;
  uint32_t den;
};

// A frame in host memory. Rows may run upwards in memory (negative rowbytes).
struct PF_LayerDef {
  void* reserved0;  // the host's own; a substitute frame keeps its memory block here
  void* reserved1;
  int32_t world_flags;
  void* data;
  int32_t rowbytes;
  int32_t width;
  int32_t height;
  void* platform_ref;
  int32_t dephault;  // as a layer parameter: the layer it names by default (PF_LayerDefault_*)
};
using PF_EffectWorld = PF_LayerDef;

// --- Parameters -----------------------------------------------------------------------------
enum PF_ParamType : int32_t {
  PF_Param_LAYER = 0,
  PF_Param_SLIDER = 1,
  PF_Param_FIX_SLIDER = 2,
  PF_Param_ANGLE = 3,
  PF_Param_CHECKBOX = 4,
  PF_Param_COLOR = 5,
  PF_Param_POINT = 6,
  PF_Param_POPUP = 7,
  PF_Param_CUSTOM = 8,
  PF_Param_NO_DATA = 9,
  PF_Param_FLOAT_SLIDER = 10,
  PF_Param_ARBITRARY_DATA = 11,
  PF_Param_PATH = 12,
  PF_Param_GROUP_START = 13,
  PF_Param_GROUP_END = 14,
  PF_Param_BUTTON = 15,
  PF_Param_POINT_3D = 18,
};

enum : int32_t {
  PF_ParamFlag_CANNOT_TIME_VARY = 0x2,
  PF_ParamFlag_START_COLLAPSED = 0x20,
  PF_ParamFlag_SUPERVISE = 0x40,
  PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS = 0x80,
};

enum : int32_t {
  PF_PUI_CONTROL = 0x2,
  PF_PUI_INVISIBLE = 0x200,
};

enum : int32_t { PF_ChangeFlag_NONE = 0, PF_ChangeFlag_CHANGED_VALUE = 1 };

enum : int16_t { PF_ValueDisplayFlag_NONE = 0, PF_ValueDisplayFlag_PERCENT = 1 };

enum : int32_t { PF_LayerDefault_NONE = 0, PF_LayerDefault_MYSELF = -1 };

enum { PF_MAX_EFFECT_PARAM_NAME_LEN = 31 };

struct PF_FloatSliderDef {
  PF_FpLong value;
  PF_FpShort phase;
  PF_FpShort valid_min, valid_max;
  PF_FpShort slider_min, slider_max;
  PF_FpShort dephault;
  int16_t precision;
  int16_t display_flags;
  uint32_t fs_flags;
  PF_FpShort curve_tolerance;
  int32_t exponent_on;  // non-zero: the slider moves exponentially
};

struct PF_AngleDef {
  PF_Fixed value;
  PF_Fixed dephault;
  PF_Fixed valid_min, valid_max;
};

struct PF_CheckBoxDef {
  int32_t value;
  int32_t dephault;
  const char* nameptr;  // text beside the box
};

struct PF_PopupDef {
  int32_t value;  // 1-based
  int16_t num_choices;
  int16_t dephault;
  const char* namesptr;  // items separated by '|'
};

struct PF_PointDef {
  PF_Fixed x_value, y_value;
  int32_t restrict_bounds;
  PF_Fixed x_dephault, y_dephault;  // percent of the layer, 16.16
};

struct PF_ColorDef {
  PF_Pixel value;
  PF_Pixel dephault;
};

struct PF_ButtonDef {
  int32_t value;
  const char* namesptr;  // text on the button
};

struct PF_ArbitraryDef {
  int16_t id;
  void* dephault;
  void* value;
  void* refconPV;
};

struct PF_ParamDef {
  union {
    int32_t id;            // when the effect adds the parameter
    int32_t change_flags;  // when the effect changes it through PF_UpdateParamUI
  } uu;
  int32_t ui_flags;
  int16_t ui_width;
  int16_t ui_height;
  PF_ParamType param_type;
  char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
  int32_t flags;
  union {
    PF_LayerDef ld;
    PF_FloatSliderDef fs_d;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_PopupDef pd;
    PF_PointDef td;
    PF_ColorDef cd;
    PF_ButtonDef button_d;
    PF_ArbitraryDef arb_d;
  } u;
};
using PF_ParamDefPtr = PF_ParamDef*;
using PF_ParamList = PF_ParamDef**;

// Custom UI registration (PF_REGISTER_UI).
enum : int32_t {
  PF_CustomEFlag_NONE = 0,
  PF_CustomEFlag_COMP = 1,
  PF_CustomEFlag_LAYER = 2,
  PF_CustomEFlag_EFFECT = 4,
  PF_CustomEFlag_PREVIEW = 8,
};

struct PF_CustomUIInfo {
  int32_t reserved;
  int32_t events;
  int32_t comp_ui_width, comp_ui_height, comp_ui_alignment;
  int32_t layer_ui_width, layer_ui_height, layer_ui_alignment;
  int32_t preview_ui_width, preview_ui_height, preview_ui_alignment;
};

// Extra record of PF_Cmd_USER_CHANGED_PARAM.
struct PF_UserChangedParamExtra {
  int32_t param_index;
};

struct PF_EventExtra;  // sdk/custom_ui.h

// --- Callbacks of the in data ---------------------------------------------------------------
struct PF_InteractCallbacks {
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, int32_t index, int32_t what_time,
                           int32_t time_step, uint32_t time_scale, PF_ParamDef* param);
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  PF_Err (*add_param)(PF_ProgPtr effect_ref, int32_t index, PF_ParamDef* def);
  PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* info);
};

struct PF_ANSICallbacks {
  int32_t (*sprintf)(char* buffer, const char* format, ...);
  char* (*strcpy)(char* dest, const char* src);
};

struct PF_UtilCallbacks {
  PF_ANSICallbacks ansi;
};

// The host's suite broker. A suite is a record of function pointers, known by name and version.
struct SPBasicSuite {
  SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, int32_t version);
};

enum PF_Field : int32_t { PF_Field_FRAME = 0, PF_Field_UPPER = 1, PF_Field_LOWER = 2 };

// --- Command records ------------------------------------------------------------------------
struct PF_InData {
  PF_InteractCallbacks inter;
  PF_UtilCallbacks* utils;
  PF_ProgPtr effect_ref;
  int32_t version_major, version_minor;  // effect API version the host speaks
  uint32_t appl_id;                      // 'PrMr' in Premiere Pro
  int32_t num_params;
  int32_t what_cpu;
  int32_t current_time;
  int32_t time_step;
  int32_t total_time;
  uint32_t time_scale;
  int32_t width, height;  // the effect's layer
  PF_Field field;
  PF_RationalScale pixel_aspect_ratio;
  SPBasicSuite* pica_basicP;
};

struct PF_OutData {
  uint32_t my_version;
  int32_t num_params;
  int32_t out_flags;
  int32_t out_flags2;
  char return_msg[256];
};

using PF_CmdHandler = PF_Err (*)(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output);

using EffectMainFunc = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                  PF_ParamDef* params[], PF_LayerDef* output, void* extra);

}  // extern "C"
