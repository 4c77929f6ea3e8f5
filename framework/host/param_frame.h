// The parameter list every transition declares: the rows as tables, the common frame around an
// effect's own rows (timing group, "Input" layer, update button), the host's PF_UpdateParamUI for
// the length of one command, and the common user-changed-param steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/host/plugin.h"
#include "sdk/ae_effect.h"
#include "sdk/ae_suites.h"

enum class ParamKind : uint8_t {
  GroupStart,
  GroupEnd,
  FloatSlider,
  Popup,
  Checkbox,
  Point,
  Angle,
  Button,
  Color,
  Layer,
  CurveGraph,  // the custom control: arbitrary data in Premiere Pro, a colour elsewhere
};

// One row of a parameter table. Builders below fill the fields of each kind.
struct ParamRow {
  ParamKind kind;
  const char* label;     // parameter name; for a button the text on it
  int32_t flags;
  int32_t uiFlags;
  double value;          // float slider, checkbox 0/1, popup 1-based, angle in degrees
  float rangeMin;        // float slider: valid range = slider range
  float rangeMax;
  int16_t precision;
  int16_t display;       // PF_ValueDisplayFlag_*
  int16_t choices;       // popup
  const char* items;     // popup items joined by '|'
  double x, y;           // point, percent of the layer
  PF_Pixel color;
  // Float slider: the range the slider spans, where it differs from the valid range.
  float sliderMin = rangeMin;
  float sliderMax = rangeMax;
  bool restrictBounds = false;  // point: kept on the layer by the host
};

constexpr ParamRow GroupStart(const char* label, int32_t flags = 0, int32_t uiFlags = 0) {
  return {ParamKind::GroupStart, label, flags, uiFlags, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, {}};
}
constexpr ParamRow GroupEnd(int32_t uiFlags = 0) {
  return {ParamKind::GroupEnd, "", 0, uiFlags, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, {}};
}
constexpr ParamRow FloatSlider(const char* label, double dflt, float min, float max,
                               int16_t precision, int16_t display, int32_t flags,
                               int32_t uiFlags = 0) {
  return {ParamKind::FloatSlider, label, flags, uiFlags, dflt, min, max, precision, display, 0,
          nullptr, 0, 0, {}};
}
// A float slider whose slider spans more than the host accepts: the host clamps a value dragged
// outside [validMin, validMax] back into it.
constexpr ParamRow ClampedFloatSlider(const char* label, double dflt, float validMin,
                                      float validMax, float sliderMin, float sliderMax,
                                      int16_t precision, int16_t display, int32_t flags,
                                      int32_t uiFlags = 0) {
  return {ParamKind::FloatSlider, label, flags, uiFlags, dflt, validMin, validMax, precision,
          display, 0, nullptr, 0, 0, {}, sliderMin, sliderMax, false};
}
constexpr ParamRow Popup(const char* label, int16_t choices, int16_t dflt, const char* items,
                         int32_t flags, int32_t uiFlags = 0) {
  return {ParamKind::Popup, label, flags, uiFlags, double(dflt), 0, 0, 0, 0, choices, items, 0, 0, {}};
}
constexpr ParamRow Checkbox(const char* label, bool on, int32_t flags, int32_t uiFlags = 0) {
  return {ParamKind::Checkbox, label, flags, uiFlags, on ? 1.0 : 0.0, 0, 0, 0, 0, 0, nullptr, 0, 0, {}};
}
constexpr ParamRow Point(const char* label, double xPercent, double yPercent, int32_t flags,
                         int32_t uiFlags = 0) {
  return {ParamKind::Point, label, flags, uiFlags, 0, 0, 0, 0, 0, 0, nullptr, xPercent, yPercent, {}};
}
// A point the host keeps within the layer.
constexpr ParamRow RestrictedPoint(const char* label, double xPercent, double yPercent,
                                   int32_t flags, int32_t uiFlags = 0) {
  return {ParamKind::Point, label, flags, uiFlags, 0, 0, 0, 0, 0, 0, nullptr, xPercent, yPercent,
          {}, 0, 0, true};
}
constexpr ParamRow Angle(const char* label, double degrees, int32_t flags, int32_t uiFlags = 0) {
  return {ParamKind::Angle, label, flags, uiFlags, degrees, 0, 0, 0, 0, 0, nullptr, 0, 0, {}};
}
constexpr ParamRow Button(const char* text, int32_t flags, int32_t uiFlags = 0) {
  return {ParamKind::Button, text, flags, uiFlags, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, {}};
}
constexpr ParamRow Color(const char* label, PF_Pixel color, int32_t flags, int32_t uiFlags = 0) {
  return {ParamKind::Color, label, flags, uiFlags, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, color};
}
constexpr ParamRow Layer(const char* label, int32_t flags = 0, int32_t uiFlags = 0) {
  return {ParamKind::Layer, label, flags, uiFlags, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, {}};
}
// A slot that keeps later indices in place for stored projects: hidden, never keyframed, read by
// nothing.
constexpr ParamRow ReservedSlot() {
  return Checkbox("Reserved", false, PF_ParamFlag_CANNOT_TIME_VARY, PF_PUI_INVISIBLE);
}
// The "Curve Graph" area of 250 × 150; its custom UI is registered right after it is added.
constexpr ParamRow CurveGraph(const char* label) {
  return {ParamKind::CurveGraph, label, 0, PF_PUI_CONTROL, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, {}};
}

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

// Indices of the frame's rows that every OpenGL transition shares.
enum FrameParamIndex : int32_t {
  TimingGroupParam = 1,
  StartParam = 2,
  EndParam = 3,
  TimingGroupEndParam = 4,
  FirstOwnParam = 5,
};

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
