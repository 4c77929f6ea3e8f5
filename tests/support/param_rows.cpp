/*
 * Builds the rows every transition shares and checks the definitions a plug-in adds against
 * written-out rows with gtest expectations. ExpectSetupAddsRows loads the plug-in, sends parameter
 * setup and passes the added list to ExpectRows. ExpectRows checks each row against the entry at
 * the row's index through ExpectRow. ExpectRow checks the fields common to all kinds, then the
 * union member that the row's type selects.
 */
#include "tests/support/param_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/lib/host_calls.h"
#include "tests/support/plugin_fixture.h"

namespace testing_support {

using namespace param_kinds;

std::vector<ExpectedRow> TimingRows() {
  return {
      {1, kGroup, "Transition Timing", 0x20, 0, 0, 0, 0, 0, 0, nullptr},
      {2, kSlider, "Start", 0x42, 0, 0, 0, 100, 1, kPercent, nullptr},
      {3, kSlider, "End", 0x42, 0, 100, 0, 100, 1, kPercent, nullptr},
      {4, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
  };
}

// The button goes right after Input, and its uiFlags are kHidden unless buttonVisible, which is
// how a test expects a shown or hidden button.
std::vector<ExpectedRow> TailRows(int32_t input, bool buttonVisible) {
  return {
      {input, PF_Param_LAYER, "Input", 0, 0, 0, 0, 0, 0, 0, nullptr},
      {input + 1, PF_Param_BUTTON, "Update Available!", 0x42, buttonVisible ? 0 : kHidden, 0, 0, 0,
       0, 0, nullptr},
  };
}

namespace {

void ExpectPixel(const PF_Pixel& actual, const PF_Pixel& expected) {
  EXPECT_EQ(actual.alpha, expected.alpha);
  EXPECT_EQ(actual.red, expected.red);
  EXPECT_EQ(actual.green, expected.green);
  EXPECT_EQ(actual.blue, expected.blue);
}

}  // namespace

void ExpectRow(const ExpectedRow& e, const PF_ParamDef& p, int32_t id) {
  SCOPED_TRACE("row " + std::to_string(e.index) + " " + e.name);
  EXPECT_EQ(p.uu.id, id);
  EXPECT_EQ(p.param_type, e.type);
  // A button carries its text in namesptr and leaves the name empty, so the row's name is checked
  // there instead.
  if (e.type == PF_Param_BUTTON) {
    EXPECT_STREQ(p.name, "");
    ASSERT_NE(p.u.button_d.namesptr, nullptr);
    EXPECT_STREQ(p.u.button_d.namesptr, e.name);
  } else {
    EXPECT_STREQ(p.name, e.name);
  }
  EXPECT_EQ(p.flags, e.flags);
  EXPECT_EQ(p.ui_flags, e.uiFlags);
  // A custom control's area in the Effect Controls panel; every other row leaves it to the host.
  const bool control = (e.uiFlags & PF_PUI_CONTROL) != 0;
  EXPECT_EQ(p.ui_width, control ? 250 : 0);
  EXPECT_EQ(p.ui_height, control ? 150 : 0);
  switch (e.type) {
    case kSlider: {
      const PF_FloatSliderDef& fs = p.u.fs_d;
      // The value is compared as a double, while the default and the ranges are compared after
      // narrowing to float.
      EXPECT_EQ(fs.value, e.dflt);
      EXPECT_EQ(fs.dephault, float(e.dflt));
      EXPECT_EQ(fs.valid_min, float(e.min));
      EXPECT_EQ(fs.valid_max, float(e.max));
      // NaN in sliderMin or sliderMax means the slider range equals the valid range, so the valid
      // bound is expected instead.
      EXPECT_EQ(fs.slider_min, float(std::isnan(e.sliderMin) ? e.min : e.sliderMin));
      EXPECT_EQ(fs.slider_max, float(std::isnan(e.sliderMax) ? e.max : e.sliderMax));
      EXPECT_EQ(fs.precision, e.precision);
      EXPECT_EQ(fs.display_flags, e.display);
      EXPECT_EQ(fs.curve_tolerance, 0.05f);
      EXPECT_EQ(fs.phase, 0.0f);
      EXPECT_EQ(fs.fs_flags, 0u);
      EXPECT_EQ(fs.exponent_on, 0);
      break;
    }
    case kPopup:
      EXPECT_EQ(p.u.pd.value, int32_t(e.dflt));
      // The popup's default field is 16-bit, so the row's default is narrowed to int16_t before
      // the comparison.
      EXPECT_EQ(p.u.pd.dephault, int16_t(e.dflt));
      ASSERT_NE(p.u.pd.namesptr, nullptr);
      EXPECT_STREQ(p.u.pd.namesptr, e.items);
      // The count is one more than the number of '|' separators, so "A|B|C" gives 3 choices.
      EXPECT_EQ(p.u.pd.num_choices,
                1 + int(std::count(e.items, e.items + std::strlen(e.items), '|')));
      break;
    case kCheck:
      EXPECT_EQ(p.u.bd.value, int32_t(e.dflt));
      EXPECT_EQ(p.u.bd.dephault, int32_t(e.dflt));
      ASSERT_NE(p.u.bd.nameptr, nullptr);
      EXPECT_STREQ(p.u.bd.nameptr, "");
      break;
    case kAngle:
      EXPECT_EQ(p.u.ad.value, int32_t(e.dflt));
      EXPECT_EQ(p.u.ad.dephault, int32_t(e.dflt));
      break;
    case kPoint:
      // A point uses the row's min column for y: x comes from dflt and y from min, both as 16.16
      // fixed values.
      EXPECT_EQ(p.u.td.x_value, int32_t(e.dflt));
      EXPECT_EQ(p.u.td.x_dephault, int32_t(e.dflt));
      EXPECT_EQ(p.u.td.y_value, int32_t(e.min));
      EXPECT_EQ(p.u.td.y_dephault, int32_t(e.min));
      EXPECT_EQ(p.u.td.restrict_bounds, e.restricted ? 1 : 0);
      break;
    case kColor:
      ExpectPixel(p.u.cd.value, e.color);
      ExpectPixel(p.u.cd.dephault, e.color);
      break;
    case PF_Param_BUTTON:
      EXPECT_EQ(p.u.button_d.value, 0);
      break;
    case PF_Param_LAYER:
      EXPECT_EQ(p.u.ld.dephault, PF_LayerDefault_NONE);
      break;
    case kArbitrary:
      // Arbitrary data carries the parameter's id again, and setup leaves its default, value and
      // refcon null.
      EXPECT_EQ(p.u.arb_d.id, id);
      EXPECT_EQ(p.u.arb_d.dephault, nullptr);
      EXPECT_EQ(p.u.arb_d.value, nullptr);
      EXPECT_EQ(p.u.arb_d.refconPV, nullptr);
      break;
    // Group rows and any other kind are checked only on the common fields above.
    default:
      break;
  }
}

void ExpectRows(const std::vector<ExpectedRow>& rows, const std::vector<PF_ParamDef>& added) {
  for (const ExpectedRow& row : rows) {
    // The ASSERT ends the loop at the first row whose index lies past the added list, before the
    // vector is indexed.
    ASSERT_LT(size_t(row.index), added.size()) << row.name;
    ExpectRow(row, added[size_t(row.index)]);
  }
}

void ExpectSetupAddsRows(const char* matchName, const std::vector<ExpectedRow>& rows) {
  LoadedEffect effect(matchName);
  // Setup must return no error before addedParams is read; a failed ASSERT returns from this
  // function without checking rows.
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ExpectRows(rows, effect.instance.addedParams);
}

}  // namespace testing_support
