// Our declarations of the effect API's custom-UI events (PF_Cmd_EVENT), the suite that gives a
// custom control its drawing reference, and the AE App suite's panel colour.
#pragma once

#include <cstdint>

#include "ae_effect.h"
#include "drawbot.h"

extern "C" {

enum PF_EventType : int32_t {
  PF_Event_NEW_CONTEXT = 0,
  PF_Event_ACTIVATE = 1,
  PF_Event_DO_CLICK = 2,
  PF_Event_DRAG = 3,
  PF_Event_DRAW = 4,
  PF_Event_DEACTIVATE = 5,
  PF_Event_CLOSE_CONTEXT = 6,
  PF_Event_IDLE = 7,
};

// The window an event's context belongs to.
enum PF_WindowType : int32_t {
  PF_Window_COMP = 0,
  PF_Window_LAYER = 1,
  PF_Window_EFFECT = 2,
};

// The part of an effect-window row an event concerns.
enum PF_EffectArea : int32_t {
  PF_EA_NONE = 0,
  PF_EA_TITLE = 1,
  PF_EA_CONTROL = 2,
};

// PF_EventExtra::evt_out_flags
enum : int32_t {
  PF_EO_NONE = 0,
  PF_EO_HANDLED_EVENT = 1,
};

// A window's drawing context, owned by the host. Effects read only the window type.
struct PF_Context {
  uint32_t magic;
  PF_WindowType w_type;
};
using PF_ContextH = PF_Context**;

struct PF_EffectWindowInfo {
  int32_t index;  // the parameter whose row the event concerns
  PF_EffectArea area;
};

// The extra record of PF_Cmd_EVENT.
struct PF_EventExtra {
  PF_ContextH contextH;
  PF_EventType e_type;
  PF_EffectWindowInfo effect_win;
  int32_t evt_out_flags;  // written by the effect
};

constexpr const char* kPFEffectCustomUISuite = "PF Effect Custom UI Suite";
constexpr int32_t kPFEffectCustomUISuiteVersion1 = 1;

struct PF_EffectCustomUISuite1 {
  PF_Err (*PF_GetDrawingReference)(PF_ContextH context, DRAWBOT_DrawRef* reference);
};

constexpr const char* kPFAppSuite = "PF AE App Suite";
constexpr int32_t kPFAppSuiteVersion6 = 6;

// Full scale is 65535.
struct PF_App_Color {
  uint16_t red, green, blue;
};

struct PFAppSuite6 {
  // The colour of the panels behind the controls.
  PF_Err (*PF_AppGetBgColor)(PF_App_Color* colour);
};

}  // extern "C"
