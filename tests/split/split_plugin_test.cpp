// The Split plug-in in the bundled host: its parameter list row by row, global setup's flags, the
// commands it answers, and its user-changed handler (Start/End order, the Split Point kept on
// the layer, the Curve Graph's refresh, the update button).
#include <gtest/gtest.h>

#include <compat_control.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/lib/host_calls.h"
#include "host/lib/pipl.h"
#include "host/lib/suite_registry.h"
#include "tests/compat/loopback_http_server.h"
#include "tests/compat/scoped_env.h"
#include "tests/support/param_rows.h"
#include "tests/support/plugin_fixture.h"

namespace {

using testing_support::ExpectedRow;
using testing_support::ExpectRow;
using testing_support::LoadedEffect;

constexpr int32_t kStart = 2, kEnd = 3, kCurveGraph = 5, kSimpleEase = 7, kStop = 8, kDrive = 9,
                  kMode = 11, kSplitPoint = 13, kMotionBlur = 18, kInput = 25, kButton = 26;

constexpr int32_t kSupervised = 0x40, kFixed = 0x42;

PF_Fixed Fx(double v) { return PF_Fixed(v * 65536); }

// Every row but 0 (the effect's own layer), the Curve Graph (apart, by host) and the reserved
// slots (apart).
const ExpectedRow kRows[] = {
    {1, PF_Param_GROUP_START, "Transition Timing", 0x20, 0, 0, 0, 0, 0, 0, nullptr},
    {2, PF_Param_FLOAT_SLIDER, "Start", kFixed, 0, 0, 0, 100, 1, PF_ValueDisplayFlag_PERCENT, nullptr},
    {3, PF_Param_FLOAT_SLIDER, "End", kFixed, 0, 100, 0, 100, 1, PF_ValueDisplayFlag_PERCENT, nullptr},
    {4, PF_Param_GROUP_END, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {6, PF_Param_GROUP_START, "Curve Controls", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {7, PF_Param_FLOAT_SLIDER, "Simple Ease", kSupervised, 0, 40, 0, 100, 1, 0, nullptr},
    {8, PF_Param_FLOAT_SLIDER, "Stop", kSupervised, 0, 20, 0, 100, 1, PF_ValueDisplayFlag_PERCENT, nullptr},
    {9, PF_Param_FLOAT_SLIDER, "Drive", kSupervised, 0, 25, 0, 100, 1, 0, nullptr},
    {10, PF_Param_GROUP_END, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {11, PF_Param_POPUP, "Mode", kFixed, 0, 1, 0, 0, 0, 0, "Open|Close"},
    {12, PF_Param_ANGLE, "Angle", kSupervised, 0, -491520, 0, 0, 0, 0, nullptr},
    {13, PF_Param_POINT, "Split Point", kSupervised, 0, 3276800, 3276800, 0, 0, 0, nullptr, {}, true},
    {14, PF_Param_FLOAT_SLIDER, "Stretch", kSupervised, 0, 50, 0, 100, 1, 0, nullptr},
    {15, PF_Param_FLOAT_SLIDER, "Scale", kSupervised, 0, 200, 0, 400, 1, 0, nullptr},
    {16, PF_Param_FLOAT_SLIDER, "Move", kSupervised, PF_PUI_INVISIBLE, 0, -400, 400, 1, 0, nullptr},
    {17, PF_Param_CHECKBOX, "Enable Motion Blur", kSupervised, 0, 1, 0, 0, 0, 0, nullptr},
    {18, PF_Param_FLOAT_SLIDER, "Motion Blur", kSupervised, 0, 80, 0, 100, 1, 0, nullptr},
    {19, PF_Param_POPUP, "Edge Behavior", kFixed, 0, 1, 0, 0, 0, 0, "Mirror Repeat|Transparent"},
    {25, PF_Param_LAYER, "Input", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {26, PF_Param_BUTTON, "Update Available!", kFixed, PF_PUI_INVISIBLE, 0, 0, 0, 0, 0, nullptr},
};

TEST(SplitParams, MatchTheStoredListRowByRow) {
  LoadedEffect effect("AE_Kelda_Split");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.numParams, 27);
  ASSERT_EQ(effect.instance.addedParams.size(), 27u);
  for (const ExpectedRow& row : kRows) ExpectRow(row, effect.instance.addedParams[row.index]);
  // Five invisible slots that nothing reads keep Input and the button in place.
  for (int32_t i = 20; i <= 24; ++i) {
    const PF_ParamDef& p = effect.instance.addedParams[i];
    EXPECT_EQ(p.uu.id, i);
    EXPECT_EQ(p.ui_flags & PF_PUI_INVISIBLE, PF_PUI_INVISIBLE) << i;
  }
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST(SplitParams, CurveGraphKindFollowsTheHost) {
  struct Case {
    uint32_t applId;
    PF_ParamType type;
    int32_t flags;
    size_t transitionInputs;
  };
  for (const Case& c : {Case{FourCc("PrMr"), PF_Param_ARBITRARY_DATA, 0x2, 1},
                        Case{FourCc("FXTC"), PF_Param_COLOR, 0x40, 0}}) {
    LoadedEffect effect("AE_Kelda_Split");
    host::Settings().applId = c.applId;
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    const PF_ParamDef& graph = effect.instance.addedParams[kCurveGraph];
    EXPECT_STREQ(graph.name, "Curve Graph");
    EXPECT_EQ(graph.param_type, c.type);
    EXPECT_EQ(graph.flags, c.flags);
    EXPECT_EQ(graph.ui_flags, PF_PUI_CONTROL);
    EXPECT_EQ(graph.ui_width, 250);
    EXPECT_EQ(graph.ui_height, 150);
    if (c.type == PF_Param_COLOR) {
      const PF_Pixel& black = graph.u.cd.dephault;
      EXPECT_EQ(black.alpha, 255);
      EXPECT_EQ(black.red + black.green + black.blue, 0);
    } else {
      EXPECT_EQ(graph.u.arb_d.id, kCurveGraph);
    }
    // Its custom UI is registered for the effect window right after the row exists.
    ASSERT_EQ(effect.instance.customUi.size(), 1u);
    EXPECT_EQ(effect.instance.customUi[0].paramCount, size_t(kCurveGraph + 1));
    EXPECT_EQ(effect.instance.customUi[0].info.events, PF_CustomEFlag_EFFECT);
    // Only in Premiere Pro is Input registered as the second input, before it is added.
    ASSERT_EQ(effect.instance.transitionInputs.size(), c.transitionInputs);
    if (c.transitionInputs) {
      EXPECT_EQ(effect.instance.transitionInputs[0].index, kInput);
      EXPECT_EQ(effect.instance.transitionInputs[0].paramCount, size_t(kInput));
    }
    EXPECT_EQ(effect.instance.numParams, 27);
  }
}

TEST(SplitParams, SetupFailuresAndTheMissingTransitionSuite) {
  {
    LoadedEffect effect("AE_Kelda_Split");
    host::SetSuiteMissing("PF Transition Suite");
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(effect.instance.numParams, 27);
    EXPECT_STREQ(effect.instance.params[kInput].name, "Input");
  }
  for (int failAt : {0, 12, 25}) {
    SCOPED_TRACE(failAt);
    LoadedEffect effect("AE_Kelda_Split");
    host::FailCall("add_param", PF_Err_OUT_OF_MEMORY, 1, failAt);
    EXPECT_EQ(host::SendParamsSetup(effect.instance), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(effect.instance.params.size(), size_t(1 + failAt));
    EXPECT_EQ(effect.instance.numParams, 0);
  }
}

TEST(SplitPlugin, PiplDeclaresTheCollectionsEffect) {
  host::Pipl pipl;
  std::string error;
  ASSERT_TRUE(host::ReadPiplFile(KELDA_PLUGIN_DIR "/AE_Kelda_Split.pipl", &pipl, &error)) << error;
  EXPECT_EQ(pipl.PascalString("name"), "Kelda Split");
  EXPECT_EQ(pipl.PascalString("catg"), "Veltro 4");
  EXPECT_EQ(pipl.PascalString("eMNA"), "AE_Kelda_Split");
  // The PiPL's flags differ from global setup's in NOP_RENDER (0x40000) and
  // SEND_UPDATE_PARAMS_UI (0x4000000).
  EXPECT_EQ(pipl.U32("eGLO"), 0x48024u);
  EXPECT_EQ(pipl.U32("eGL2"), 0x108u);
}

TEST(SplitPlugin, GlobalSetupSetsSplitsFlags) {
  LoadedEffect effect("AE_Kelda_Split");
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.outData.my_version, 0x1B0604u);
  EXPECT_EQ(effect.instance.outData.out_flags, 0x4008004 | PF_OutFlag_I_DO_DIALOG);
  EXPECT_EQ(effect.instance.outData.out_flags2, 0x108);
  host::SendCommand(effect.instance, PF_Cmd_GLOBAL_SETDOWN);
}

TEST(SplitPlugin, CommandsWithoutARowReturnNothingAndTouchNothing) {
  LoadedEffect effect("AE_Kelda_Split");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  host::ClearSuiteLog();
  for (const int32_t cmd : {0, 2, 5, 6, 7, 8, 10, 12, 14, 16, 17, 18, 19, 64, 1000}) {
    SCOPED_TRACE(cmd);
    effect.instance.uiUpdates.clear();
    EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd(cmd)), PF_Err_NONE);
    EXPECT_EQ(effect.instance.outData.out_flags, 0);
    EXPECT_TRUE(effect.instance.uiUpdates.empty());
    EXPECT_FALSE(effect.instance.paramArrayWritten);
  }
  EXPECT_TRUE(host::SuiteLog().empty());
}

class SplitHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    host::PlaceOnLayer(effect.instance, kWidth, kHeight);
  }

  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }

