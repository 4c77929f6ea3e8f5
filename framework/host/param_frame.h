// The parameter list every transition declares: its rows added to the host, the common frame
// around an effect's own rows (timing group, "Input" layer, update button), the host's
// PF_UpdateParamUI for the length of one command, and the common user-changed-param steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/host/param_rows.h"
#include "framework/host/plugin.h"
#include "sdk/ae_effect.h"
#include "sdk/ae_suites.h"

// A cleared PF_ParamDef filled from `row` with the given id. The name is copied with the host's
// string-copy callback.
PF_ParamDef MakeParamDef(const PF_InData* in_data, const ParamRow& row, int32_t id);

// Appends one row with PF_ADD_PARAM (index −1). A curve-graph row also registers the custom UI
// for effect-window events; the result of that registration is not examined.
PF_Err AddParamRow(PF_InData* in_data, const ParamRow& row, int32_t id);

// In Premiere Pro, registers `inputIndex` as the transition's second input. A missing
// "PF Transition Suite" sets the display-error message and flag and is otherwise absorbed.
void RegisterTransitionInput(PF_InData* in_data, PF_OutData* out_data, int32_t inputIndex);

// The "Update Available!" button: visible once the background check has found a newer version.
ParamRow UpdateButtonRow();

// Parameter setup of an OpenGL transition: the "Transition Timing" group with Start and End
// (indices 1 to 4), the effect's own rows from index 5 (ids equal indices), `reservedSlots`
// reserved slots, the transition-input registration, "Input" and the update button; then
// num_params. The first failing PF_ADD_PARAM ends it with that error.
PF_Err SetupParamFrame(PF_InData* in_data, PF_OutData* out_data, const ParamRow* ownRows,
                       size_t ownRowCount, int32_t reservedSlots = 0);

template <size_t N>
PF_Err SetupParamFrame(PF_InData* in_data, PF_OutData* out_data, const ParamRow (&ownRows)[N],
                       int32_t reservedSlots = 0) {
  return SetupParamFrame(in_data, out_data, ownRows, N, reservedSlots);
}

// PF_UpdateParamUI of "PF Param Utils Suite" for the length of one command. The suite is acquired
// on the first update and released at the end of the command. Once an update has failed no
// further update is made; Result() is the last update's result, PF_Err_BAD_CALLBACK_PARAM when
// the suite could not be acquired, or PF_Err_NONE when no update was asked for.
class ParamUiUpdates {
 public:
  explicit ParamUiUpdates(const PF_InData* in_data) : in_data_(in_data) {}
  ~ParamUiUpdates();
  ParamUiUpdates(const ParamUiUpdates&) = delete;
  ParamUiUpdates& operator=(const ParamUiUpdates&) = delete;

  // Passes `def` for parameter `index` to the host, unless an earlier update failed.
  void Update(int32_t index, const PF_ParamDef& def);
  bool Failed() const { return result_ != PF_Err_NONE; }
  PF_Err Result() const { return result_; }

 private:
  const PF_InData* in_data_;
  const PF_ParamUtilsSuite3* suite_ = nullptr;
  PF_Err result_ = PF_Err_NONE;
};

// A copy of parameter `index` of the command's array, marked as a changed value, for
// PF_UpdateParamUI. The command's array itself is never written.
PF_ParamDef ChangedCopy(PF_ParamDef* params[], int32_t index);

// Keeps Start ≤ End after a change of one of them: End is pushed up to Start, or Start pulled
// down to End.
void OrderStartEnd(int32_t changedIndex, PF_ParamDef* params[], ParamUiUpdates& ui);

// Shows the update button once a newer version is known, unless an update of this command failed.
void RevealUpdateButton(PF_ParamDef* params[], int32_t buttonIndex, ParamUiUpdates& ui);

// The common PF_Cmd_USER_CHANGED_PARAM handler of the OpenGL transitions: the Start/End order,
// the update button's press (the interactive update check) and its reveal. It reaches the host's
// suites at their first use.
PF_Err CommonUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                              PF_LayerDef* output, void* extra);

// The same handler for the plug-ins that bind their suites when the command starts: without the
// host's basic suite every change fails with PF_Err_BAD_CALLBACK_PARAM, whether or not it needs
// a suite.
PF_Err BoundUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, void* extra);
