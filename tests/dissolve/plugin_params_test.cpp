// The Dissolve plug-in's parameter list, whose ids differ from the indices, and its rules for
// parameter changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "sdk/ae_suites.h"
#include "tests/support/param_rows.h"
#include "tests/support/plugin_fixture.h"

namespace {

using testing_support::ExpectedRow;
using testing_support::ExpectRow;
using testing_support::LoadedEffect;

// The effect every test here loads.
constexpr char kDissolve[] = "AE_Kelda_Dissolve";
// Parameter indices (not ids); as kRows shows, index 5 carries id 14 and index 10 carries id 5.
constexpr int32_t kStart = 2, kEnd = 3, kCurveGraph = 5, kEaseIn = 7, kEaseOut = 8, kType = 10,
                  kInput = 17, kButton = 18;

using namespace testing_support::param_kinds;

// A row with the id the Dissolve plug-in gives it. Every slider spans 0 to 100.
struct DissolveRow {
  // The id the plug-in gives the row, checked against the row's index in `row`.
  int32_t id;
  ExpectedRow row;
};

// The hidden Ease popup's items, separated by '|': twenty-one entries.
constexpr const char* kEaseItems =
    "easeInSine|easeOutSine|easeInOutSine|easeInQuad|easeOutQuad|easeInOutQuad|easeInCubic|"
    "easeOutCubic|easeInOutCubic|easeInQuart|easeOutQuart|easeInOutQuart|easeInQuint|"
    "easeOutQuint|easeInOutQuint|easeInExpo|easeOutExpo|easeInOutExpo|easeInCirc|easeOutCirc|"
    "easeInOutCirc";

// The list as projects store it, with the Curve Graph as Premiere Pro declares it.
const DissolveRow kRows[] = {
    {1, {1, kGroup, "Transition Timing", 0, kHidden, 0, 0, 0, 0, 0, nullptr}},
    {2, {2, kSlider, "Start", 0x42, kHidden, 0, 0, 100, 1, kPercent, nullptr}},
    {3, {3, kSlider, "End", 0x42, kHidden, 100, 0, 100, 1, kPercent, nullptr}},
    {4, {4, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr}},
    {14, {5, kArbitrary, "Curve Graph", 0x2, PF_PUI_CONTROL, 0, 0, 0, 0, 0, nullptr}},
    {15, {6, kGroup, "Curve Controls", 0, 0, 0, 0, 0, 0, 0, nullptr}},
    {16, {7, kSlider, "Ease In", 0xC0, 0, 34, 0, 100, 1, 0, nullptr}},
    {17, {8, kSlider, "Ease Out", 0xC0, 0, 34, 0, 100, 1, 0, nullptr}},
    {18, {9, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr}},
    {5, {10, kPopup, "Type", 0x42, 0, 1, 0, 0, 0, 0, "Cross Dissolve|Film Dissolve"}},
    {6, {11, kPopup, "Ease", 0x42, kHidden, 3, 0, 0, 0, 0, kEaseItems}},
    {12, {17, PF_Param_LAYER, "Input", 0, 0, 0, 0, 0, 0, 0, nullptr}},
    {13, {18, PF_Param_BUTTON, "Update Available!", 0x42, kHidden, 0, 0, 0, 0, 0, nullptr}},
};

TEST(DissolveParamsSetup, DeclaresEveryRowWithItsOwnId) {
  LoadedEffect effect(kDissolve);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  const std::vector<PF_ParamDef>& params = effect.instance.params;
  // Nineteen entries, index 0 included; numParams must match the array.
  ASSERT_EQ(params.size(), 19u);
  EXPECT_EQ(effect.instance.numParams, 19);
  // Each listed row is checked at its own index against its expected id.
  for (const DissolveRow& r : kRows) ExpectRow(r.row, params[r.row.index], r.id);
  // Five hidden slots hold indices 12 to 16 under the five ids the list leaves free; no two rows
  // share an id.
  std::vector<int32_t> ids;
  // Ids of indices 1 to 18: eighteen values, which once sorted must be distinct and run from 1 to
  // 18, so each id from 1 to 18 is used exactly once.
  for (size_t i = 1; i < params.size(); ++i) ids.push_back(params[i].uu.id);
  // The unlisted slots 12 to 16 must be invisible and must not be layers.
  for (int32_t index = 12; index <= 16; ++index) {
    EXPECT_EQ(params[index].ui_flags & PF_PUI_INVISIBLE, PF_PUI_INVISIBLE) << index;
    EXPECT_NE(params[index].param_type, PF_Param_LAYER) << index;
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), 18);
}

