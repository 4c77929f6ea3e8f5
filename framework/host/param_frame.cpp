/*
 * Builds an effect's parameter rows and handles user changes to them. SetupParamFrame adds the
 * shared timing rows, the plug-in's own rows, the reserved slots, the Input layer and the update
 * button, in that order, numbered consecutively from TimingGroupParam; under Premiere Pro it also
 * registers the Input row as the transition input. MakeParamDef turns one ParamRow into a
 * PF_ParamDef, and AddParamRow also registers custom UI for curve graphs. On a user change,
 * CommonUserChangedParam keeps Start at or below End, opens the update dialog for the update
 * button and reveals that button, all through a ParamUiUpdates that acquires the param utils suite
 * on first use.
 */
#include "framework/host/param_frame.h"

#include <cstdio>

#include "framework/host/plugin.h"
#include "framework/host/process_state.h"
#include "framework/host/suites.h"
#include "framework/host/update_check.h"

namespace {

// The value in_data->appl_id holds when the host is Premiere Pro.
constexpr uint32_t kPremierePro = FourCc("PrMr");
constexpr float kCurveTolerance = 0.05f;
constexpr int16_t kCurveGraphWidth = 250;
constexpr int16_t kCurveGraphHeight = 150;

// 16.16 fixed point, truncated: 1.5 gives 98304.
PF_Fixed ToFixed(double v) { return PF_Fixed(v * 65536.0); }

// When the host's strcpy callback is absent, snprintf bounds the name to the effect name limit
// plus its terminator.
void CopyName(const PF_InData* in_data, char* dest, const char* name) {
  if (in_data && in_data->utils && in_data->utils->ansi.strcpy)
    in_data->utils->ansi.strcpy(dest, name);
  else
    std::snprintf(dest, PF_MAX_EFFECT_PARAM_NAME_LEN + 1, "%s", name);
}

}  // namespace

PF_ParamDef MakeParamDef(const PF_InData* in_data, const ParamRow& row, int32_t id) {
  PF_ParamDef def{};
  // The caller's index becomes the row's persistent ID.
  def.uu.id = id;
  def.flags = row.flags;
  def.ui_flags = row.uiFlags;
  const bool premiere = in_data && in_data->appl_id == kPremierePro;
  switch (row.kind) {
    case ParamKind::GroupStart:
      def.param_type = PF_Param_GROUP_START;
      break;
    case ParamKind::GroupEnd:
      def.param_type = PF_Param_GROUP_END;
      break;
    case ParamKind::FloatSlider: {
      def.param_type = PF_Param_FLOAT_SLIDER;
      PF_FloatSliderDef& fs = def.u.fs_d;
      fs.value = row.value;
      // The default is narrowed to the short float type, while value keeps full precision.
      fs.dephault = PF_FpShort(row.value);
      fs.valid_min = row.rangeMin;
      fs.valid_max = row.rangeMax;
      fs.slider_min = row.sliderMin;
      fs.slider_max = row.sliderMax;
      fs.precision = row.precision;
      fs.display_flags = row.display;
      fs.curve_tolerance = kCurveTolerance;
      break;
    }
    case ParamKind::Popup:
      def.param_type = PF_Param_POPUP;
      def.u.pd.value = int32_t(row.value);
      // The popup's default is narrowed to 16 bits.
      def.u.pd.dephault = int16_t(row.value);
      def.u.pd.num_choices = row.choices;
      def.u.pd.namesptr = row.items;
      break;
    case ParamKind::Checkbox:
      def.param_type = PF_Param_CHECKBOX;
      def.u.bd.value = def.u.bd.dephault = int32_t(row.value);
      // An empty side text; the row's label is its name.
      def.u.bd.nameptr = "";
      break;
    case ParamKind::Point:
      def.param_type = PF_Param_POINT;
      def.u.td.x_value = def.u.td.x_dephault = ToFixed(row.x);
      def.u.td.y_value = def.u.td.y_dephault = ToFixed(row.y);
      def.u.td.restrict_bounds = row.restrictBounds;
      break;
    case ParamKind::Angle:
      def.param_type = PF_Param_ANGLE;
      def.u.ad.value = def.u.ad.dephault = ToFixed(row.value);
      break;
    case ParamKind::Button:
      def.param_type = PF_Param_BUTTON;
      def.u.button_d.namesptr = row.label;
      return def;  // a button's name stays empty: its label is the text on it
    case ParamKind::Color:
      def.param_type = PF_Param_COLOR;
      def.u.cd.value = def.u.cd.dephault = row.color;
      break;
    case ParamKind::Layer:
      def.param_type = PF_Param_LAYER;
      def.u.ld.dephault = PF_LayerDefault_NONE;
      break;
    case ParamKind::CurveGraph:
      // Premiere Pro draws arbitrary-data rows as custom controls and never keyframes them;
      // other hosts get a colour row that carries the control.
      def.ui_width = kCurveGraphWidth;
      def.ui_height = kCurveGraphHeight;
      // These branches replace the row's own flags.
      if (premiere) {
        def.param_type = PF_Param_ARBITRARY_DATA;
        def.flags = PF_ParamFlag_CANNOT_TIME_VARY;
        // The arbitrary-data ID is the row's ID narrowed to 16 bits.
        def.u.arb_d.id = int16_t(id);
      } else {
        def.param_type = PF_Param_COLOR;
        def.flags = PF_ParamFlag_SUPERVISE;
        def.u.cd.value = def.u.cd.dephault = PF_Pixel{255, 0, 0, 0};
      }
      break;
  }
  CopyName(in_data, def.name, row.label);
  return def;
}

