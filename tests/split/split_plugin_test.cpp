// Split's own parameter rows as the host stores them in projects, and the rules of its parameter
// handler that the other OpenGL transitions do not share: the Split Point kept on the layer and
// the Curve Graph's refresh. The rows and rules it shares with them, its Curve Graph's kind among
// them, are checked in tests/params.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/support/param_rows.h"
#include "tests/support/param_rules.h"

namespace {

using testing_support::ExpectedRow;
using testing_support::LoadedEffect;
using namespace testing_support::param_kinds;

constexpr int32_t kStart = 2, kEnd = 3, kSimpleEase = 7, kStop = 8, kDrive = 9, kSplitPoint = 13,
                  kButton = 26;

constexpr int32_t kSupervised = 0x40, kFixed = 0x42;

PF_Fixed Fx(double v) { return PF_Fixed(v * 65536); }

// Rows 6 to 19; the Curve Graph (5) takes its kind from the host.
const std::vector<ExpectedRow> kOwnRows = {
    {6, kGroup, "Curve Controls", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {7, kSlider, "Simple Ease", kSupervised, 0, 40, 0, 100, 1, 0, nullptr},
    {8, kSlider, "Stop", kSupervised, 0, 20, 0, 100, 1, kPercent, nullptr},
    {9, kSlider, "Drive", kSupervised, 0, 25, 0, 100, 1, 0, nullptr},
    {10, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {11, kPopup, "Mode", kFixed, 0, 1, 0, 0, 0, 0, "Open|Close"},
    {12, kAngle, "Angle", kSupervised, 0, -491520, 0, 0, 0, 0, nullptr},
    {13, kPoint, "Split Point", kSupervised, 0, 3276800, 3276800, 0, 0, 0, nullptr, {}, true},
    {14, kSlider, "Stretch", kSupervised, 0, 50, 0, 100, 1, 0, nullptr},
    {15, kSlider, "Scale", kSupervised, 0, 200, 0, 400, 1, 0, nullptr},
    {16, kSlider, "Move", kSupervised, kHidden, 0, -400, 400, 1, 0, nullptr},
    {17, kCheck, "Enable Motion Blur", kSupervised, 0, 1, 0, 0, 0, 0, nullptr},
    {18, kSlider, "Motion Blur", kSupervised, 0, 80, 0, 100, 1, 0, nullptr},
    {19, kPopup, "Edge Behavior", kFixed, 0, 1, 0, 0, 0, 0, "Mirror Repeat|Transparent"},
};

TEST(SplitParams, OwnRowsMatchTheStoredList) {
  testing_support::ExpectSetupAddsRows("AE_Kelda_Split", kOwnRows);
}

class SplitHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    host::PlaceOnLayer(effect.instance, kWidth, kHeight);
  }

  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }

  PF_Err Change(int32_t index) { return testing_support::ChangeParam(effect.instance, index); }

  static constexpr int32_t kWidth = 96, kHeight = 54;
  LoadedEffect effect{"AE_Kelda_Split"};
};

TEST_F(SplitHandlerTest, SplitPointIsKeptOnTheLayer) {
  struct Case {
    double x, y;          // pixels, as the user left the point
    bool updated;
    double keptX, keptY;  // pixels
  };
  const Case cases[] = {
      {-10, 20, true, 0, 20},
      {30, -0.5, true, 30, 0},
      {200, 70, true, kWidth, kHeight},   // beyond the bottom-right corner
      {96.25, 10, true, kWidth, 10},
      {kWidth, kHeight, false, 0, 0},     // exactly on the right and bottom edges
      {0, 0, false, 0, 0},
      {48, 27, false, 0, 0},              // inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    Param(kSplitPoint).u.td.x_value = Fx(c.x);
    Param(kSplitPoint).u.td.y_value = Fx(c.y);
    ASSERT_EQ(Change(kSplitPoint), PF_Err_NONE);
    if (!c.updated) {
      EXPECT_TRUE(effect.instance.uiUpdates.empty());
      continue;
    }
    ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
    const host::UiUpdate& u = effect.instance.uiUpdates[0];
    EXPECT_EQ(u.index, kSplitPoint);
    EXPECT_EQ(u.def.u.td.x_value, Fx(c.keptX));
    EXPECT_EQ(u.def.u.td.y_value, Fx(c.keptY));
    EXPECT_EQ(u.def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
    EXPECT_EQ(u.def.u.td.restrict_bounds, 1);
  }
}

TEST_F(SplitHandlerTest, OnlyTheCurveSlidersRefreshTheGraph) {
  for (int32_t i = 1; i <= kButton; ++i) {
    if (i == kButton) continue;  // runs the dialog
    ASSERT_EQ(Change(i), PF_Err_NONE) << i;
    const bool graphRow = i == kSimpleEase || i == kStop || i == kDrive;
    EXPECT_EQ((effect.instance.outData.out_flags & PF_OutFlag_REFRESH_UI) != 0, graphRow) << i;
  }
}

TEST_F(SplitHandlerTest, MissingSuitesAndFailingUpdatesAreReturned) {
  host::SetSuiteMissing("PF Param Utils Suite");
  Param(kSplitPoint).u.td.x_value = Fx(-1);
  EXPECT_EQ(Change(kSplitPoint), PF_Err_BAD_CALLBACK_PARAM);
  host::ClearFaults();

  // A failing update is the result; the refresh flag is still set.
  host::FailCall("PF_UpdateParamUI", PF_Err_INVALID_INDEX, 1);
  Param(kStart).u.fs_d.value = 90;
  Param(kEnd).u.fs_d.value = 10;
  EXPECT_EQ(Change(kStart), PF_Err_INVALID_INDEX);
  EXPECT_EQ(Change(kDrive), PF_Err_NONE);
  EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_REFRESH_UI, 0);
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

}  // namespace
