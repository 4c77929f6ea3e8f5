// The four parameter lists as the host stores them in projects, row by row.
#include <gtest/gtest.h>

#include <string>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/params/expected_rows.h"
#include "tests/support/plugin_fixture.h"

using testing_support::ExpectRows;
using testing_support::LoadedEffect;
using testing_support::TailRows;

namespace {

// One plug-in under test: the match name LoadedEffect loads, its own expected rows, the index of
// its Input row and the number of rows setup should end with; in each entry numParams is input +
// 2.
struct PluginCase {
  const char* matchName;
  // Gives the plug-in's own rows; the tests append the shared tail from TailRows after them.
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

class ParamListTest : public testing::TestWithParam<PluginCase> {};

// Compares each added row, in order, with the plug-in's rows plus the tail that starts at its
// input index, then checks that every suite acquired during setup was released.
TEST_P(ParamListTest, MatchesTheStoredListRowByRow) {
  const PluginCase& c = GetParam();
  LoadedEffect effect(c.matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);

  EXPECT_EQ(effect.instance.numParams, c.numParams);
  ASSERT_EQ(int32_t(effect.instance.params.size()), c.numParams);
  std::vector<ExpectedRow> rows = c.rows();
  for (const ExpectedRow& tail : TailRows(c.input, false)) rows.push_back(tail);
  ExpectRows(rows, effect.instance.addedParams);
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST_P(ParamListTest, PremiereRegistersInputAsTheTransitionsSecondInputBeforeAddingIt) {
  const PluginCase& c = GetParam();
  LoadedEffect effect(c.matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.transitionInputs.size(), 1u);
  EXPECT_EQ(effect.instance.transitionInputs[0].index, c.input);
  // The registration sees exactly `input` rows, so it comes before the Input row is added: for
  // Warp, 42 rows exist and Input then takes index 42.
  EXPECT_EQ(effect.instance.transitionInputs[0].paramCount, size_t(c.input));
  EXPECT_EQ(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
}

TEST_P(ParamListTest, OtherHostsRegisterNoTransitionInput) {
  const PluginCase& c = GetParam();
  LoadedEffect effect(c.matchName);
  // An application id other than the fixture's default, which the test names treat as Premiere.
  host::Settings().applId = FourCc("FXTC");
  // Had it been asked for, the message and flag checked below would appear.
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
  // The Input row is still added at its index even though it was not registered as a transition
  // input.
  EXPECT_STREQ(effect.instance.params[c.input].name, "Input");
}

TEST_P(ParamListTest, FailingAddParamEndsSetupWithItsErrorAndNoCount) {
  const PluginCase& c = GetParam();
  // Fails the first add, the fourth, and the last: Warp adds 43 rows after its own layer, so
  // failAt 42 makes the 43rd call fail.
  for (int failAt : {0, 3, int(c.numParams) - 2}) {
    SCOPED_TRACE("add_param fails after " + std::to_string(failAt) + " rows");
    LoadedEffect effect(c.matchName);
    host::FailCall("add_param", PF_Err_OUT_OF_MEMORY, 1, failAt);
    EXPECT_EQ(host::SendParamsSetup(effect.instance), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(effect.instance.params.size(), size_t(1 + failAt));  // own layer + rows before
    // A failed setup reports no count, not the number of rows added so far.
    EXPECT_EQ(effect.instance.numParams, 0);
    // The failing call is the last one made, because setup returns its error at once.
    EXPECT_EQ(host::CallCount("add_param"), failAt + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, ParamListTest, testing::ValuesIn(kPlugins),
                         [](const testing::TestParamInfo<PluginCase>& info) {
                           // Every match name here starts with the same nine characters; skipping
                           // them gives test names such as Page_Peel.
                           return std::string(info.param.matchName + 9);
                         });

TEST(WarpCurveGraph, IsAnArbitraryDataControlInPremiere) {
  LoadedEffect effect("AE_Kelda_Warp");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  // Warp's row at index 6, whose id matches its index.
  const PF_ParamDef& p = effect.instance.params[6];
  EXPECT_EQ(p.uu.id, 6);
  EXPECT_STREQ(p.name, "Curve Graph");
  EXPECT_EQ(p.param_type, PF_Param_ARBITRARY_DATA);
  EXPECT_EQ(p.flags, PF_ParamFlag_CANNOT_TIME_VARY);
  EXPECT_EQ(p.ui_flags, PF_PUI_CONTROL);
  EXPECT_EQ(p.ui_width, 250);
  EXPECT_EQ(p.ui_height, 150);
  EXPECT_EQ(p.u.arb_d.id, 6);
  // The arbitrary-data row starts with no default, no value and no refcon.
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
  // PF_Pixel channels are unsigned, so a zero sum means all three are zero.
  EXPECT_EQ(p.u.cd.value.red + p.u.cd.value.green + p.u.cd.value.blue, 0);
  EXPECT_EQ(p.u.cd.dephault.alpha, 255);
}

TEST(WarpCurveGraph, RegistersEffectWindowEventsRightAfterTheRow) {
  LoadedEffect effect("AE_Kelda_Warp");
  host::FailCall("register_ui", PF_Err_OUT_OF_MEMORY);  // its result is ignored
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(host::CallCount("register_ui"), 1);
  // The failed registration changes nothing else: all 44 rows are still added.
  EXPECT_EQ(effect.instance.numParams, 44);

  // A second instance without the injected fault, so the registration shows in customUi.
  host::ClearFaults();
  LoadedEffect again("AE_Kelda_Warp");
  ASSERT_EQ(host::SendParamsSetup(again.instance), PF_Err_NONE);
  ASSERT_EQ(again.instance.customUi.size(), 1u);
  const host::CustomUiRegistration& r = again.instance.customUi[0];
  EXPECT_EQ(r.paramCount, 7u);  // after index 6, before index 7
  EXPECT_EQ(r.info.events, PF_CustomEFlag_EFFECT);
  // Only the effect-window event flag is set; every UI size is zero.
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

  // On a 96 x 54 layer the pivot's default lands halfway across and down, at 48, 27, in 16.16.
  host::PlaceOnLayer(effect.instance, 96, 54);
  const PF_PointDef& pivot = effect.instance.params[24].u.td;
  EXPECT_EQ(pivot.x_value, 48 * 65536);
  EXPECT_EQ(pivot.y_value, 27 * 65536);
}

}  // namespace
