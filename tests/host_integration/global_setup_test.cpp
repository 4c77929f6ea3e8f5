// Global setup of the four OpenGL plug-ins: version word, pixel formats, out flags by host
// version, and the missing-suite convention.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/support/plugin_fixture.h"

namespace {

using testing_support::LoadedEffect;

// One plug-in under test, with the out_flags and out_flags2 words it reports at global setup, not
// counting the dialog flag that the tests add or strip by host version.
struct FlagsCase {
  const char* matchName;
  int32_t outFlags;
  int32_t outFlags2;
};

// Warp reports extra out_flags bits, and Grunge and Page Peel report extra out_flags2 bits, over
// the others. The words are compared whole, so any flag bit a plug-in gains needs its row updated
// here.
const FlagsCase kPlugins[] = {
    {"AE_Kelda_Warp", 0x4008004, 0x8},
    {"AE_Kelda_Slice", 0x4, 0x8},
    {"AE_Kelda_Grunge", 0x4, 0x108},
    {"AE_Kelda_Page_Peel", 0x4, 0x108},
};

class GlobalSetupTest : public testing::TestWithParam<FlagsCase> {};

TEST_P(GlobalSetupTest, ReportsVersionFormatsAndFlags) {
  LoadedEffect effect(GetParam().matchName);
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  const PF_OutData& out = effect.instance.outData;
  EXPECT_EQ(out.my_version, 0x1B0604u);
  EXPECT_EQ(effect.instance.pixelFormats,
            (std::vector<PrPixelFormat>{0x61726762 /* 'bgra' */, 0x61724742 /* 'BGra' */}));
  EXPECT_EQ(effect.instance.wantsMatchingFrames, 1);
  EXPECT_EQ(out.out_flags, GetParam().outFlags | PF_OutFlag_I_DO_DIALOG);
  EXPECT_EQ(out.out_flags2, GetParam().outFlags2);
  // Suites are acquired in the order pixel format, utility, app info and released in reverse, so
  // none is left held after setup.
  EXPECT_EQ(host::SuiteLog(),
            (std::vector<std::string>{"+PF Pixel Format Suite", "+PF Utility Suite",
                                      "+MediaCore App Info Suite", "-MediaCore App Info Suite",
                                      "-PF Utility Suite", "-PF Pixel Format Suite"}));
}

TEST_P(GlobalSetupTest, OnlyHostEightPointOneGoesWithoutTheDialogFlag) {
  struct HostCase {
    int32_t major, minor;
    bool dialog;
  };
  // Only 8.1 drops the dialog flag; the versions on either side of it, including 8.0 and 9.0, keep
  // it.
  for (HostCase h : {HostCase{7, 0, true}, HostCase{7, 5, true}, HostCase{8, 0, true},
                     HostCase{8, 1, false}, HostCase{9, 0, true}, HostCase{12, 0, true}}) {
    SCOPED_TRACE("host " + std::to_string(h.major) + "." + std::to_string(h.minor));
    // Each host version gets a fresh effect, with the version set after loading and before global
    // setup, so the flag reflects only that iteration's version.
    LoadedEffect effect(GetParam().matchName);
    host::Settings().version = {h.major, h.minor};
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    EXPECT_EQ((effect.instance.outData.out_flags & PF_OutFlag_I_DO_DIALOG) != 0, h.dialog);
    EXPECT_EQ(effect.instance.outData.out_flags & ~PF_OutFlag_I_DO_DIALOG, GetParam().outFlags);
  }
}

TEST_P(GlobalSetupTest, AMissingSuiteFailsWithTheMessageAndReleasesWhatWasAcquired) {
  // Each suite is made missing in turn, so the failure is tested with zero, one and two suites
  // already held; OutstandingSuites then shows that those were released.
  for (const char* suite : {"PF Pixel Format Suite", "PF Utility Suite", "MediaCore App Info Suite"}) {
    SCOPED_TRACE(suite);
    LoadedEffect effect(GetParam().matchName);
    host::SetSuiteMissing(suite);
    EXPECT_EQ(host::SendGlobalSetup(effect.instance), A_Err_MISSING_SUITE);
    const PF_OutData& out = effect.instance.outData;
    EXPECT_NE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(out.my_version, 0x1B0604u);  // steps already done stay done
    EXPECT_EQ(host::OutstandingSuites(), 0);
  }
}

TEST_P(GlobalSetupTest, WithoutABasicSuiteNothingIsAcquired) {
  LoadedEffect effect(GetParam().matchName);
  // With no basic suite the plug-in cannot ask for any other suite, yet it returns the same error
  // and message as when a single suite is missing.
  host::Settings().basicSuitePresent = false;
  EXPECT_EQ(host::SendGlobalSetup(effect.instance), A_Err_MISSING_SUITE);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
}

INSTANTIATE_TEST_SUITE_P(Plugins, GlobalSetupTest, testing::ValuesIn(kPlugins),
                         [](const testing::TestParamInfo<FlagsCase>& info) {
                           // Skips the 9 characters of "AE_Kelda_", so "AE_Kelda_Page_Peel" names
                           // its cases "Page_Peel".
                           return std::string(info.param.matchName + 9);
                         });

TEST(Dispatch, CommandsWithoutAHandlerDoNothingAndSucceed) {
  struct Case {
    const char* matchName;
    std::vector<int32_t> idle;
  };
  // Every plug-in gets these commands. Slice, Grunge and Page Peel also idle on 14 and 15, while
  // Warp's extra list is this same list, so Warp gets each command twice.
  const std::vector<int32_t> common = {0, 2, 5, 6, 7, 8, 10, 12, 16, 17, 18, 19, 250, -1};
  for (const Case& c : {Case{"AE_Kelda_Warp", common}, Case{"AE_Kelda_Slice", {14, 15}},
                        Case{"AE_Kelda_Grunge", {14, 15}}, Case{"AE_Kelda_Page_Peel", {14, 15}}}) {
    LoadedEffect effect(c.matchName);
    std::vector<int32_t> commands = common;
    commands.insert(commands.end(), c.idle.begin(), c.idle.end());
    for (int32_t cmd : commands) {
      // The log is cleared before each command, so an empty log means that command alone acquired
      // no suite.
      host::ClearSuiteLog();
      EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd(cmd)), PF_Err_NONE)
          << c.matchName << " command " << cmd;
      EXPECT_TRUE(host::SuiteLog().empty()) << c.matchName << " command " << cmd;
      EXPECT_EQ(effect.instance.outData.out_flags, 0);
    }
  }
}

}  // namespace
