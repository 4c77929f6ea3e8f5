// Zizo's own parameter rows as the host stores them in projects, its points placed on the layer,
// and its controls that change other controls through the host's PF_UpdateParamUI. The rows and
// rules it shares with the other OpenGL transitions, its Curve Graph among them, are checked in
// tests/params.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/support/param_rows.h"
#include "tests/support/plugin_fixture.h"

// The plug-in draws with the C library's rand(); this definition takes its place in the test
// process so that a test chooses the draws.
namespace {
// Values the replacement rand() hands out, front first; a test fills it before pressing Random,
// and SetUp empties it so that leftovers from one test never reach the next.
std::deque<int> scriptedDraws;
// Counts every call to rand(), including calls made after the queue has run dry, so a test can
// check how many values the plug-in drew.
int drawsMade = 0;
}  // namespace

// Exported with default visibility so that it stands in for the C library's rand() throughout the
// test process.
extern "C" __attribute__((visibility("default"))) int rand() {
  ++drawsMade;
  // An unscripted draw yields 0 rather than failing, so a test that scripts too few draws still
  // runs and sees the low ends of the ranges.
  if (scriptedDraws.empty()) return 0;
  int r = scriptedDraws.front();
  scriptedDraws.pop_front();
  return r;
}

namespace {

using testing_support::LoadedEffect;
using namespace testing_support::param_kinds;

// Rows 5 and 7 to 41; the Curve Graph (6) takes its kind from the host.
const std::vector<testing_support::ExpectedRow> kOwnRows = {
    {5, kPopup, "Preset", 0x42, 0x200, 1, 0, 0, 0, 0,
     "Custom|Preset 1|Preset 2|Preset 3|Preset 4|Preset 5|Preset 6|Preset 7"},
    {7, kGroup, "Curve Controls", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {8, kPopup, "Type", 0x42, 0, 3, 0, 0, 0, 0, "Bounce|Overshoot|Bezier"},
    {9, kSlider, "Bounces", 0x40, 0, 6, 1, 20, 1, 0, nullptr},
    {10, kSlider, "Initial Velocity", 0x40, 0, 0, 0, 100, 1, kPercent, nullptr},
    {11, kSlider, "Elasticity", 0x40, 0, 12, 0, 50, 1, kPercent, nullptr},
    {12, kSlider, "Frequency", 0x40, 0x200, 3, 1, 20, 0, 0, nullptr},
    {13, kSlider, "Amplitude", 0x40, 0x200, 20, 0, 100, 1, kPercent, nullptr},
    {14, kSlider, "Decay", 0x40, 0x200, 80, 0, 100, 1, kPercent, nullptr},
    {15, kCheck, "Prevent Undershoot", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {16, kSlider, "Ease In", 0x40, 0, 32, 0, 100, 1, 0, nullptr},
    {17, kSlider, "Ease Out", 0x40, 0, 100, 0, 100, 1, 0, nullptr},
    {18, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {19, kGroup, "Motion", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {20, PF_Param_BUTTON, "Random", 0x42, 0, 0, 0, 0, 0, 0, nullptr},
    {21, kGroup, "Continuous Motion Controls", 0x20, 0, 0, 0, 0, 0, 0, nullptr},
    {22, kPoint, "Move", 0, 0, 983040, 983040, 0, 0, 0, nullptr},
    {23, kSlider, "Scale", 0x40, 0, 900, -1000, 1000, 1, 0, nullptr},
    {24, kPoint, "Pivot Point", 0, 0, 3276800, 3276800, 0, 0, 0, nullptr},
    {25, kAngle, "Rotation", 0x40, 0, -5898240, 0, 0, 0, 0, nullptr},
    {26, PF_Param_BUTTON, "Reset Continuous Motion", 0x42, 0, 0, 0, 0, 0, 0, nullptr},
    {27, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {28, kGroup, "Timed Motion Controls", 0x20, 0, 0, 0, 0, 0, 0, nullptr},
    {29, kPoint, "Move", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {30, kSlider, "Scale", 0x40, 0, 400, -1000, 1000, 1, 0, nullptr},
    {31, kAngle, "Rotation", 0x40, 0, 1638400, 0, 0, 0, 0, nullptr},
    {32, kSlider, "Flip X", 0x40, 0, -10, -20, 20, 1, 0, nullptr},
    {33, kSlider, "Flip Y", 0x40, 0, 10, -20, 20, 1, 0, nullptr},
    {34, PF_Param_BUTTON, "Reset Timed Motion", 0x42, 0, 0, 0, 0, 0, 0, nullptr},
    {35, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {36, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {37, kCheck, "Enable Motion Blur", 0, 0, 1, 0, 0, 0, 0, nullptr},
    {38, kSlider, "Motion Blur", 0x40, 0, 60, 0, 100, 1, 0, nullptr},
    {39, kSlider, "Dissolve Time", 0x40, 0, 40, 0, 100, 1, kPercent, nullptr},
    {40, kSlider, "Dissolve Center", 0x40, 0, 10, 0, 100, 1, kPercent, nullptr},
    {41, kPopup, "Edge Behavior", 0x42, 0, 2, 0, 0, 0, 0,
     "Repeat|Mirror Repeat|Repeat Edge Pixels|Checkerboard|Transparent"},
};

// Setup must add kOwnRows exactly as listed: kind, name, flags, default, range, precision, display
// and popup items, row by row.
TEST(WarpParams, OwnRowsMatchTheStoredList) {
  testing_support::ExpectSetupAddsRows("AE_Kelda_Warp", kOwnRows);
}

// Percent defaults become layer pixels in the value only. Move's 15 % on a 1920 x 1080 layer is
// 0.15 x 1920 = 288 and 0.15 x 1080 = 162, both in 16.16.
TEST(WarpParams, TheEditorPlacesPercentDefaultsOnTheLayerInPixels) {
  LoadedEffect effect("AE_Kelda_Warp");
  effect.instance.layerWidth = 1920;
  effect.instance.layerHeight = 1080;
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  const PF_PointDef& move = effect.instance.params[22].u.td;
  EXPECT_EQ(move.x_value, 288 * 65536);  // 15 % of 1920
  EXPECT_EQ(move.y_value, 162 * 65536);
  EXPECT_EQ(move.x_dephault, 15 * 65536);  // the default stays in percent

  // Placing on a 96 x 54 layer moves the pivot's 50 % default to 48, 27.
  host::PlaceOnLayer(effect.instance, 96, 54);
  const PF_PointDef& pivot = effect.instance.params[24].u.td;
  EXPECT_EQ(pivot.x_value, 48 * 65536);
  EXPECT_EQ(pivot.y_value, 27 * 65536);
}

// Row indices from kOwnRows that the control tests press or read.
constexpr int32_t kType = 8, kRandom = 20, kMove = 22, kScale = 23, kPivot = 24, kRotation = 25,
                  kResetContinuous = 26, kTimedMove = 29, kTimedScale = 30, kTimedRotation = 31,
                  kFlipX = 32, kFlipY = 33, kResetTimed = 34;

// 16.16, rounded half away from zero.
PF_Fixed Fx(double v) { return PF_Fixed(std::lround(v * 65536)); }

// SendParamsSetup runs first and the draw state is cleared afterwards, so only draws made by the
// test itself are counted.
class WarpControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    scriptedDraws.clear();
    drawsMade = 0;
  }

  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }
  const std::vector<host::UiUpdate>& Updates() { return effect.instance.uiUpdates; }

  // Clearing the recorded updates first leaves Updates() holding only the PF_UpdateParamUI calls
  // made by this one change.
  PF_Err Change(int32_t index) {
    effect.instance.uiUpdates.clear();
    return host::SendUserChangedParam(effect.instance, index);
  }

  // Indices in call order, so comparing with a vector also checks the order of the updates.
  std::vector<int32_t> UpdatedIndices() {
    std::vector<int32_t> indices;
    for (const host::UiUpdate& u : Updates()) indices.push_back(u.index);
    return indices;
  }

  LoadedEffect effect{"AE_Kelda_Warp"};
};

// Type is the 1-based popup value, and shown lists the curve rows that stay visible for it.
struct VisibilityCase {
  int32_t type;
  std::vector<int32_t> shown;
};

// Every Type updates all nine curve rows from 9 to 17, hiding the others with PF_PUI_INVISIBLE:
// Bounce (1) keeps 9 to 11, Overshoot (2) keeps 12 to 15, and Bezier (3) keeps 16 and 17.
TEST_F(WarpControlsTest, TypeShowsExactlyTheRowsOfItsCurve) {
  const VisibilityCase cases[] = {
      {1, {9, 10, 11}},
      {2, {12, 13, 14, 15}},
      {3, {16, 17}},
  };
  for (const VisibilityCase& c : cases) {
    SCOPED_TRACE("Type " + std::to_string(c.type));
    Param(kType).u.pd.value = c.type;
    ASSERT_EQ(Change(kType), PF_Err_NONE);
    ASSERT_EQ(UpdatedIndices(), (std::vector<int32_t>{9, 10, 11, 12, 13, 14, 15, 16, 17}));
    for (const host::UiUpdate& u : Updates()) {
      bool shown = std::find(c.shown.begin(), c.shown.end(), u.index) != c.shown.end();
      EXPECT_EQ(u.def.ui_flags, shown ? 0 : PF_PUI_INVISIBLE) << "row " << u.index;
      EXPECT_EQ(u.def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
    }
    // A Type change alone sets no REFRESH_UI, unlike rows 9 to 17 themselves.
    EXPECT_EQ(effect.instance.outData.out_flags & PF_OutFlag_REFRESH_UI, 0);
  }
  // Visibility reaches the host only through PF_UpdateParamUI, and the parameter array is never
  // written back.
  EXPECT_FALSE(effect.instance.paramArrayWritten);
}

// Opening a stored project runs the same nine updates through UpdateParamsUi, and the flags land
// on the host's parameter defs.
TEST_F(WarpControlsTest, UpdateParamsUiRestoresTheVisibilityOfAnOpenedProject) {
  Param(kType).u.pd.value = 2;  // stored with Overshoot
  effect.instance.uiUpdates.clear();
  ASSERT_EQ(host::SendUpdateParamsUi(effect.instance), PF_Err_NONE);
  ASSERT_EQ(Updates().size(), 9u);
  for (int32_t row = 9; row <= 17; ++row)
    EXPECT_EQ(Param(row).ui_flags, row >= 12 && row <= 15 ? 0 : PF_PUI_INVISIBLE) << row;
}

// A fresh instance holds Type's default of 3 (Bezier), so only rows 16 and 17 stay visible.
TEST_F(WarpControlsTest, FreshInstanceShowsOnlyTheBezierRowsAfterTheFirstUiUpdate) {
  ASSERT_EQ(host::SendUpdateParamsUi(effect.instance), PF_Err_NONE);
  for (int32_t row = 9; row <= 17; ++row)
    EXPECT_EQ(Param(row).ui_flags, row >= 16 ? 0 : PF_PUI_INVISIBLE) << row;
}

// Each value is low end + draw / 100 x span, turned into 16.16 and rounded. For example,
// Rotation's draw 21 gives -180 + 0.21 x 360 = -104.4 degrees, or -6841958.4, which rounds to
// -6841958. Timed Move's x draw 41 gives -480 + 0.41 x 960 = -86.4.
TEST_F(WarpControlsTest, RandomOnAFullHdLayerWritesTheValuesOfItsDraws) {
  // Twelve draws of 0 to 99, each spread over its control's range; the values worked out by
  // hand (Move's x: 20 of 100 across -1920 to 1920 is -1152, its 16.16 value -1152 x 65536).
  scriptedDraws = {20, 40, 50, 70, 90, 21, 41, 61, 71, 91, 12, 22};
  ASSERT_EQ(Change(kRandom), PF_Err_NONE);
  // The draws split as two for each point and one for each other control: 2 + 1 + 2 + 1 + 2 + 1 +
  // 1 + 1 + 1 = 12.
  EXPECT_EQ(drawsMade, 12);
  ASSERT_EQ(UpdatedIndices(), (std::vector<int32_t>{kMove, kScale, kPivot, kRotation, kTimedMove,
                                                    kTimedScale, kTimedRotation, kFlipX, kFlipY}));
  EXPECT_EQ(Param(kMove).u.td.x_value, Fx(-1152));
  EXPECT_EQ(Param(kMove).u.td.y_value, Fx(-216));
  EXPECT_EQ(Param(kScale).u.fs_d.value, 0.0);
  EXPECT_EQ(Param(kPivot).u.td.x_value, Fx(1344));
  EXPECT_EQ(Param(kPivot).u.td.y_value, Fx(972));
  EXPECT_EQ(Param(kRotation).u.ad.value, -6841958);
  EXPECT_EQ(Param(kTimedMove).u.td.x_value, -5662310);
  EXPECT_EQ(Param(kTimedMove).u.td.y_value, 3892838);
  EXPECT_EQ(Param(kTimedScale).u.fs_d.value, 210.0);
  EXPECT_EQ(Param(kTimedRotation).u.ad.value, 4836557);
  // The flips span -19 to 19, so draw 12 gives -19 + 0.12 x 38 = -14.44, and draw 22 gives -10.64.
  EXPECT_NEAR(Param(kFlipX).u.fs_d.value, -14.44, 1e-5);
  EXPECT_NEAR(Param(kFlipY).u.fs_d.value, -10.64, 1e-5);
  // The flips are single-precision values.
  EXPECT_EQ(Param(kFlipX).u.fs_d.value, double(float(Param(kFlipX).u.fs_d.value)));
  // Only values change: defaults stay as set up.
  EXPECT_EQ(Param(kMove).u.td.x_dephault, Fx(15));
  EXPECT_EQ(Param(kScale).u.fs_d.dephault, 900.0f);
  // The new values also reach the host only as UI updates.
  EXPECT_FALSE(effect.instance.paramArrayWritten);
}

// Draws of 0 give each range's low end: the layer size negated for Move, 0 for Pivot, and a
// quarter of the width for Timed Move. Draws of 199 give 99, one step below each high end, for
// example -1920 + 0.99 x 3840 = 1881.6 = 0.98 x 1920.
TEST_F(WarpControlsTest, RandomDrawsAreTakenModuloOneHundredAndSpanTheRanges) {
  scriptedDraws = std::deque<int>(12, 0);
  ASSERT_EQ(Change(kRandom), PF_Err_NONE);
  EXPECT_EQ(Param(kMove).u.td.x_value, Fx(-1920));
  EXPECT_EQ(Param(kMove).u.td.y_value, Fx(-1080));
  EXPECT_EQ(Param(kScale).u.fs_d.value, -1000.0);
  EXPECT_EQ(Param(kPivot).u.td.x_value, 0);
  EXPECT_EQ(Param(kRotation).u.ad.value, Fx(-180));
  EXPECT_EQ(Param(kTimedMove).u.td.x_value, Fx(-480));
  EXPECT_EQ(Param(kTimedScale).u.fs_d.value, -500.0);
  EXPECT_EQ(Param(kTimedRotation).u.ad.value, Fx(-90));
  EXPECT_EQ(Param(kFlipX).u.fs_d.value, -19.0);

  scriptedDraws = std::deque<int>(12, 199);  // 199 % 100 = 99
  ASSERT_EQ(Change(kRandom), PF_Err_NONE);
  EXPECT_EQ(Param(kMove).u.td.x_value, Fx(0.98 * 1920));
  EXPECT_EQ(Param(kScale).u.fs_d.value, 980.0);
  // 1900.8 is computed and scaled in single precision: 124570828.8 has no float, 124570832 does.
  EXPECT_EQ(Param(kPivot).u.td.x_value, 124570832);
  EXPECT_EQ(Param(kRotation).u.ad.value, Fx(176.4));
  EXPECT_EQ(Param(kTimedScale).u.fs_d.value, 490.0);
  EXPECT_EQ(Param(kTimedRotation).u.ad.value, Fx(88.2));
  EXPECT_NEAR(Param(kFlipY).u.fs_d.value, 18.62, 1e-5);
}

// The resets write zero motion and a centred pivot (960, 540 on this layer) instead of the setup
// defaults, such as Move's 15 % or Scale's 900.
TEST_F(WarpControlsTest, ResetButtonsWriteNeutralValuesNotTheDefaults) {
  ASSERT_EQ(Change(kResetContinuous), PF_Err_NONE);
  EXPECT_EQ(UpdatedIndices(), (std::vector<int32_t>{kMove, kScale, kPivot, kRotation}));
  EXPECT_EQ(Param(kMove).u.td.x_value, 0);
  EXPECT_EQ(Param(kMove).u.td.y_value, 0);
  EXPECT_EQ(Param(kScale).u.fs_d.value, 0.0);
  EXPECT_EQ(Param(kPivot).u.td.x_value, Fx(960));
  EXPECT_EQ(Param(kPivot).u.td.y_value, Fx(540));
  EXPECT_EQ(Param(kRotation).u.ad.value, 0);

  ASSERT_EQ(Change(kResetTimed), PF_Err_NONE);
  EXPECT_EQ(UpdatedIndices(),
            (std::vector<int32_t>{kTimedMove, kTimedScale, kTimedRotation, kFlipX, kFlipY}));
  for (int32_t i : {kTimedScale, kFlipX, kFlipY}) EXPECT_EQ(Param(i).u.fs_d.value, 0.0) << i;
  EXPECT_EQ(Param(kTimedRotation).u.ad.value, 0);
  // Neither reset draws any random values.
  EXPECT_EQ(drawsMade, 0);
}

// Only the rows the Curve Graph reads, 9 to 17 plus Dissolve Time and Dissolve Center, set
// REFRESH_UI. The loop skips the three buttons and row 43, and it ignores Change's result.
TEST_F(WarpControlsTest, RowsTheCurveGraphReadsAskTheHostToRedrawIt) {
  for (int32_t i = 1; i < 44; ++i) {
    if (i == kRandom || i == kResetContinuous || i == kResetTimed || i == 43) continue;
    Change(i);
    bool graphRow = (i >= 9 && i <= 17) || i == 39 || i == 40;
    EXPECT_EQ((effect.instance.outData.out_flags & PF_OutFlag_REFRESH_UI) != 0, graphRow) << i;
  }
}

// These rows send no UI updates. Row 9 still asks for a redraw, as the test above shows.
TEST_F(WarpControlsTest, PresetAndOtherRowsChangeNothing) {
  for (int32_t i : {5, 9, 37, 38, 41, 42}) {
    ASSERT_EQ(Change(i), PF_Err_NONE);
    EXPECT_TRUE(Updates().empty()) << i;
  }
}

// Once the third PF_UpdateParamUI call fails, no further updates follow and the error is returned.
// All twelve values are drawn before any update is sent, and every suite acquired is released.
TEST_F(WarpControlsTest, AFailingUpdateStopsTheRestAndIsReturned) {
  host::FailCall("PF_UpdateParamUI", PF_Err_INTERNAL_STRUCT_DAMAGED, 1, 2);
  scriptedDraws = {20, 40, 50, 70, 90, 21, 41, 61, 71, 91, 12, 22};
  EXPECT_EQ(Change(kRandom), PF_Err_INTERNAL_STRUCT_DAMAGED);
  EXPECT_EQ(UpdatedIndices(), (std::vector<int32_t>{kMove, kScale}));
  EXPECT_EQ(host::CallCount("PF_UpdateParamUI"), 3);
  EXPECT_EQ(drawsMade, 12);  // every value is drawn, made or not
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

// Without either the Param Utils suite or the basic suite, a change fails with
// PF_Err_BAD_CALLBACK_PARAM before it sends any update. ClearFaults runs in between so that the
// second case lacks only the basic suite.
TEST_F(WarpControlsTest, MissingParamUtilsSuiteFailsWithBadCallbackParam) {
  host::SetSuiteMissing("PF Param Utils Suite");
  EXPECT_EQ(Change(kType), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(Updates().empty());

  host::ClearFaults();
  host::Settings().basicSuitePresent = false;
  EXPECT_EQ(Change(kResetTimed), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(Updates().empty());
}

}  // namespace
