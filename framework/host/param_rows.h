// The rows of a parameter list as tables: one row per parameter, with the kind, the label and
// what the host stores of it (default, valid range, items). Parameter setup adds the rows to the
// host (param_frame.h); the reader of the render code brings every value it reads into its row's
// declared range (param_reader.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "sdk/ae_effect.h"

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
  return {ParamKind::Popup, label, flags, uiFlags, double(dflt), 0, 0, 0, 0, choices, items, 0, 0,
          {}};
}
constexpr ParamRow Checkbox(const char* label, bool on, int32_t flags, int32_t uiFlags = 0) {
  return {ParamKind::Checkbox, label, flags, uiFlags, on ? 1.0 : 0.0, 0, 0, 0, 0, 0, nullptr, 0, 0,
          {}};
}
constexpr ParamRow Point(const char* label, double xPercent, double yPercent, int32_t flags,
                         int32_t uiFlags = 0) {
  return {ParamKind::Point, label, flags, uiFlags, 0, 0, 0, 0, 0, 0, nullptr, xPercent, yPercent,
          {}};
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

// The flags and display styles of the effects' own rows: sliders and the like are supervised,
// popups and other rows that must not be keyframed are "fixed", some rows stay hidden.
constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int32_t kFixed = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int32_t kCollapsed = PF_ParamFlag_START_COLLAPSED;
constexpr int32_t kHidden = PF_PUI_INVISIBLE;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;
constexpr int16_t kPercent = PF_ValueDisplayFlag_PERCENT;

// Indices of the frame's rows that every OpenGL transition shares.
enum FrameParamIndex : int32_t {
  TimingGroupParam = 1,
  StartParam = 2,
  EndParam = 3,
  TimingGroupEndParam = 4,
  FirstOwnParam = 5,
};

// The timing group that opens every OpenGL transition's list, at indices 1 to 4.
inline constexpr ParamRow kTimingRows[] = {
    GroupStart("Transition Timing", PF_ParamFlag_START_COLLAPSED),
    FloatSlider("Start", 0, 0, 100, 1, kPercent, kFixed),
    FloatSlider("End", 100, 0, 100, 1, kPercent, kFixed),
    GroupEnd(),
};

// The row of the parameter at an effect-API index in a plug-in's table, or null where the table
// has none (the effect's own layer, "Input", the update button, reserved slots, indices past the
// list).
using ParamRowLookup = const ParamRow* (*)(int32_t index);

// The rows every OpenGL transition's list opens with: the timing group.
inline const ParamRow* TimingRowAt(int32_t index) {
  const int32_t k = index - TimingGroupParam;
  return k >= 0 && k < int32_t(std::size(kTimingRows)) ? &kTimingRows[k] : nullptr;
}

// The row at `index` of an OpenGL transition's list whose own rows, from FirstOwnParam on, are
// `ownRows`: a row of the timing group or an own row.
template <size_t N>
const ParamRow* FrameRowAt(const ParamRow (&ownRows)[N], int32_t index) {
  if (index < FirstOwnParam) return TimingRowAt(index);
  const int32_t k = index - FirstOwnParam;
  return k < int32_t(N) ? &ownRows[k] : nullptr;
}
