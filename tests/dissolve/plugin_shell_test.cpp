// The Dissolve plug-in's shell as the editor meets it: its exports, its PiPL, its command table
// and its global setup.
#include <compat_control.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/lib/host_calls.h"
#include "host/lib/pipl.h"
#include "host/lib/suite_registry.h"
#include "tests/support/temp_folder.h"
#include "tests/support/plugin_fixture.h"

namespace {

using testing_support::LoadedEffect;

constexpr char kDissolve[] = "AE_Kelda_Dissolve";
constexpr int32_t kOutFlags = 0x4028004;  // non-param-vary, custom UI, refresh UI, update-params UI
constexpr int32_t kOutFlags2 = 0x108;     // groups start collapsed, preserves opaque pixels

TEST(DissolveExports, EffectMainAndTheOptimusValue) {
  LoadedEffect effect(kDissolve);
  void* handle = effect.plugin.handle;
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(dlsym(handle, "EffectMain"), nullptr);
  const auto* optimus = static_cast<const int32_t*>(dlsym(handle, "NvOptimusEnablementCuda"));
  ASSERT_NE(optimus, nullptr);
  EXPECT_EQ(*optimus, 1);
  // The plug-in's own code and data, the CUDA kernel's image included, stay inside the library.
  for (const char* hidden : {"kDissolveCudaFatbin", "kDissolveCudaFatbinSize", "ThisPlugin",
                             "DissolveRunCross", "UpdateCheckResult", "GpuDisabledFlag"})
    EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
}

TEST(DissolvePipl, DeclaresTheDissolveEffect) {
  LoadedEffect effect(kDissolve);
  host::Pipl pipl;
  std::string error;
  ASSERT_TRUE(host::ReadPluginPipl(effect.plugin, &pipl, &error)) << error;
  EXPECT_EQ(pipl.PascalString("name"), "Kelda Dissolve");
  EXPECT_EQ(pipl.PascalString("catg"), "Dissolve");
  EXPECT_EQ(pipl.PascalString("eMNA"), kDissolve);
  // The resource declares the dialog flag that global setup adds on every host but 8.1.
  EXPECT_EQ(pipl.U32("eGLO"), 0x4028024u);
  EXPECT_EQ(pipl.U32("eGL2"), 0x108u);
  EXPECT_EQ(pipl.U32("eVER"), 0x80001u);
  EXPECT_EQ(pipl.U32("aeFL"), 8u);
}

TEST(DissolveDispatch, CommandsWithoutAHandlerDoNothingAndSucceed) {
  LoadedEffect effect(kDissolve);
  // Global setdown, update-params-UI and the sequence commands included.
  for (int32_t cmd : {0, 2, 3, 5, 6, 7, 8, 10, 12, 14, 16, 17, 18, 19, 250, -1}) {
    host::ClearSuiteLog();
    host::ClearCallCounts();
    EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd(cmd)), PF_Err_NONE) << "command " << cmd;
    EXPECT_TRUE(host::SuiteLog().empty()) << "command " << cmd;
    EXPECT_EQ(effect.instance.outData.out_flags, 0) << "command " << cmd;
    EXPECT_EQ(effect.instance.outData.my_version, 0u) << "command " << cmd;
  }
}

class DissolveGlobalSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    // Marker folders of the test's own, so that no marker of the machine is seen.
    CompatSetKnownFolder(&FOLDERID_RoamingAppData, roaming.path.c_str());
    CompatSetKnownFolder(&FOLDERID_ProgramData, programData.path.c_str());
  }

  LoadedEffect effect{kDissolve};
  TempFolder roaming, programData;
};

TEST_F(DissolveGlobalSetupTest, ReportsVersionTheFloatFormatAndFlags) {
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  const PF_OutData& out = effect.instance.outData;
  EXPECT_EQ(out.my_version, 0x1B060Cu);  // 3.6, release, build 12
  EXPECT_EQ(effect.instance.pixelFormats, (std::vector<PrPixelFormat>{0x61724742 /* 'BGra' */}));
  EXPECT_EQ(effect.instance.wantsMatchingFrames, 1);
  EXPECT_EQ(out.out_flags, kOutFlags | PF_OutFlag_I_DO_DIALOG);
  EXPECT_EQ(out.out_flags2, kOutFlags2);
  // Application info 0 is asked for before the version.
  EXPECT_EQ(host::CallCount("GetAppInfo"), 2);
  EXPECT_EQ(host::SuiteLog(),
            (std::vector<std::string>{"+PF Pixel Format Suite", "+PF Utility Suite",
                                      "+MediaCore App Info Suite", "-MediaCore App Info Suite",
                                      "-PF Utility Suite", "-PF Pixel Format Suite"}));
}

TEST_F(DissolveGlobalSetupTest, OnlyHostEightPointOneGoesWithoutTheDialogFlag) {
  struct HostCase {
    int32_t major, minor;
    bool dialog;
  };
  for (HostCase h : {HostCase{7, 0, true}, HostCase{8, 0, true}, HostCase{8, 1, false},
                     HostCase{11, 0, true}, HostCase{12, 1, true}}) {
    SCOPED_TRACE("host " + std::to_string(h.major) + "." + std::to_string(h.minor));
    host::Settings().version = {h.major, h.minor};
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    EXPECT_EQ(effect.instance.outData.out_flags,
              kOutFlags | (h.dialog ? PF_OutFlag_I_DO_DIALOG : 0));
  }
}

TEST_F(DissolveGlobalSetupTest, ProbesOnlyTheGpuMarker) {
  // A realtime marker is there to be found; the Dissolve plug-in never looks for it.
  roaming.AddFile("Adobe/Premiere Pro/Orvane Plugin Data/REALTIME_RENDER_FLAG.xml");
  CompatResetCallCounts();
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  // "DISABLE_GPU.xml" under roaming application data, then under program data.
  EXPECT_EQ(CompatCallCount("CreateFileW"), 2u);
  EXPECT_EQ(CompatCallCount("SHGetKnownFolderPath"), 2u);
}

TEST_F(DissolveGlobalSetupTest, AMissingSuiteFailsWithTheMessageAndReleasesWhatWasAcquired) {
  for (const char* suite :
       {"PF Pixel Format Suite", "PF Utility Suite", "MediaCore App Info Suite"}) {
    SCOPED_TRACE(suite);
    host::ClearFaults();
    host::SetSuiteMissing(suite);
    EXPECT_EQ(host::SendGlobalSetup(effect.instance), A_Err_MISSING_SUITE);
    const PF_OutData& out = effect.instance.outData;
    EXPECT_NE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(out.my_version, 0x1B060Cu);  // steps already done stay done
    EXPECT_EQ(host::OutstandingSuites(), 0);
  }
}

}  // namespace
