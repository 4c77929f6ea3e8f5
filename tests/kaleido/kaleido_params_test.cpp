// The Kaleido plug-in as the host sees it: its PiPL, global setup, command table, the parameter
// list as projects store it (row by row), the transition-input registration, and the
// user-changed-param handler (Start and End, the update button's press and reveal).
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
using testing_support::ExpectRows;
using testing_support::LoadedEffect;
using testing_support::TailRows;
using testing_support::TimingRows;

constexpr int32_t kInput = 26, kButton = 27, kNumParams = 28;
constexpr int P = PF_ValueDisplayFlag_PERCENT;

// Rows 5 to 20 as the host stores them; 21 to 25 are the reserved slots.
std::vector<ExpectedRow> KaleidoRows() {
  std::vector<ExpectedRow> rows = TimingRows();
  const std::vector<ExpectedRow> own = {
      {5, PF_Param_POPUP, "Segments", 0x42, 0, 3, 0, 0, 0, 0, "8|12|16|20|24|28"},
      {6, PF_Param_FLOAT_SLIDER, "Zoom", 0x40, 0, 1200, 0, 4000, 1, 0, nullptr},
      {7, PF_Param_FLOAT_SLIDER, "Inner Zoom", 0x40, 0, 400, 0, 4000, 1, 0, nullptr},
      {8, PF_Param_POINT, "Inner Zoom Center", 0, 0, 50 * 65536, 50 * 65536, 0, 0, 0, nullptr},
      {9, PF_Param_FLOAT_SLIDER, "Zoom Time", 0x40, 0, 100, 0, 100, 1, P, nullptr},
      {10, PF_Param_FLOAT_SLIDER, "Rotation", 0x40, 0, -1, -2, 2, 0, 0, nullptr},
      {11, PF_Param_ANGLE, "Rotation Angle", 0x40, 0, -45 * 65536, 0, 0, 0, 0, nullptr},
      {12, PF_Param_FLOAT_SLIDER, "Inner Rotation", 0x40, 0, 1, -2, 2, 0, 0, nullptr},
      {13, PF_Param_FLOAT_SLIDER, "Rotation Time", 0x40, 0, 80, 0, 100, 1, P, nullptr},
      {14, PF_Param_ANGLE, "Wipe Angle", 0x40, 0, 0, 0, 0, 0, 0, nullptr},
      {15, PF_Param_FLOAT_SLIDER, "Wipe Feather", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
      {16, PF_Param_FLOAT_SLIDER, "Wipe Time", 0x40, 0, 50, 0, 100, 1, P, nullptr},
      {17, PF_Param_POPUP, "Motion", 0x42, 0, 5, 0, 0, 0, 0,
       "None|Top Right|Top Left|Bottom Right|Bottom Left"},
      {18, PF_Param_FLOAT_SLIDER, "Motion Time", 0x40, 0, 50, 0, 100, 1, P, nullptr},
      {19, PF_Param_CHECKBOX, "Enable Motion Blur", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
      {20, PF_Param_FLOAT_SLIDER, "Motion Blur", 0x40, 0, 10, 0, 100, 1, 0, nullptr},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  for (const ExpectedRow& tail : TailRows(kInput, false)) rows.push_back(tail);
  return rows;
}

TEST(KaleidoPlugin, PiplDescribesTheTransition) {
  host::Pipl pipl;
  std::string error;
  ASSERT_TRUE(host::ReadPiplFile(std::string(KELDA_PLUGIN_DIR) + "/AE_Kelda_Kaleido.pipl", &pipl,
                                 &error))
      << error;
  EXPECT_EQ(pipl.PascalString("name"), "Kelda Kaleido");
  EXPECT_EQ(pipl.PascalString("catg"), "Veltro 4");
  EXPECT_EQ(pipl.PascalString("eMNA"), "AE_Kelda_Kaleido");
  EXPECT_EQ(pipl.U32("eGLO"), 0x24u);
  EXPECT_EQ(pipl.U32("eGL2"), 0x108u);
}

TEST(KaleidoPlugin, GlobalSetupSetsItsFlagsAndTheDialogFlagUnlessHostEightPointOne) {
  for (const bool eightOne : {false, true}) {
    LoadedEffect effect("AE_Kelda_Kaleido");
    if (eightOne) host::Settings().version = {8, 1};
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    EXPECT_EQ(effect.instance.outData.out_flags,
              PF_OutFlag_NON_PARAM_VARY | (eightOne ? 0 : PF_OutFlag_I_DO_DIALOG));
    EXPECT_EQ(effect.instance.outData.out_flags2,
              PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG |
                  PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS);
    EXPECT_EQ(effect.instance.pixelFormats,
              (std::vector<PrPixelFormat>{PrPixelFormat_BGRA_4444_8u,
                                          PrPixelFormat_BGRA_4444_32f}));
  }
}

TEST(KaleidoPlugin, CommandsWithoutARowReturnZeroAndDoNothing) {
  LoadedEffect effect("AE_Kelda_Kaleido");
  for (const int cmd : {0, 2, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 19, 40}) {
    EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd(cmd)), PF_Err_NONE) << cmd;
    EXPECT_EQ(effect.instance.outData.out_flags, 0) << cmd;
    EXPECT_EQ(effect.instance.outData.num_params, 0) << cmd;
  }
  EXPECT_EQ(host::CallCount("add_param"), 0);
}

TEST(KaleidoParams, MatchTheStoredListRowByRow) {
  LoadedEffect effect("AE_Kelda_Kaleido");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.numParams, kNumParams);
  ASSERT_EQ(int32_t(effect.instance.addedParams.size()), kNumParams);
  ExpectRows(KaleidoRows(), effect.instance.addedParams);
  for (int32_t i = 21; i <= 25; ++i) {
    const PF_ParamDef& slot = effect.instance.addedParams[i];
    EXPECT_EQ(slot.uu.id, i);
    EXPECT_NE(slot.ui_flags & PF_PUI_INVISIBLE, 0) << "reserved slot " << i;
    EXPECT_EQ(slot.flags & PF_ParamFlag_SUPERVISE, 0) << "reserved slot " << i;
  }
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST(KaleidoParams, PremiereRegistersInputBeforeAddingIt) {
  LoadedEffect effect("AE_Kelda_Kaleido");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.transitionInputs.size(), 1u);
  EXPECT_EQ(effect.instance.transitionInputs[0].index, kInput);
  EXPECT_EQ(effect.instance.transitionInputs[0].paramCount, size_t(kInput));
}