  PF_Err Change(int32_t index) {
    effect.instance.uiUpdates.clear();
    return host::SendUserChangedParam(effect.instance, index);
  }

  static constexpr int32_t kWidth = 96, kHeight = 54;
  LoadedEffect effect{"AE_Kelda_Split"};
};

TEST_F(SplitHandlerTest, StartAndEndKeepTheirOrder) {
  struct Case {
    int32_t changed;
    double start, end;
    int32_t updated;  // -1: no update
    double value;
  };
  const Case cases[] = {
      {kStart, 60, 50, kEnd, 60},  // End moves up to Start
      {kEnd, 50, 40, kStart, 40},  // Start moves down to End
      {kStart, 50, 50, -1, 0},     // equal values stay
      {kEnd, 30, 80, -1, 0},       // raising End
      {kStart, 10, 80, -1, 0},     // lowering Start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.changed) + ": " + std::to_string(c.start) + " / " +
                 std::to_string(c.end));
    Param(kStart).u.fs_d.value = c.start;
    Param(kEnd).u.fs_d.value = c.end;
    ASSERT_EQ(Change(c.changed), PF_Err_NONE);
    if (c.updated < 0) {
      EXPECT_TRUE(effect.instance.uiUpdates.empty());
      continue;
    }
    ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
    EXPECT_EQ(effect.instance.uiUpdates[0].index, c.updated);
    EXPECT_EQ(effect.instance.uiUpdates[0].def.u.fs_d.value, c.value);
    EXPECT_EQ(effect.instance.uiUpdates[0].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
  }
  EXPECT_FALSE(effect.instance.paramArrayWritten);
}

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
  host::Settings().basicSuitePresent = false;
  EXPECT_EQ(Change(kMode), PF_Err_BAD_CALLBACK_PARAM) << "even without an update to make";
  host::Settings().basicSuitePresent = true;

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

