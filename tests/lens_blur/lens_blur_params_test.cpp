// Lens Blur's parameter list as the host stores it in projects, row by row, its command entry,
// and what its parameter handler does with a change.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <compat_control.h>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/compat/loopback_http_server.h"
#include "tests/compat/scoped_env.h"
#include "tests/support/param_rows.h"
#include "tests/support/plugin_fixture.h"

namespace {

using testing_support::ExpectedRow;
using testing_support::ExpectRow;
using testing_support::LoadedEffect;

constexpr const char* kLensBlur = "AE_Kelda_Lens_Blur";
constexpr int32_t kStart = 2, kEnd = 3, kInput = 19, kButton = 20, kNumParams = 21;

constexpr int P = PF_ValueDisplayFlag_PERCENT;

// Every row but 0 (the effect's own layer, which the host supplies) and the reserved slots
// (apart).
const ExpectedRow kRows[] = {
    {1, PF_Param_GROUP_START, "Transition Timing", 0x20, 0, 0, 0, 0, 0, 0, nullptr},
    {2, PF_Param_FLOAT_SLIDER, "Start", 0x42, 0, 0, 0, 100, 1, P, nullptr},
    {3, PF_Param_FLOAT_SLIDER, "End", 0x42, 0, 100, 0, 100, 1, P, nullptr},
    {4, PF_Param_GROUP_END, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {5, PF_Param_FLOAT_SLIDER, "Blur", 0x40, 0, 30, 0, 100, 1, 0, nullptr},
    {6, PF_Param_FLOAT_SLIDER, "Iris Blades", 0x40, 0, 5, 3, 10, 0, 0, nullptr},
    {7, PF_Param_FLOAT_SLIDER, "Iris Roundness", 0x40, 0, 25, 0, 100, 1, 0, nullptr},
    {8, PF_Param_ANGLE, "Rotation", 0x40, 0, 55 * 65536, 0, 0, 0, 0, nullptr},
    {9, PF_Param_FLOAT_SLIDER, "Diffraction Rings", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {10, PF_Param_FLOAT_SLIDER, "Highlights", 0x40, 0, 90, 0, 100, 1, 0, nullptr},
    {11, PF_Param_FLOAT_SLIDER, "RGB Split", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
    {12, PF_Param_FLOAT_SLIDER, "Dissolve Time", 0x40, 0, 40, 0, 100, 1, P, nullptr},
    {13, PF_Param_POPUP, "Edge Behavior", 0x42, 0, 2, 0, 0, 0, 0,
     "Repeat|Mirror Repeat|Repeat Edge Pixels|Transparent"},
    {19, PF_Param_LAYER, "Input", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {20, PF_Param_BUTTON, "Update Available!", 0x42, PF_PUI_INVISIBLE, 0, 0, 0, 0, 0, nullptr},
};

class LensBlurParamsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE); }
  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }
  PF_Err Change(int32_t index) {
    effect.instance.uiUpdates.clear();
    return host::SendUserChangedParam(effect.instance, index);
  }

  LoadedEffect effect{kLensBlur};
};

TEST_F(LensBlurParamsTest, MatchesTheStoredListRowByRow) {
  EXPECT_EQ(effect.instance.numParams, kNumParams);
  ASSERT_EQ(effect.instance.addedParams.size(), size_t(kNumParams));
  for (const ExpectedRow& row : kRows) ExpectRow(row, effect.instance.addedParams[row.index]);
  // The reserved slots hold Input and the button in place: hidden, never keyframed or read.
  for (int32_t i = 14; i <= 18; ++i) {
    const PF_ParamDef& p = effect.instance.addedParams[i];
    EXPECT_EQ(p.uu.id, i);
    EXPECT_EQ(p.ui_flags & PF_PUI_INVISIBLE, PF_PUI_INVISIBLE) << i;
    EXPECT_EQ(p.flags & PF_ParamFlag_SUPERVISE, 0) << i;
  }
  // No effect row is hidden.
  for (int32_t i = 5; i <= 13; ++i) EXPECT_EQ(effect.instance.addedParams[i].ui_flags, 0) << i;
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST_F(LensBlurParamsTest, PremiereRegistersInputBeforeAddingIt) {
  ASSERT_EQ(effect.instance.transitionInputs.size(), 1u);
  EXPECT_EQ(effect.instance.transitionInputs[0].index, kInput);
  EXPECT_EQ(effect.instance.transitionInputs[0].paramCount, size_t(kInput));
}

TEST(LensBlurSetup, OtherHostsRegisterNoTransitionInput) {
  LoadedEffect effect(kLensBlur);
  host::Settings().applId = FourCc("FXTC");
  host::SetSuiteMissing("PF Transition Suite");  // not even asked for
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_EQ(effect.instance.outData.out_flags, 0);
  EXPECT_EQ(effect.instance.numParams, kNumParams);
}

TEST(LensBlurSetup, WithoutTheTransitionSuiteEveryRowIsStillAdded) {
  LoadedEffect effect(kLensBlur);
  host::SetSuiteMissing("PF Transition Suite");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_EQ(effect.instance.numParams, kNumParams);
  EXPECT_STREQ(effect.instance.params[kInput].name, "Input");
}

TEST(LensBlurSetup, FailingAddParamEndsSetupWithItsErrorAndNoCount) {
  for (const int failAt : {0, 5, 13, 19}) {
    SCOPED_TRACE("add_param fails after " + std::to_string(failAt) + " rows");
    LoadedEffect fresh(kLensBlur);
    host::FailCall("add_param", PF_Err_OUT_OF_MEMORY, 1, failAt);
    EXPECT_EQ(host::SendParamsSetup(fresh.instance), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(fresh.instance.params.size(), size_t(1 + failAt));
    EXPECT_EQ(fresh.instance.numParams, 0);
  }
}

TEST_F(LensBlurParamsTest, StartAndEndStayOrdered) {
  // Start raised to 80 while End is 70: End follows it up.
  Param(kStart).u.fs_d.value = 80;
  Param(kEnd).u.fs_d.value = 70;
  ASSERT_EQ(Change(kStart), PF_Err_NONE);
  ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
  EXPECT_EQ(effect.instance.uiUpdates[0].index, kEnd);
  EXPECT_EQ(effect.instance.uiUpdates[0].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
  EXPECT_EQ(Param(kEnd).u.fs_d.value, 80.0);
  // End lowered below Start: Start follows it down.
  Param(kEnd).u.fs_d.value = 25;
  ASSERT_EQ(Change(kEnd), PF_Err_NONE);
  EXPECT_EQ(Param(kStart).u.fs_d.value, 25.0);
  // Equal values, and End raised above Start, are left alone.
  ASSERT_EQ(Change(kEnd), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.uiUpdates.empty());
  Param(kEnd).u.fs_d.value = 90;
  ASSERT_EQ(Change(kEnd), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.uiUpdates.empty());
  EXPECT_FALSE(effect.instance.paramArrayWritten);
}

TEST_F(LensBlurParamsTest, OwnRowsChangeNothingAndSetNoOutFlag) {
  for (int32_t own = 5; own <= 13; ++own) {
    ASSERT_EQ(Change(own), PF_Err_NONE) << own;
    EXPECT_TRUE(effect.instance.uiUpdates.empty()) << own;
    EXPECT_EQ(effect.instance.outData.out_flags, 0) << own;
  }
  EXPECT_FALSE(effect.instance.paramArrayWritten);
}

TEST_F(LensBlurParamsTest, MissingSuitesFailTheChangeWith516) {
  // Without the basic suite nothing can be bound, whichever row changed.
  host::Settings().basicSuitePresent = false;
  EXPECT_EQ(Change(10), PF_Err_BAD_CALLBACK_PARAM);
  host::Settings().basicSuitePresent = true;
  // Without the Param Utils suite the Start/End rule cannot move End.
  host::SetSuiteMissing("PF Param Utils Suite");
  Param(kStart).u.fs_d.value = 80;
  Param(kEnd).u.fs_d.value = 50;
  EXPECT_EQ(Change(kStart), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(Param(kEnd).u.fs_d.value, 50.0);
}

TEST_F(LensBlurParamsTest, FailingUpdateBecomesTheResultAndSkipsTheReveal) {
  Param(kStart).u.fs_d.value = 70;
  Param(kEnd).u.fs_d.value = 20;
  host::FailCall("PF_UpdateParamUI", PF_Err_OUT_OF_MEMORY);
  EXPECT_EQ(Change(kStart), PF_Err_OUT_OF_MEMORY);
  EXPECT_EQ(host::CallCount("PF_UpdateParamUI"), 1);
}

TEST(LensBlurEntry, GlobalSetupFlagsAndTheCommandsItLeavesAlone) {
  LoadedEffect effect(kLensBlur);
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.outData.out_flags, PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_I_DO_DIALOG);
  EXPECT_EQ(effect.instance.outData.out_flags2,
            PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG |
                PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS);
  EXPECT_EQ(effect.instance.pixelFormats,
            (std::vector<PrPixelFormat>{PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}));

  host::Settings().version = PrAppVersion{8, 1};
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.outData.out_flags, PF_OutFlag_NON_PARAM_VARY);

  // The dispatch of the wipe transitions: neither the parameter-UI update nor events are
  // handled, nor anything above 18.
  for (const int command : {0, 2, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 19, 1000}) {
    const PF_Cmd cmd = PF_Cmd(command);
    effect.instance.pixelFormats.clear();
    EXPECT_EQ(host::SendCommand(effect.instance, cmd), PF_Err_NONE) << cmd;
    EXPECT_EQ(effect.instance.outData.out_flags, 0) << cmd;
    EXPECT_EQ(effect.instance.outData.num_params, 0) << cmd;
    EXPECT_TRUE(effect.instance.pixelFormats.empty()) << cmd;
  }
  host::SendCommand(effect.instance, PF_Cmd_GLOBAL_SETDOWN);
}

// Waits until the background check that global setup started has closed its three handles.
void WaitForBackgroundCheck() {
  for (int i = 0; i < 500 && CompatCallCount("WinHttpCloseHandle") < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(LensBlurUpdateButton, ANewerVersionShowsItAndAPressRunsTheDialog) {
  LoadedEffect effect(kLensBlur);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.params[kButton].ui_flags, PF_PUI_INVISIBLE);

  LoopbackHttpServer server(HttpResponse(200, "3.6.5"));
  ScopedEnv updateHost("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  WaitForBackgroundCheck();
  ASSERT_EQ(server.Requests().size(), 1u);

  // Known only after setup: the next change of any row (Highlights here) reveals it, with the
  // only update call that change makes.
  effect.instance.uiUpdates.clear();
  ASSERT_EQ(host::SendUserChangedParam(effect.instance, 10), PF_Err_NONE);
  ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
  EXPECT_EQ(effect.instance.uiUpdates[0].index, kButton);
  EXPECT_EQ(effect.instance.params[kButton].ui_flags, 0);
  EXPECT_EQ(effect.instance.outData.out_flags, 0);

  int boxes = 0;
  CompatSetMessageBoxHandler(
      [](void* count, const char*, const char*, UINT) {
        ++*static_cast<int*>(count);
        return IDNO;
      },
      &boxes);
  EXPECT_EQ(host::SendUserChangedParam(effect.instance, kButton), PF_Err_NONE);
  EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd_DO_DIALOG), PF_Err_NONE);
  EXPECT_EQ(boxes, 2);
  CompatSetMessageBoxHandler(nullptr, nullptr);

  // A new instance knows it from the start.
  LoadedEffect again(kLensBlur);
  ASSERT_EQ(host::SendParamsSetup(again.instance), PF_Err_NONE);
  EXPECT_EQ(again.instance.params[kButton].ui_flags, 0);
}

}  // namespace
