/*
 * Reports to the host a suite that it would not hand over.
 */
#include "framework/host/suites.h"

PF_Err ReportMissingSuite(const PF_InData* in_data, PF_OutData* out_data) {
  if (out_data) {
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    // Without the host's sprintf callback the display flag is still set, but no message is
    // written.
    if (in_data && in_data->utils && in_data->utils->ansi.sprintf)
      in_data->utils->ansi.sprintf(out_data->return_msg, "%s", "Not able to acquire AEFX Suite.");
  }
  return A_Err_MISSING_SUITE;
}
