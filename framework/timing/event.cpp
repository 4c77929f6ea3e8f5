/*
 * Only draw events from the effect window reach the plug-in's curve-graph function; draw events
 * from other windows return without drawing anything.
 */
#include "framework/timing/event.h"

#include "framework/host/plugin.h"
#include "sdk/custom_ui.h"

PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output, void* extra) {
  auto* event = static_cast<PF_EventExtra*>(extra);
  if (event->e_type != PF_Event_DRAW) return PF_Err_NONE;
  switch ((*event->contextH)->w_type) {
    case PF_Window_COMP:
    case PF_Window_LAYER:
      event->evt_out_flags = PF_EO_HANDLED_EVENT;
      return PF_Err_NONE;
    case PF_Window_EFFECT:
      // With no drawCurveGraph set, the event is neither drawn nor marked handled.
      if (!ThisPlugin.drawCurveGraph) return PF_Err_NONE;
      return ThisPlugin.drawCurveGraph(in_data, out_data, params, output, extra);
    default:
      return PF_Err_NONE;
  }
}
