#include "effects/dissolve/dissolve_params.h"

#include <iterator>

#include "framework/host/param_frame.h"
#include "framework/host/plugin.h"
#include "framework/host/update_check.h"

namespace {

constexpr int32_t kEaseFlags = PF_ParamFlag_SUPERVISE | PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS;

constexpr const char* kTypeItems = "Cross Dissolve|Film Dissolve";
constexpr const char* kEaseItems =
    "easeInSine|easeOutSine|easeInOutSine|easeInQuad|easeOutQuad|easeInOutQuad|easeInCubic|"
    "easeOutCubic|easeInOutCubic|easeInQuart|easeOutQuart|easeInOutQuart|easeInQuint|"
    "easeOutQuint|easeInOutQuint|easeInExpo|easeOutExpo|easeInOutExpo|easeInCirc|easeOutCirc|"
    "easeInOutCirc";

// The ids that projects store, which the rows below carry.
constexpr int32_t kInputId = 12;
constexpr int32_t kUpdateButtonId = 13;

struct RowWithId {
  int32_t id;
  ParamRow row;
};

// Indices 1 to 16, in index order. Start, End and their group are hidden: with their defaults
// the dissolve spans the whole transition.
constexpr RowWithId kDissolveRows[] = {
    {1, GroupStart("Transition Timing", 0, kHidden)},
    {2, FloatSlider("Start", 0, 0, 100, 1, kPercent, kFixed, kHidden)},
    {3, FloatSlider("End", 100, 0, 100, 1, kPercent, kFixed, kHidden)},
    {4, GroupEnd()},
    {14, CurveGraph("Curve Graph")},
    {15, GroupStart("Curve Controls")},
    {16, FloatSlider("Ease In", 34, 0, 100, 1, kPlain, kEaseFlags)},
    {17, FloatSlider("Ease Out", 34, 0, 100, 1, kPlain, kEaseFlags)},
    {18, GroupEnd()},
    {5, Popup("Type", 2, 1, kTypeItems, kFixed)},
    {6, Popup("Ease", 21, 3, kEaseItems, kFixed, kHidden)},
    // Five slots that projects keep under the ids the list leaves free.
    {7, ReservedSlot()},
    {8, ReservedSlot()},
    {9, ReservedSlot()},
    {10, ReservedSlot()},
    {11, ReservedSlot()},
};

static_assert(int32_t(DissolveStart) == StartParam && int32_t(DissolveEnd) == EndParam,
              "the framework's Start/End ordering works on Dissolve's indices");
static_assert(1 + sizeof(kDissolveRows) / sizeof(kDissolveRows[0]) == DissolveInput,
              "Input follows the last reserved slot");

}  // namespace

const ParamRow* DissolveParamRow(int32_t index) {
  const int32_t k = index - 1;
  return k >= 0 && k < int32_t(std::size(kDissolveRows)) ? &kDissolveRows[k].row : nullptr;
}

void DissolveReadParams(const ParamReader& reader, DissolveParams& p) {
  const ParamReader r = WithRows(reader, DissolveParamRow);
  p.start = ReadSlider(r, DissolveStart);
  p.end = ReadSlider(r, DissolveEnd);
  p.easeIn = ReadSlider(r, DissolveEaseIn);
  p.easeOut = ReadSlider(r, DissolveEaseOut);
  // A Type outside the list reads as the default, Cross: the CPU path and the kernels then draw
  // the same mode, where the one would otherwise take any other value for Film and the other for
  // Cross.
  p.type = ReadPopup(r, DissolveType);
}

PF_Err DissolveParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  for (const RowWithId& r : kDissolveRows)
    if (PF_Err err = AddParamRow(in_data, r.row, r.id)) return err;
  RegisterTransitionInput(in_data, out_data, DissolveInput);
  if (PF_Err err = AddParamRow(in_data, Layer("Input"), kInputId)) return err;
  if (PF_Err err = AddParamRow(in_data, UpdateButtonRow(), kUpdateButtonId)) return err;
  out_data->num_params = DissolveNumParams;
  return PF_Err_NONE;
}

PF_Err DissolveUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                PF_LayerDef*, void* extra) {
  // The handler reaches every suite through the host's basic suite, whatever changed.
  if (!in_data || !in_data->pica_basicP || !extra) return PF_Err_BAD_CALLBACK_PARAM;
  const int32_t changed = static_cast<PF_UserChangedParamExtra*>(extra)->param_index;
  ParamUiUpdates ui(in_data);
  OrderStartEnd(changed, params, ui);
  if (changed == DissolveUpdateButton) {
    const InstalledVersion& v = ThisPlugin.version;
    ShowUpdateDialog(v.major, v.minor, v.build);
  }
  if (changed == DissolveEaseIn || changed == DissolveEaseOut)
    out_data->out_flags |= PF_OutFlag_REFRESH_UI;
  RevealUpdateButton(params, DissolveUpdateButton, ui);
  return ui.Result();
}
