// Plateau Wipe's parameter list as the host stores it in projects, row by row, its command
// entry, and what its parameter handler does with a change.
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

constexpr const char* kPlateauWipe = "AE_Kelda_Plateau_Wipe";
constexpr int32_t kInput = 21, kButton = 22, kNumParams = 23;

using namespace testing_support::param_kinds;

// Every row but 0 (the effect's own layer, which the host supplies). Every slider spans 0 to 100
// with one decimal; the colour is black with alpha 255.
const ExpectedRow kRows[] = {
    {1, kGroup, "Transition Timing", 0x20, 0, 0, 0, 0, 0, 0, nullptr},
    {2, kSlider, "Start", 0x42, 0, 0, 0, 100, 1, kPercent, nullptr},
    {3, kSlider, "End", 0x42, 0, 100, 0, 100, 1, kPercent, nullptr},
    {4, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {5, kSlider, "Lift Clip A", 0x40, 0, 100, 0, 100, 1, 0, nullptr},
    {6, kSlider, "Lift Clip B", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {7, kAngle, "Angle", 0x40, 0, 30 * 65536, 0, 0, 0, 0, nullptr},
    {8, kAngle, "Animation Angle", 0x40, 0, 30 * 65536, 0, 0, 0, 0, nullptr},
    {9, kSlider, "Wipe Feather", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {10, kSlider, "Desaturate", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {11, kSlider, "Contrast", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {12, kSlider, "Colorize", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {13, kColor, "Color", 0x40, 0, 0, 0, 0, 0, 0, nullptr, {255, 0, 0, 0}},
    {14, kCheck, "Enable Motion Blur", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
    {15, kSlider, "Motion Blur", 0x40, 0, 60, 0, 100, 1, 0, nullptr},
    {21, PF_Param_LAYER, "Input", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {22, PF_Param_BUTTON, "Update Available!", 0x42, kHidden, 0, 0, 0, 0, 0, nullptr},
};

class PlateauWipeParamsTest : public testing::Test {
 protected:
  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }
  PF_Err Change(int32_t index) {
    effect.instance.uiUpdates.clear();
    return host::SendUserChangedParam(effect.instance, index);
  }

  LoadedEffect effect{kPlateauWipe};
};

TEST_F(PlateauWipeParamsTest, MatchesTheStoredListRowByRow) {
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.numParams, kNumParams);
  ASSERT_EQ(effect.instance.addedParams.size(), size_t(kNumParams));
  for (const ExpectedRow& row : kRows) ExpectRow(row, effect.instance.addedParams[row.index]);

  // The reserved slots hold Input and the button in place: hidden, never keyframed or read.
  for (int32_t i = 16; i <= 20; ++i) {
    const PF_ParamDef& p = effect.instance.addedParams[i];
    EXPECT_EQ(p.uu.id, i);
    EXPECT_EQ(p.ui_flags & PF_PUI_INVISIBLE, PF_PUI_INVISIBLE) << i;
    EXPECT_EQ(p.flags & PF_ParamFlag_SUPERVISE, 0) << i;
  }
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST_F(PlateauWipeParamsTest, PremiereRegistersInputBeforeAddingIt) {
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.transitionInputs.size(), 1u);
  EXPECT_EQ(effect.instance.transitionInputs[0].index, kInput);
  EXPECT_EQ(effect.instance.transitionInputs[0].paramCount, size_t(kInput));
}

TEST_F(PlateauWipeParamsTest, WithoutTheTransitionSuiteEveryRowIsStillAdded) {
  host::SetSuiteMissing("PF Transition Suite");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_EQ(effect.instance.numParams, kNumParams);
  EXPECT_STREQ(Param(kInput).name, "Input");
}

TEST_F(PlateauWipeParamsTest, FailingAddParamEndsSetupWithItsError) {
  for (const int failAt : {0, 10, 20, 21}) {
    SCOPED_TRACE("add_param fails after " + std::to_string(failAt) + " rows");
    LoadedEffect fresh(kPlateauWipe);
    host::FailCall("add_param", PF_Err_OUT_OF_MEMORY, 1, failAt);
    EXPECT_EQ(host::SendParamsSetup(fresh.instance), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(fresh.instance.params.size(), size_t(1 + failAt));
    EXPECT_EQ(fresh.instance.numParams, 0);
  }
}

TEST_F(PlateauWipeParamsTest, StartAndEndStayOrdered) {
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  // End lowered to 0 while Start is 25: Start follows it down.
  Param(2).u.fs_d.value = 25;
  Param(3).u.fs_d.value = 0;
  ASSERT_EQ(Change(3), PF_Err_NONE);
  ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
  EXPECT_EQ(effect.instance.uiUpdates[0].index, 2);
  EXPECT_EQ(Param(2).u.fs_d.value, 0.0);
  // Start raised past End: End follows it up.
  Param(2).u.fs_d.value = 60;
  ASSERT_EQ(Change(2), PF_Err_NONE);
  EXPECT_EQ(Param(3).u.fs_d.value, 60.0);
  // Equal values are left alone.
  ASSERT_EQ(Change(3), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.uiUpdates.empty());
}

TEST_F(PlateauWipeParamsTest, OwnRowsChangeNothingAndSetNoOutFlag) {
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  for (int32_t own = 5; own <= 15; ++own) {
    ASSERT_EQ(Change(own), PF_Err_NONE) << own;
    EXPECT_TRUE(effect.instance.uiUpdates.empty()) << own;
    EXPECT_EQ(effect.instance.outData.out_flags, 0) << own;
  }
  EXPECT_FALSE(effect.instance.paramArrayWritten);
}

TEST_F(PlateauWipeParamsTest, MissingParamUtilsSuiteFailsTheChangeWith516) {
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  host::SetSuiteMissing("PF Param Utils Suite");
  Param(2).u.fs_d.value = 80;
  Param(3).u.fs_d.value = 50;
  EXPECT_EQ(Change(2), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(Param(3).u.fs_d.value, 50.0);
}

TEST(PlateauWipeEntry, GlobalSetupFlagsAndUnhandledCommands) {
  LoadedEffect effect(kPlateauWipe);
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.outData.out_flags, PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_I_DO_DIALOG);
  EXPECT_EQ(effect.instance.outData.out_flags2, 0x108);
  EXPECT_EQ(effect.instance.pixelFormats,
            (std::vector<PrPixelFormat>{PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}));

  host::Settings().version = PrAppVersion{8, 1};
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.outData.out_flags, PF_OutFlag_NON_PARAM_VARY);

  // Neither the parameter-UI update nor events are handled; nor anything above 18.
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

TEST(PlateauWipeUpdateButton, ANewerVersionShowsItAndAPressRunsTheDialog) {
  LoadedEffect effect(kPlateauWipe);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.params[kButton].ui_flags, PF_PUI_INVISIBLE);

  LoopbackHttpServer server(HttpResponse(200, "3.6.5"));
  ScopedEnv updateHost("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  WaitForBackgroundCheck();
  ASSERT_EQ(server.Requests().size(), 1u);

  // Known only after setup: the next change of any row reveals it.
  effect.instance.uiUpdates.clear();
  ASSERT_EQ(host::SendUserChangedParam(effect.instance, 10), PF_Err_NONE);  // Desaturate
  ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
  EXPECT_EQ(effect.instance.uiUpdates[0].index, kButton);
  EXPECT_EQ(effect.instance.params[kButton].ui_flags, 0);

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
  LoadedEffect again(kPlateauWipe);
  ASSERT_EQ(host::SendParamsSetup(again.instance), PF_Err_NONE);
  EXPECT_EQ(again.instance.params[kButton].ui_flags, 0);
}

}  // namespace