TEST(KaleidoParams, OtherHostsRegisterNothing) {
  LoadedEffect effect("AE_Kelda_Kaleido");
  host::Settings().applId = FourCc("FXTC");
  host::SetSuiteMissing("PF Transition Suite");  // not even asked for
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_EQ(effect.instance.outData.out_flags, 0);
  EXPECT_EQ(effect.instance.numParams, kNumParams);
}

TEST(KaleidoParams, PremiereWithoutTransitionSuiteShowsTheMessageAndAddsEveryRow) {
  LoadedEffect effect("AE_Kelda_Kaleido");
  host::SetSuiteMissing("PF Transition Suite");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_EQ(effect.instance.numParams, kNumParams);
  ASSERT_EQ(int32_t(effect.instance.params.size()), kNumParams);
  EXPECT_STREQ(effect.instance.params[kInput].name, "Input");
}

TEST(KaleidoParams, AFailingAddEndsSetupWithItsErrorAndNoCount) {
  for (const int failAt : {0, 7, kNumParams - 2}) {
    SCOPED_TRACE("add_param fails after " + std::to_string(failAt) + " rows");
    LoadedEffect effect("AE_Kelda_Kaleido");
    host::FailCall("add_param", PF_Err_OUT_OF_MEMORY, 1, failAt);
    EXPECT_EQ(host::SendParamsSetup(effect.instance), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(effect.instance.params.size(), size_t(1 + failAt));
    EXPECT_EQ(effect.instance.numParams, 0);
  }
}

// The handler on a set-up instance.
class KaleidoChangeTest : public testing::Test {
 protected:
  void SetUp() override {
    effect = std::make_unique<LoadedEffect>("AE_Kelda_Kaleido");
    ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
    Instance().uiUpdates.clear();
  }
  host::EffectInstance& Instance() { return effect->instance; }
  double& Value(int32_t index) { return Instance().params[index].u.fs_d.value; }

  std::unique_ptr<LoadedEffect> effect;
};

TEST_F(KaleidoChangeTest, StartAndEndStayInOrder) {
  struct Case {
    double start, end;
    int32_t changed;
    int32_t updated;  // -1: no update
    double value;
  };
  const Case cases[] = {
      {60, 50, 2, 3, 60},  // End moves up to Start
      {50, 40, 3, 2, 40},  // Start moves down to End
      {50, 50, 2, -1, 0},  // equal values stay
      {20, 90, 3, -1, 0},  // raising End asks nothing
      {10, 90, 2, -1, 0},  // nor lowering Start
  };
  for (const Case& c : cases) {
    Value(2) = c.start;
    Value(3) = c.end;
    Instance().uiUpdates.clear();
    EXPECT_EQ(host::SendUserChangedParam(Instance(), c.changed), PF_Err_NONE);
    if (c.updated < 0) {
      EXPECT_TRUE(Instance().uiUpdates.empty()) << c.start << " " << c.end;
      continue;
    }
    ASSERT_EQ(Instance().uiUpdates.size(), 1u);
    EXPECT_EQ(Instance().uiUpdates[0].index, c.updated);
    EXPECT_EQ(Instance().uiUpdates[0].def.u.fs_d.value, c.value);
    EXPECT_EQ(Instance().uiUpdates[0].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
  }
}

TEST_F(KaleidoChangeTest, EffectRowsAskNothingAndSetNoFlag) {
  for (int32_t index = 5; index <= 20; ++index) {
    EXPECT_EQ(host::SendUserChangedParam(Instance(), index), PF_Err_NONE) << index;
    EXPECT_EQ(Instance().outData.out_flags, 0) << index;
  }
  EXPECT_TRUE(Instance().uiUpdates.empty());
}

TEST_F(KaleidoChangeTest, WithoutABasicSuiteEveryChangeFails) {
  host::Settings().basicSuitePresent = false;
  for (const int32_t index : {2, 6, kButton})
    EXPECT_EQ(host::SendUserChangedParam(Instance(), index), PF_Err_BAD_CALLBACK_PARAM) << index;
  EXPECT_TRUE(Instance().uiUpdates.empty());
}

TEST_F(KaleidoChangeTest, WithoutParamUtilsTheOrderingFails) {
  host::SetSuiteMissing("PF Param Utils Suite");
  Value(2) = 70;
  Value(3) = 50;
  EXPECT_EQ(host::SendUserChangedParam(Instance(), 2), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(Instance().uiUpdates.empty());
}

TEST_F(KaleidoChangeTest, AnUpdateFoundLaterIsRevealedByTheNextChangeAndThePressRunsTheDialog) {
  ASSERT_EQ(Instance().params[kButton].ui_flags, PF_PUI_INVISIBLE);
  LoopbackHttpServer server(HttpResponse(200, "3.6.5\n"));
  ScopedEnv updateHost("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);

  // Once the background check has its answer, a change of an effect row reveals the button, and
  // does nothing else.
  for (int i = 0; i < 500 && Instance().uiUpdates.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(host::SendUserChangedParam(Instance(), 15), PF_Err_NONE);
  }
  ASSERT_EQ(Instance().uiUpdates.size(), 1u);
  EXPECT_EQ(Instance().uiUpdates[0].index, kButton);
  EXPECT_EQ(Instance().uiUpdates[0].def.ui_flags, 0);

  // The press asks the server again and shows the answer, then reveals the button once more.
  std::vector<std::string> boxes;
  CompatSetMessageBoxHandler(
      [](void* self, const char* text, const char*, UINT) {
        static_cast<std::vector<std::string>*>(self)->push_back(text);
        return IDNO;
      },
      &boxes);
  Instance().uiUpdates.clear();
  ASSERT_EQ(host::SendUserChangedParam(Instance(), kButton), PF_Err_NONE);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_GE(server.Requests().size(), 2u);
  ASSERT_EQ(Instance().uiUpdates.size(), 1u);
  EXPECT_EQ(Instance().uiUpdates[0].index, kButton);

  // A failing update of the ordering is the result, and the reveal is skipped.
  Instance().uiUpdates.clear();
  host::FailCall("PF_UpdateParamUI", PF_Err_OUT_OF_MEMORY, 1);
  Value(2) = 80;
  Value(3) = 10;
  EXPECT_EQ(host::SendUserChangedParam(Instance(), 3), PF_Err_OUT_OF_MEMORY);
  EXPECT_TRUE(Instance().uiUpdates.empty());
  CompatSetMessageBoxHandler(nullptr, nullptr);
}

}  // namespace
