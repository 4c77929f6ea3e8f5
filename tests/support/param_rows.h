// Parameter lists as the host stores them in projects, written out row by row, and the check of
// one added PF_ParamDef against its row.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "sdk/ae_effect.h"

namespace testing_support {

struct ExpectedRow {
  int32_t index;
  PF_ParamType type;
  const char* name;  // a button's text (its name is empty)
  int32_t flags;
  int32_t uiFlags;
  double dflt;  // slider value and default; checkbox 0/1; popup 1-based; angle in 16.16;
                // point x in percent 16.16
  double min;   // slider: valid minimum; point: y in percent 16.16
  double max;   // slider: valid maximum
  int precision;
  int display;        // PF_ValueDisplayFlag_PERCENT or 0
  const char* items;  // popup items, '|' between them
  // The rarer departures from the common row:
  PF_Pixel color = {};      // a colour's value and default
  bool restricted = false;  // a point kept on the layer
  double sliderMin = NAN;   // a slider whose slider range is not its valid range
  double sliderMax = NAN;
};

// Short names for the tables' kind column.
namespace param_kinds {
constexpr PF_ParamType kGroup = PF_Param_GROUP_START;
constexpr PF_ParamType kGroupEnd = PF_Param_GROUP_END;
constexpr PF_ParamType kSlider = PF_Param_FLOAT_SLIDER;
constexpr PF_ParamType kPopup = PF_Param_POPUP;
constexpr PF_ParamType kCheck = PF_Param_CHECKBOX;
constexpr PF_ParamType kAngle = PF_Param_ANGLE;
constexpr PF_ParamType kPoint = PF_Param_POINT;
constexpr PF_ParamType kColor = PF_Param_COLOR;
constexpr PF_ParamType kArbitrary = PF_Param_ARBITRARY_DATA;
constexpr int kPercent = PF_ValueDisplayFlag_PERCENT;
constexpr int32_t kHidden = PF_PUI_INVISIBLE;
}  // namespace param_kinds

// Indices 1 to 4 of every OpenGL transition: the "Transition Timing" group with Start and End.
std::vector<ExpectedRow> TimingRows();
// "Input" and the update button that follows it at the end of every OpenGL transition's list.
std::vector<ExpectedRow> TailRows(int32_t inputIndex, bool buttonVisible);

// Checks one definition as the effect added it against its row; `id` is the row's index unless a
// plug-in numbers its ids apart.
void ExpectRow(const ExpectedRow& row, const PF_ParamDef& added, int32_t id);
inline void ExpectRow(const ExpectedRow& row, const PF_ParamDef& added) {
  ExpectRow(row, added, row.index);
}
// Every row against the definition at its index.
void ExpectRows(const std::vector<ExpectedRow>& rows, const std::vector<PF_ParamDef>& added);
// Runs parameter setup of the plug-in `matchName` in the bundled host and checks the rows it
// adds.
void ExpectSetupAddsRows(const char* matchName, const std::vector<ExpectedRow>& rows);

}  // namespace testing_support
