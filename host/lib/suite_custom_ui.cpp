// Custom-UI events: the context the host hands with PF_Cmd_EVENT, the custom UI suite that turns
// it into a drawing reference, and the AE App suite's panel colour.
#include "host/lib/drawing.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"

namespace host {
namespace {

// What the effect sees through PF_ContextH comes first; the host keeps the surface behind it.
struct HostContext {
  PF_Context context;
  DRAWBOT_DrawRef surface;
};

// The event being sent on this thread; the suites answer for it.
thread_local const CustomUiEvent* currentEvent = nullptr;
thread_local HostContext* currentContext = nullptr;

PF_Err GetDrawingReference(PF_ContextH context, DRAWBOT_DrawRef* reference) {
  HOST_CALL("PF_GetDrawingReference");
  if (!context || !currentContext || *context != &currentContext->context || !reference)
    return PF_Err_BAD_CALLBACK_PARAM;
  *reference = currentContext->surface;
  return PF_Err_NONE;
}

PF_Err AppGetBgColor(PF_App_Color* colour) {
  HOST_CALL("PF_AppGetBgColor");
  if (!colour) return PF_Err_BAD_CALLBACK_PARAM;
  *colour = currentEvent ? currentEvent->panel : kDefaultPanelColour;
  return PF_Err_NONE;
}

}  // namespace

int32_t FindCustomControl(const EffectInstance& instance) {
  for (size_t i = 1; i < instance.params.size(); ++i)
    if (instance.params[i].ui_flags & PF_PUI_CONTROL) return int32_t(i);
  return -1;
}

CustomUiResult SendCustomUiEvent(EffectInstance& instance, const CustomUiEvent& event) {
  CustomUiResult result;
  HostContext context{{FourCc("cntx"), event.window}, OpenDrawingSurface(&result.drawing)};
  PF_Context* contextPointer = &context.context;
  PF_EventExtra extra{};
  extra.contextH = &contextPointer;
  extra.e_type = event.type;
  extra.effect_win.index = event.paramIndex >= 0 ? event.paramIndex : FindCustomControl(instance);
  extra.effect_win.area = event.area;
  extra.evt_out_flags = event.outFlags;

  currentEvent = &event;
  currentContext = &context;
  result.err = SendCommand(instance, PF_Cmd_EVENT, &extra);
  currentEvent = nullptr;
  currentContext = nullptr;

  CloseDrawingSurface(context.surface);
  result.outFlags = extra.evt_out_flags;
  return result;
}

void RegisterCustomUiSuite() {
  static const PF_EffectCustomUISuite1 suite{GetDrawingReference};
  RegisterSuite(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, &suite);
}

void RegisterAppSuite() {
  static const PFAppSuite6 suite{AppGetBgColor};
  RegisterSuite(kPFAppSuite, kPFAppSuiteVersion6, &suite);
}

}  // namespace host