// The background check finds a newer version after parameter setup: the button shows at the next
// change of any parameter, and a press runs the dialog before the reveal.
TEST(SplitUpdateButton, RevealedByTheNextChangeAndPressRunsTheDialog) {
  LoadedEffect effect("AE_Kelda_Split");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.params[kButton].ui_flags, PF_PUI_INVISIBLE);

  LoopbackHttpServer server(HttpResponse(200, "3.7"));
  ScopedEnv host("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  for (int i = 0; i < 500 && CompatCallCount("WinHttpCloseHandle") < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  effect.instance.uiUpdates.clear();
  ASSERT_EQ(host::SendUserChangedParam(effect.instance, kMotionBlur), PF_Err_NONE);
  ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
  EXPECT_EQ(effect.instance.uiUpdates[0].index, kButton);
  EXPECT_EQ(effect.instance.uiUpdates[0].def.ui_flags, 0);
  EXPECT_EQ(effect.instance.params[kButton].ui_flags, 0);

  int boxes = 0;
  CompatSetMessageBoxHandler(
      [](void* count, const char*, const char*, UINT) {
        ++*static_cast<int*>(count);
        return IDNO;
      },
      &boxes);
  effect.instance.uiUpdates.clear();
  ASSERT_EQ(host::SendUserChangedParam(effect.instance, kButton), PF_Err_NONE);
  EXPECT_EQ(boxes, 1);
  ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
  EXPECT_EQ(effect.instance.uiUpdates[0].index, kButton);
  EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd_DO_DIALOG), PF_Err_NONE);
  EXPECT_EQ(boxes, 2);
  host::SendCommand(effect.instance, PF_Cmd_GLOBAL_SETDOWN);
}

}  // namespace