TEST(DissolveParamsSetup, RegistersTheCurveGraphAndTheTransitionInputInPlace) {
  LoadedEffect effect(kDissolve);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  // Right after the Curve Graph (layer, 1 to 5 added), for effect-window events only.
  ASSERT_EQ(effect.instance.customUi.size(), 1u);
  // Registered when six parameters existed: the layer at index 0 plus indices 1 to 5, the Curve
  // Graph being index 5.
  EXPECT_EQ(effect.instance.customUi[0].paramCount, 6u);
  EXPECT_EQ(effect.instance.customUi[0].info.events, PF_CustomEFlag_EFFECT);
  EXPECT_EQ(effect.instance.customUi[0].info.layer_ui_width, 0);
  // "Input" (index 17) is registered before it is added.
  ASSERT_EQ(effect.instance.transitionInputs.size(), 1u);
  EXPECT_EQ(effect.instance.transitionInputs[0].index, kInput);
  // Registered when seventeen parameters existed, so before index 17 was added.
  EXPECT_EQ(effect.instance.transitionInputs[0].paramCount, 17u);
  EXPECT_EQ(effect.instance.outData.out_flags, 0);
  // Every suite acquired during setup has been released.
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST(DissolveParamsSetup, OtherHostsGetAColourCurveGraphAndNoTransitionInput) {
  LoadedEffect effect(kDissolve);
  // A different host application id switches the Curve Graph to a supervised colour control of 250
  // by 150, the area the graph draws into.
  host::Settings().applId = FourCc("FXTC");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  const PF_ParamDef& graph = effect.instance.params[kCurveGraph];
  EXPECT_EQ(graph.uu.id, 14);
  EXPECT_EQ(graph.param_type, PF_Param_COLOR);
  EXPECT_EQ(graph.flags, PF_ParamFlag_SUPERVISE);
  EXPECT_EQ(graph.ui_flags, PF_PUI_CONTROL);
  EXPECT_EQ(graph.ui_width, 250);
  EXPECT_EQ(graph.ui_height, 150);
  const PF_Pixel black = graph.u.cd.value;
  EXPECT_EQ(black.alpha, 255);
  // Opaque alpha and channels summing to 0 means black.
  EXPECT_EQ(black.red + black.green + black.blue, 0);
  EXPECT_EQ(graph.u.cd.dephault.alpha, 255);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_EQ(effect.instance.numParams, 19);
}

TEST(DissolveParamsSetup, WithoutTheTransitionSuiteTheListIsStillComplete) {
  LoadedEffect effect(kDissolve);
  host::SetSuiteMissing(kPFTransitionSuite);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  // The missing suite is reported to the user, yet setup still returns no error.
  EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_EQ(effect.instance.numParams, 19);
  // "Input" keeps its id 12 even though it was never registered as a transition input.
  EXPECT_EQ(effect.instance.params[kInput].uu.id, 12);
}

TEST(DissolveParamsSetup, AFailingAddEndsSetupWithItsError) {
  // `skip` lets that many adds succeed first; with skip 4 the fifth add fails, leaving the entry
  // at index 0 plus four added ones.
  for (int skip : {0, 4, 16, 17}) {
    SCOPED_TRACE("add " + std::to_string(skip + 1) + " fails");
    LoadedEffect effect(kDissolve);
    host::FailCall("add_param", PF_Err_OUT_OF_MEMORY, 1, skip);
    EXPECT_EQ(host::SendParamsSetup(effect.instance), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(effect.instance.params.size(), size_t(1 + skip));  // nothing after the failure
    // numParams stays 0 after a failed setup.
    EXPECT_EQ(effect.instance.numParams, 0);
  }
}

class DissolveUserChangedParamTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    // Updates recorded during setup are cleared so each test sees only its own.
    effect.instance.uiUpdates.clear();
    host::ClearCallCounts();
  }

  // A reference into the slider's stored value, written before a change is sent.
  double& Value(int32_t index) { return effect.instance.params[index].u.fs_d.value; }

  LoadedEffect effect{kDissolve};
};