PF_Err AddParamRow(PF_InData* in_data, const ParamRow& row, int32_t id) {
  PF_ParamDef def = MakeParamDef(in_data, row, id);
  // Index -1 appends, so rows take the order in which they are added.
  PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
  // Custom UI is registered for effect-panel events, only after a curve-graph row was added.
  if (err == PF_Err_NONE && row.kind == ParamKind::CurveGraph) {
    PF_CustomUIInfo ui{};
    ui.events = PF_CustomEFlag_EFFECT;
    in_data->inter.register_ui(in_data->effect_ref, &ui);
  }
  return err;
}

void RegisterTransitionInput(PF_InData* in_data, PF_OutData* out_data, int32_t inputIndex) {
  // Other hosts register no transition input.
  if (in_data->appl_id != kPremierePro) return;
  AcquiredSuite<PF_TransitionSuite1> transitions(in_data, kPFTransitionSuite,
                                                 kPFTransitionSuiteVersion1);
  if (!transitions) {
    ReportMissingSuite(in_data, out_data);  // shown to the user; setup goes on without it
    return;
  }
  // The index the Input layer will get; it is registered before the layer row is added.
  transitions->RegisterTransitionInputParam(in_data->effect_ref, inputIndex);
}

ParamRow UpdateButtonRow() {
  // Hidden unless an update is available, and supervised so that clicks reach the change handler.
  return Button("Update Available!", PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY,
                UpdateIsAvailable() ? 0 : PF_PUI_INVISIBLE);
}

PF_Err SetupParamFrame(PF_InData* in_data, PF_OutData* out_data, const ParamRow* ownRows,
                       size_t ownRowCount, int32_t reservedSlots) {
  // Each row's index also serves as its ID.
  int32_t index = TimingGroupParam;
  for (const ParamRow& row : kTimingRows)
    if (PF_Err err = AddParamRow(in_data, row, index++)) return err;
  for (size_t i = 0; i < ownRowCount; ++i)
    if (PF_Err err = AddParamRow(in_data, ownRows[i], index++)) return err;
  for (int32_t i = 0; i < reservedSlots; ++i)
    if (PF_Err err = AddParamRow(in_data, ReservedSlot(), index++)) return err;

  const int32_t inputIndex = index;
  RegisterTransitionInput(in_data, out_data, inputIndex);
  if (PF_Err err = AddParamRow(in_data, Layer("Input"), index++)) return err;
  if (PF_Err err = AddParamRow(in_data, UpdateButtonRow(), index++)) return err;
  // The next free index, one past the update button.
  out_data->num_params = index;
  return PF_Err_NONE;
}

