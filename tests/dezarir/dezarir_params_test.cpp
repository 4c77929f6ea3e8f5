// Dezarir's parameter list as the host stores it in projects, row by row, its PiPL and command
// entry, and what its parameter handler does with a change: the Start/End order, the scale link
// and the update button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/lib/host_calls.h"
#include "host/lib/pipl.h"
#include "host/lib/suite_registry.h"
#include "tests/support/param_rows.h"
#include "tests/support/plugin_fixture.h"

namespace {

using testing_support::ExpectedRow;
using testing_support::ExpectRow;
using testing_support::LoadedEffect;

constexpr const char* kDezarir = "AE_Kelda_Dezarir";
constexpr int32_t kInput = 34, kButton = 35, kNumParams = 36;
constexpr int32_t kScaleX = 7, kUniform = 8, kScaleY = 9;

using namespace testing_support::param_kinds;

// Every row but 0 (the effect's own layer, which the host supplies) and the reserved slots
// (apart). Both points are kept on the layer.
const ExpectedRow kRows[] = {
    {1, kGroup, "Transition Timing", 0x20, 0, 0, 0, 0, 0, 0, nullptr},
    {2, kSlider, "Start", 0x42, 0, 0, 0, 100, 1, kPercent, nullptr},
    {3, kSlider, "End", 0x42, 0, 100, 0, 100, 1, kPercent, nullptr},
    {4, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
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
    {34, PF_Param_LAYER, "Input", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {35, PF_Param_BUTTON, "Update Available!", 0x42, kHidden, 0, 0, 0, 0, 0, nullptr},
};

class DezarirParamsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE); }
  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }
  PF_Err Change(int32_t index) {
    effect.instance.uiUpdates.clear();
    return host::SendUserChangedParam(effect.instance, index);
  }
  std::vector<int32_t> Updated() const {
    std::vector<int32_t> indices;
    for (const host::UiUpdate& u : effect.instance.uiUpdates) indices.push_back(u.index);
    return indices;
  }

  LoadedEffect effect{kDezarir};
};

