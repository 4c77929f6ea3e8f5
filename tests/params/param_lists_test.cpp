// The four parameter lists as the host stores them in projects, row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/params/expected_rows.h"
#include "tests/support/plugin_fixture.h"

using testing_support::LoadedEffect;

namespace {

struct PluginCase {
  const char* matchName;
  std::vector<ExpectedRow> (*rows)();
  int32_t input;
  int32_t numParams;
};

const PluginCase kPlugins[] = {
    {"AE_Kelda_Warp", WarpRows, 42, 44},
    {"AE_Kelda_Slice", SliceRows, 19, 21},
    {"AE_Kelda_Grunge", GrungeRows, 20, 22},
    {"AE_Kelda_Page_Peel", PagePeelRows, 18, 20},
};

std::string Label(const PF_ParamDef& p) {
  return p.param_type == PF_Param_BUTTON && p.u.button_d.namesptr ? p.u.button_d.namesptr : p.name;
}

void ExpectRow(const ExpectedRow& e, const PF_ParamDef& p) {
  SCOPED_TRACE("row " + std::to_string(e.index) + " " + e.name);
  EXPECT_EQ(p.uu.id, e.index);
  EXPECT_EQ(p.param_type, e.type);
  EXPECT_EQ(Label(p), e.name);
  EXPECT_EQ(p.flags, e.flags);
  EXPECT_EQ(p.ui_flags, e.uiFlags);
  EXPECT_EQ(p.ui_width, 0);
  EXPECT_EQ(p.ui_height, 0);
  switch (e.type) {
    case PF_Param_FLOAT_SLIDER: {
      const PF_FloatSliderDef& fs = p.u.fs_d;
      EXPECT_EQ(fs.value, e.dflt);
      EXPECT_EQ(fs.dephault, float(e.dflt));
      EXPECT_EQ(fs.valid_min, float(e.min));
      EXPECT_EQ(fs.valid_max, float(e.max));
      EXPECT_EQ(fs.slider_min, float(e.min));
      EXPECT_EQ(fs.slider_max, float(e.max));
      EXPECT_EQ(fs.precision, e.precision);
      EXPECT_EQ(fs.display_flags, e.display);
      EXPECT_EQ(fs.curve_tolerance, 0.05f);
      EXPECT_EQ(fs.phase, 0.0f);
      EXPECT_EQ(fs.fs_flags, 0u);
      EXPECT_EQ(fs.exponent_on, 0);
      break;
    }
    case PF_Param_POPUP:
      EXPECT_EQ(p.u.pd.value, int32_t(e.dflt));
      EXPECT_EQ(p.u.pd.dephault, int16_t(e.dflt));
      ASSERT_NE(p.u.pd.namesptr, nullptr);
      EXPECT_STREQ(p.u.pd.namesptr, e.items);
      EXPECT_EQ(p.u.pd.num_choices, 1 + int(std::count(e.items, e.items + std::strlen(e.items), '|')));
      break;
    case PF_Param_CHECKBOX:
      EXPECT_EQ(p.u.bd.value, int32_t(e.dflt));
      EXPECT_EQ(p.u.bd.dephault, int32_t(e.dflt));
      ASSERT_NE(p.u.bd.nameptr, nullptr);
      EXPECT_STREQ(p.u.bd.nameptr, "");
      break;
    case PF_Param_ANGLE:
      EXPECT_EQ(p.u.ad.value, int32_t(e.dflt));
      EXPECT_EQ(p.u.ad.dephault, int32_t(e.dflt));
      break;
    case PF_Param_POINT:
      EXPECT_EQ(p.u.td.x_value, int32_t(e.dflt));
      EXPECT_EQ(p.u.td.x_dephault, int32_t(e.dflt));
      EXPECT_EQ(p.u.td.y_value, int32_t(e.min));
      EXPECT_EQ(p.u.td.y_dephault, int32_t(e.min));
      EXPECT_EQ(p.u.td.restrict_bounds, 0);
      break;
    case PF_Param_BUTTON:
      EXPECT_STREQ(p.name, "");
      EXPECT_EQ(p.u.button_d.value, 0);
      break;
    case PF_Param_LAYER:
      EXPECT_EQ(p.u.ld.dephault, PF_LayerDefault_NONE);
      break;
    default:
      break;
  }
}

class ParamListTest : public testing::TestWithParam<PluginCase> {};

TEST_P(ParamListTest, MatchesTheStoredListRowByRow) {
  const PluginCase& c = GetParam();
  LoadedEffect effect(c.matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);

  EXPECT_EQ(effect.instance.numParams, c.numParams);
  ASSERT_EQ(int32_t(effect.instance.params.size()), c.numParams);
  std::vector<ExpectedRow> rows = c.rows();
  for (const ExpectedRow& tail : TailRows(c.input, false)) rows.push_back(tail);
  for (const ExpectedRow& e : rows) ExpectRow(e, effect.instance.addedParams[e.index]);
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST_P(ParamListTest, PremiereRegistersInputAsTheTransitionsSecondInputBeforeAddingIt) {
  const PluginCase& c = GetParam();
  LoadedEffect effect(c.matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.transitionInputs.size(), 1u);
  EXPECT_EQ(effect.instance.transitionInputs[0].index, c.input);
  EXPECT_EQ(effect.instance.transitionInputs[0].paramCount, size_t(c.input));
  EXPECT_EQ(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
}

TEST_P(ParamListTest, OtherHostsRegisterNoTransitionInput) {
  const PluginCase& c = GetParam();
  LoadedEffect effect(c.matchName);
  host::Settings().applId = FourCc("FXTC");
  host::SetSuiteMissing("PF Transition Suite");  // not even asked for
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_EQ(effect.instance.outData.out_flags, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "");
  EXPECT_EQ(effect.instance.numParams, c.numParams);
}

TEST_P(ParamListTest, PremiereWithoutTransitionSuiteShowsTheMessageAndStillAddsEveryRow) {
  const PluginCase& c = GetParam();
  LoadedEffect effect(c.matchName);
  host::SetSuiteMissing("PF Transition Suite");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_EQ(effect.instance.numParams, c.numParams);
  ASSERT_EQ(int32_t(effect.instance.params.size()), c.numParams);
  EXPECT_STREQ(effect.instance.params[c.input].name, "Input");
}

TEST_P(ParamListTest, FailingAddParamEndsSetupWithItsErrorAndNoCount) {
  const PluginCase& c = GetParam();
  for (int failAt : {0, 3, int(c.numParams) - 2}) {
    SCOPED_TRACE("add_param fails after " + std::to_string(failAt) + " rows");
    LoadedEffect effect(c.matchName);
    host::FailCall("add_param", PF_Err_OUT_OF_MEMORY, 1, failAt);
    EXPECT_EQ(host::SendParamsSetup(effect.instance), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(effect.instance.params.size(), size_t(1 + failAt));  // own layer + rows before
    EXPECT_EQ(effect.instance.numParams, 0);
    EXPECT_EQ(host::CallCount("add_param"), failAt + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, ParamListTest, testing::ValuesIn(kPlugins),
                         [](const testing::TestParamInfo<PluginCase>& info) {
                           return std::string(info.param.matchName + 9);
                         });

struct ColorCase {
  const char* matchName;
  int32_t index;
  PF_Pixel color;
};

TEST(ParamColors, DefaultsAreOpaqueAndEqualTheirValue) {
  const ColorCase cases[] = {
      {"AE_Kelda_Slice", 15, {255, 0, 0, 219}},
      {"AE_Kelda_Grunge", 15, {255, 128, 128, 128}},
      {"AE_Kelda_Page_Peel", 14, {255, 0, 0, 0}},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.matchName);
    LoadedEffect effect(c.matchName);
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    const PF_ColorDef& cd = effect.instance.params[c.index].u.cd;
    for (const PF_Pixel& px : {cd.value, cd.dephault}) {
      EXPECT_EQ(px.alpha, c.color.alpha);
      EXPECT_EQ(px.red, c.color.red);
      EXPECT_EQ(px.green, c.color.green);
      EXPECT_EQ(px.blue, c.color.blue);
    }
  }
}

TEST(WarpCurveGraph, IsAnArbitraryDataControlInPremiere) {
  LoadedEffect effect("AE_Kelda_Warp");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  const PF_ParamDef& p = effect.instance.params[6];
  EXPECT_EQ(p.uu.id, 6);
  EXPECT_STREQ(p.name, "Curve Graph");
  EXPECT_EQ(p.param_type, PF_Param_ARBITRARY_DATA);
  EXPECT_EQ(p.flags, PF_ParamFlag_CANNOT_TIME_VARY);
  EXPECT_EQ(p.ui_flags, PF_PUI_CONTROL);
  EXPECT_EQ(p.ui_width, 250);
  EXPECT_EQ(p.ui_height, 150);
  EXPECT_EQ(p.u.arb_d.id, 6);
  EXPECT_EQ(p.u.arb_d.dephault, nullptr);
  EXPECT_EQ(p.u.arb_d.value, nullptr);
  EXPECT_EQ(p.u.arb_d.refconPV, nullptr);
}

TEST(WarpCurveGraph, IsABlackColourControlElsewhere) {
  LoadedEffect effect("AE_Kelda_Warp");
  host::Settings().applId = FourCc("FXTC");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  const PF_ParamDef& p = effect.instance.params[6];
  EXPECT_EQ(p.param_type, PF_Param_COLOR);
  EXPECT_EQ(p.flags, PF_ParamFlag_SUPERVISE);
  EXPECT_EQ(p.ui_flags, PF_PUI_CONTROL);
  EXPECT_EQ(p.ui_width, 250);
  EXPECT_EQ(p.ui_height, 150);
  EXPECT_EQ(p.u.cd.value.alpha, 255);
  EXPECT_EQ(p.u.cd.value.red + p.u.cd.value.green + p.u.cd.value.blue, 0);
  EXPECT_EQ(p.u.cd.dephault.alpha, 255);
}

TEST(WarpCurveGraph, RegistersEffectWindowEventsRightAfterTheRow) {
  LoadedEffect effect("AE_Kelda_Warp");
  host::FailCall("register_ui", PF_Err_OUT_OF_MEMORY);  // its result is ignored
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(host::CallCount("register_ui"), 1);
  EXPECT_EQ(effect.instance.numParams, 44);

  host::ClearFaults();
  LoadedEffect again("AE_Kelda_Warp");
  ASSERT_EQ(host::SendParamsSetup(again.instance), PF_Err_NONE);
  ASSERT_EQ(again.instance.customUi.size(), 1u);
  const host::CustomUiRegistration& r = again.instance.customUi[0];
  EXPECT_EQ(r.paramCount, 7u);  // after index 6, before index 7
  EXPECT_EQ(r.info.events, PF_CustomEFlag_EFFECT);
  EXPECT_EQ(r.info.comp_ui_width + r.info.comp_ui_height + r.info.layer_ui_width +
                r.info.layer_ui_height + r.info.preview_ui_width + r.info.preview_ui_height,
            0);
}

}  // namespace

namespace {

TEST(WarpPoints, TheEditorPlacesPercentDefaultsOnTheLayerInPixels) {
  LoadedEffect effect("AE_Kelda_Warp");
  effect.instance.layerWidth = 1920;
  effect.instance.layerHeight = 1080;
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  const PF_PointDef& move = effect.instance.params[22].u.td;
  EXPECT_EQ(move.x_value, 288 * 65536);  // 15 % of 1920
  EXPECT_EQ(move.y_value, 162 * 65536);
  EXPECT_EQ(move.x_dephault, 15 * 65536);  // the default stays in percent

  host::PlaceOnLayer(effect.instance, 96, 54);
  const PF_PointDef& pivot = effect.instance.params[24].u.td;
  EXPECT_EQ(pivot.x_value, 48 * 65536);
  EXPECT_EQ(pivot.y_value, 27 * 65536);
}

}  // namespace