ParamUiUpdates::~ParamUiUpdates() {
  // Releases only when Update acquired the suite.
  if (suite_) in_data_->pica_basicP->ReleaseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
}

void ParamUiUpdates::Update(int32_t index, const PF_ParamDef& def) {
  // Once Failed() reports true, later updates are skipped.
  if (Failed()) return;
  if (!suite_) {
    SPBasicSuite* basic = in_data_ ? in_data_->pica_basicP : nullptr;
    const void* suite = nullptr;
    if (!basic ||
        basic->AcquireSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, &suite) != 0 ||
        !suite) {
      // A missing suite becomes the result that CommonUserChangedParam returns.
      result_ = PF_Err_BAD_CALLBACK_PARAM;
      return;
    }
    suite_ = static_cast<const PF_ParamUtilsSuite3*>(suite);
  }
  // Each update overwrites result_ with the host's answer.
  result_ = suite_->PF_UpdateParamUI(in_data_->effect_ref, index, &def);
}

PF_ParamDef ChangedCopy(PF_ParamDef* params[], int32_t index) {
  PF_ParamDef copy = *params[index];
  // Marked as changed so the host applies the new value.
  copy.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
  return copy;
}

void OrderStartEnd(int32_t changedIndex, PF_ParamDef* params[], ParamUiUpdates& ui) {
  const double start = params[StartParam]->u.fs_d.value;
  const double end = params[EndParam]->u.fs_d.value;
  // Equal values are left alone.
  if (!(start > end)) return;
  // Changing Start pushes End up to it, and changing End pulls Start down to it. Example: moving
  // Start to 70 while End is 60 sets End to 70.
  if (changedIndex == StartParam) {
    PF_ParamDef pushed = ChangedCopy(params, EndParam);
    pushed.u.fs_d.value = start;
    ui.Update(EndParam, pushed);
  } else if (changedIndex == EndParam) {
    PF_ParamDef pulled = ChangedCopy(params, StartParam);
    pulled.u.fs_d.value = end;
    ui.Update(StartParam, pulled);
  }
}

void RevealUpdateButton(PF_ParamDef* params[], int32_t buttonIndex, ParamUiUpdates& ui) {
  // Does nothing when no update is available or an earlier update failed.
  if (!UpdateIsAvailable() || ui.Failed()) return;
  PF_ParamDef shown = ChangedCopy(params, buttonIndex);
  // Clearing ui_flags removes PF_PUI_INVISIBLE together with any other UI flag.
  shown.ui_flags = 0;
  ui.Update(buttonIndex, shown);
}

PF_Err CommonUserChangedParam(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[],
                              PF_LayerDef*, void* extra) {
  // The change record names the row the user changed.
  if (!extra) return PF_Err_BAD_CALLBACK_PARAM;
  const int32_t changed = static_cast<PF_UserChangedParamExtra*>(extra)->param_index;
  ParamUiUpdates ui(in_data);
  if (changed == StartParam || changed == EndParam) {
    OrderStartEnd(changed, params, ui);
  } else if (changed == ThisPlugin.updateButtonParam) {
    const InstalledVersion& v = ThisPlugin.version;
    ShowUpdateDialog(v.major, v.minor, v.build);
  }
  // Runs after every change, so the button appears on the first change made after an update is
  // found.
  RevealUpdateButton(params, ThisPlugin.updateButtonParam, ui);
  return ui.Result();
}

PF_Err BoundUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, void* extra) {
  // ParamUiUpdates acquires its suite through pica_basicP, so it is checked before anything runs.
  if (!in_data || !in_data->pica_basicP) return PF_Err_BAD_CALLBACK_PARAM;
  return CommonUserChangedParam(in_data, out_data, params, output, extra);
}