TEST_F(DezarirParamsTest, MatchesTheStoredListRowByRow) {
  EXPECT_EQ(effect.instance.numParams, kNumParams);
  ASSERT_EQ(effect.instance.addedParams.size(), size_t(kNumParams));
  for (const ExpectedRow& row : kRows) ExpectRow(row, effect.instance.addedParams[row.index]);

  // The reserved slots hold Input and the button in place: hidden, never keyframed or read.
  for (int32_t i = 29; i <= 33; ++i) {
    const PF_ParamDef& p = effect.instance.addedParams[i];
    EXPECT_EQ(p.uu.id, i);
    EXPECT_EQ(p.ui_flags & PF_PUI_INVISIBLE, PF_PUI_INVISIBLE) << i;
    EXPECT_EQ(p.flags & PF_ParamFlag_SUPERVISE, 0) << i;
  }
  // No effect row is hidden.
  for (int32_t i = 5; i <= 28; ++i) EXPECT_EQ(Param(i).ui_flags, 0) << i;
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST_F(DezarirParamsTest, PremiereRegistersInputBeforeAddingIt) {
  ASSERT_EQ(effect.instance.transitionInputs.size(), 1u);
  EXPECT_EQ(effect.instance.transitionInputs[0].index, kInput);
  EXPECT_EQ(effect.instance.transitionInputs[0].paramCount, size_t(kInput));
}

TEST(DezarirSetup, WithoutTheTransitionSuiteEveryRowIsStillAdded) {
  LoadedEffect effect(kDezarir);
  host::SetSuiteMissing("PF Transition Suite");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_EQ(effect.instance.numParams, kNumParams);
  EXPECT_STREQ(effect.instance.params[kInput].name, "Input");
}

TEST(DezarirSetup, FailingAddParamEndsSetupWithItsError) {
  for (const int failAt : {0, 6, 28, 33, 34}) {
    SCOPED_TRACE("add_param fails after " + std::to_string(failAt) + " rows");
    LoadedEffect fresh(kDezarir);
    host::FailCall("add_param", PF_Err_OUT_OF_MEMORY, 1, failAt);
    EXPECT_EQ(host::SendParamsSetup(fresh.instance), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(fresh.instance.params.size(), size_t(1 + failAt));
    EXPECT_EQ(fresh.instance.numParams, 0);
  }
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

TEST_F(DezarirParamsTest, StartAndEndStayOrdered) {
  Param(2).u.fs_d.value = 40;
  Param(3).u.fs_d.value = 30;
  ASSERT_EQ(Change(3), PF_Err_NONE);
  EXPECT_EQ(Updated(), std::vector<int32_t>{2});
  EXPECT_EQ(Param(2).u.fs_d.value, 30.0);
  Param(2).u.fs_d.value = 60;
  ASSERT_EQ(Change(2), PF_Err_NONE);
  EXPECT_EQ(Param(3).u.fs_d.value, 60.0);
  ASSERT_EQ(Change(3), PF_Err_NONE);
  EXPECT_TRUE(Updated().empty()) << "equal values are left alone";
}

TEST_F(DezarirParamsTest, OtherRowsChangeNothingAndSetNoOutFlag) {
  for (int32_t own = 5; own <= 28; ++own) {
    if (own == kScaleX || own == kUniform || own == kScaleY) continue;
    effect.instance.outData.out_flags = 0;
    ASSERT_EQ(Change(own), PF_Err_NONE) << own;
    EXPECT_TRUE(Updated().empty()) << own;
    EXPECT_EQ(effect.instance.outData.out_flags, 0) << own;
  }
  EXPECT_FALSE(effect.instance.paramArrayWritten);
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

TEST(DezarirEntry, PiplAndGlobalSetup) {
  LoadedEffect effect(kDezarir);
  host::Pipl pipl;
  std::string error;
  std::string path = testing_support::PluginPath(kDezarir);
  path = path.substr(0, path.rfind('.')) + ".pipl";
  ASSERT_TRUE(host::ReadPiplFile(path, &pipl, &error)) << error;
  EXPECT_EQ(pipl.PascalString("name"), "Kelda Dezarir");
  EXPECT_EQ(pipl.PascalString("catg"), "Veltro 4");
  EXPECT_EQ(pipl.PascalString("eMNA"), "AE_Kelda_Dezarir");
  EXPECT_EQ(pipl.U32("eGLO"), 0x24u);
  EXPECT_EQ(pipl.U32("eGL2"), 0x8u);

  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.outData.out_flags, PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_I_DO_DIALOG);
  EXPECT_EQ(effect.instance.outData.out_flags2, 0x8);
  EXPECT_EQ(effect.instance.pixelFormats,
            (std::vector<PrPixelFormat>{PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}));
  host::SendCommand(effect.instance, PF_Cmd_GLOBAL_SETDOWN);
}

TEST(DezarirEntry, AnswersTheSameCommandsAsVuduradIror) {
  // Commands without a row answer 0 and do nothing, in both plug-ins alike.
  for (const char* plugin : {kDezarir, "AE_Kelda_Stretch_Wipe"}) {
    LoadedEffect effect(plugin);
    for (const int command : {0, 2, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 19, 1000}) {
      const PF_Cmd cmd = PF_Cmd(command);
      EXPECT_EQ(host::SendCommand(effect.instance, cmd), PF_Err_NONE) << plugin << " " << cmd;
      EXPECT_EQ(effect.instance.outData.out_flags, 0) << plugin << " " << cmd;
      EXPECT_EQ(effect.instance.outData.num_params, 0) << plugin << " " << cmd;
      EXPECT_TRUE(effect.instance.pixelFormats.empty()) << plugin << " " << cmd;
    }
    // And the handled ones do their work: setup, parameters, the dialog.
    EXPECT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    EXPECT_FALSE(effect.instance.pixelFormats.empty()) << plugin;
    EXPECT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    EXPECT_GT(effect.instance.numParams, 0) << plugin;
    host::SendCommand(effect.instance, PF_Cmd_GLOBAL_SETDOWN);
  }
}

}  // namespace