TEST_F(DissolveUserChangedParamTest, KeepsStartAtOrBelowEnd) {
  struct Case {
    const char* what;
    double start, end;
    int32_t changed;
    double startAfter, endAfter;
    int32_t updatedIndex;  // -1: no update
  };
  // Only a change to Start or End reorders the window: a raised Start pushes End up, a lowered End
  // pulls Start down; equal or ordered values, or a change to another row, leave both alone.
  const Case cases[] = {
      {"Start raised above End pushes End up", 70, 50, kStart, 70, 70, kEnd},
      {"End lowered below Start pulls Start down", 60, 40, kEnd, 40, 40, kStart},
      {"equal values change nothing", 50, 50, kStart, 50, 50, -1},
      {"ordered values change nothing", 20, 80, kEnd, 20, 80, -1},
      {"another row leaves a reversed window alone", 70, 50, kType, 70, 50, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case so the single-update check counts only this change.
    effect.instance.uiUpdates.clear();
    Value(kStart) = c.start;
    Value(kEnd) = c.end;
    ASSERT_EQ(host::SendUserChangedParam(effect.instance, c.changed), PF_Err_NONE);
    EXPECT_EQ(Value(kStart), c.startAfter);
    EXPECT_EQ(Value(kEnd), c.endAfter);
    if (c.updatedIndex < 0) {
      EXPECT_TRUE(effect.instance.uiUpdates.empty());
    } else {
      ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
      EXPECT_EQ(effect.instance.uiUpdates[0].index, c.updatedIndex);
      EXPECT_EQ(effect.instance.uiUpdates[0].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
      // The copy keeps the row it updates: hidden, as it was declared.
      EXPECT_EQ(effect.instance.uiUpdates[0].def.ui_flags, PF_PUI_INVISIBLE);
    }
    // The window is corrected through one UI update only: no out flags and no write of the
    // parameter array.
    EXPECT_EQ(effect.instance.outData.out_flags, 0);
    EXPECT_FALSE(effect.instance.paramArrayWritten);
  }
}

TEST_F(DissolveUserChangedParamTest, EaseChangesOnlyAskForTheGraphToBeRedrawn) {
  for (int32_t changed : {kEaseIn, kEaseOut}) {
    // Unequal ease values are left as they are; an ease change only redraws the graph.
    Value(kEaseIn) = 80;
    Value(kEaseOut) = 10;
    ASSERT_EQ(host::SendUserChangedParam(effect.instance, changed), PF_Err_NONE);
    EXPECT_EQ(effect.instance.outData.out_flags, PF_OutFlag_REFRESH_UI) << changed;
    EXPECT_EQ(Value(kEaseIn), 80);
    EXPECT_EQ(Value(kEaseOut), 10);
  }
  EXPECT_TRUE(effect.instance.uiUpdates.empty());
  // Changes to other rows set no refresh flag.
  for (int32_t other : {kStart, kType, kInput}) {
    ASSERT_EQ(host::SendUserChangedParam(effect.instance, other), PF_Err_NONE);
    EXPECT_EQ(effect.instance.outData.out_flags, 0) << other;
  }
}

TEST_F(DissolveUserChangedParamTest, FailsWithoutTheSuitesItNeeds) {
  // Without the basic suite nothing can be reached, whatever changed.
  host::Settings().basicSuitePresent = false;
  // The basic suite is needed even for an ease change.
  EXPECT_EQ(host::SendUserChangedParam(effect.instance, kEaseIn), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(effect.instance.outData.out_flags, 0);
  host::Settings().basicSuitePresent = true;

  // The Param Utils suite is needed only for an update.
  host::SetSuiteMissing(kPFParamUtilsSuite);
  EXPECT_EQ(host::SendUserChangedParam(effect.instance, kEaseIn), PF_Err_NONE);
  Value(kStart) = 90;
  Value(kEnd) = 10;
  // With the Param Utils suite missing, an ease change still succeeds, but a Start change that
  // needs an update fails and End is not pushed up.
  EXPECT_EQ(host::SendUserChangedParam(effect.instance, kStart), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(Value(kEnd), 10);
  // Suites acquired before the failure are still released.
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST_F(DissolveUserChangedParamTest, AFailedUpdateIsTheResult) {
  host::FailCall("PF_UpdateParamUI", PF_Err_INVALID_INDEX, 1);
  Value(kStart) = 90;
  Value(kEnd) = 10;
  // The update's error is returned as the result, and End stays at 10.
  EXPECT_EQ(host::SendUserChangedParam(effect.instance, kStart), PF_Err_INVALID_INDEX);
  EXPECT_EQ(Value(kEnd), 10);
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

}  // namespace
