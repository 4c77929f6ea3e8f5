// Dezarir's own parameter rows as the host stores them in projects, and the one rule of its
// parameter handler that the other OpenGL transitions do not share: the scale link. The rows and
// rules it shares with them are checked in tests/params.
#include <gtest/gtest.h>

#include <vector>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/support/param_rows.h"
#include "tests/support/param_rules.h"

namespace {

using testing_support::ExpectedRow;
using testing_support::LoadedEffect;

constexpr int32_t kScaleX = 7, kUniform = 8, kScaleY = 9;

using namespace testing_support::param_kinds;

// Rows 5 to 28. Both points are kept on the layer; the scales' valid range starts at 100 %.
const std::vector<ExpectedRow> kOwnRows = {
    {5, kSlider, "Seed", 0x40, 0, 1, 0, 1000, 0, 0, nullptr},
    {6, kPoint, "Position Offset", 0x40, 0, 0, 0, 0, 0, 0, nullptr, {}, true},
    {7, kSlider, "Scale X", 0x40, 0, 100, 100, 1000, 1, kPercent, nullptr, {}, false, 0, 1000},
    {8, kCheck, "Uniform Scale", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
    {9, kSlider, "Scale Y", 0x40, 0, 100, 100, 1000, 1, kPercent, nullptr, {}, false, 0, 1000},
    {10, kAngle, "Rotation", 0x40, 0, 0, 0, 0, 0, 0, nullptr},
    {11, kPoint, "Anchor", 0x40, 0, 50 * 65536, 50 * 65536, 0, 0, 0, nullptr, {}, true},
    {12, kCheck, "Flip Horizontal", 0x40, 0, 0, 0, 0, 0, 0, nullptr},
    {13, kCheck, "Flip Vertical", 0x40, 0, 0, 0, 0, 0, 0, nullptr},
    {14, kSlider, "Desaturate", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {15, kSlider, "Contrast", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {16, kSlider, "RGB Split", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {17, kSlider, "Colorize", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {18, kColor, "Color", 0x40, 0, 0, 0, 0, 0, 0, nullptr, {255, 127, 127, 127}},
    {19, kSlider, "Hue Variation", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {20, kSlider, "Grain", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {21, kSlider, "Vertical Scanlines", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {22, kSlider, "Vertical Scanline Count", 0x40, 0, 160, 0, 2000, 0, 0, nullptr},
    {23, kSlider, "Horizontal Scanlines", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {24, kSlider, "Horizontal Scanline Count", 0x40, 0, 90, 0, 2000, 0, 0, nullptr},
    {25, kCheck, "Limit Dezarirs", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
    {26, kSlider, "Dezarir Count", 0x40, 0, 4, 1, 10000, 0, 0, nullptr},
    {27, kSlider, "Strobe", 0x40, 0, 1, 1, 10, 0, 0, nullptr},
    {28, kPopup, "Edge Behavior", 0x42, 0, 2, 0, 0, 0, 0,
     "Repeat|Mirror Repeat|Repeat Edge Pixels|Transparent"},
};

class DezarirParamsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE); }
  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }
  PF_Err Change(int32_t index) { return testing_support::ChangeParam(effect.instance, index); }
  std::vector<int32_t> Updated() const { return testing_support::UpdatedIndices(effect.instance); }

  LoadedEffect effect{"AE_Kelda_Dezarir"};
};

TEST_F(DezarirParamsTest, OwnRowsMatchTheStoredList) {
  testing_support::ExpectRows(kOwnRows, effect.instance.addedParams);
}

// One change of the scale link: the settings before it, the row changed, and what the link
// sends.
struct LinkCase {
  const char* what;
  double scaleX, scaleY;
  bool uniform;
  int32_t changed;
  std::vector<int32_t> updated;  // indices sent with PF_UpdateParamUI
  double afterX, afterY;
};

TEST_F(DezarirParamsTest, UniformScaleKeepsBothScalesEqual) {
  const LinkCase cases[] = {
      {"X set to 250 under uniform", 250, 100, true, kScaleX, {kScaleY}, 250, 250},
      {"Y set to 400 under uniform", 250, 400, true, kScaleY, {kScaleX}, 400, 400},
      {"X changed without uniform", 300, 150, false, kScaleX, {}, 300, 150},
      {"Y changed without uniform", 300, 150, false, kScaleY, {}, 300, 150},
      {"uniform turned on", 300, 150, true, kUniform, {kScaleY}, 300, 300},
      {"uniform turned off", 300, 300, false, kUniform, {}, 300, 300},
      // The value is copied as it stands: no rounding, no test against the other's range.
      {"X beyond the other's range", 1234.56, 100, true, kScaleX, {kScaleY}, 1234.56, 1234.56},
  };
  for (const LinkCase& c : cases) {
    Param(kScaleX).u.fs_d.value = c.scaleX;
    Param(kScaleY).u.fs_d.value = c.scaleY;
    Param(kUniform).u.bd.value = c.uniform;
    effect.instance.outData.out_flags = 0;
    ASSERT_EQ(Change(c.changed), PF_Err_NONE) << c.what;
    EXPECT_EQ(Updated(), c.updated) << c.what;
    for (const host::UiUpdate& u : effect.instance.uiUpdates)
      EXPECT_EQ(u.def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE) << c.what;
    EXPECT_EQ(Param(kScaleX).u.fs_d.value, c.afterX) << c.what;
    EXPECT_EQ(Param(kScaleY).u.fs_d.value, c.afterY) << c.what;
    EXPECT_EQ(effect.instance.outData.out_flags, 0) << c.what;
  }
}

TEST_F(DezarirParamsTest, AFailingLinkUpdateIsTheResultAndSkipsTheReveal) {
  Param(kScaleX).u.fs_d.value = 500;
  host::FailCall("PF_UpdateParamUI", PF_Err_INVALID_CALLBACK, 1, 0);
  EXPECT_EQ(Change(kScaleX), PF_Err_INVALID_CALLBACK);
  EXPECT_EQ(Param(kScaleY).u.fs_d.value, 100.0);
  host::SetSuiteMissing("PF Param Utils Suite");
  EXPECT_EQ(Change(kScaleX), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(Param(kScaleY).u.fs_d.value, 100.0);
}

}  // namespace
