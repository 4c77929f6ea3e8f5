// What every OpenGL transition's parameter code and command entry share, checked for each of the
// ten plug-ins: the timing rows, the reserved slots, "Input" (registered as the transition's
// second input in Premiere Pro only) and the update button; parameter setup's failures; the
// user-changed-param rules (Start before End, rows without a handler, missing suites, a failing
// update, the button's reveal and press); the commands without a handler; the PiPL; global setup
// (version, formats, flags, and the markers and host version that the GPU filter answers by).
//
// ctest runs every test in a process of its own. Run in one process, a plug-in keeps a newer
// version once found: the tests that find one come last.
#include <compat_control.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/lib/gpu_render.h"
#include "host/lib/host_calls.h"
#include "host/lib/pipl.h"
#include "host/lib/suite_registry.h"
#include "tests/compat/loopback_http_server.h"
#include "tests/compat/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/param_rows.h"
#include "tests/support/param_rules.h"
#include "tests/support/pipl_bytes.h"

namespace {

using namespace testing_support;

// Runs each test body once per plug-in description passed to the instantiations below. Row
// numbers, counts, flags and names all come from GetParam, so no test hard-codes a plug-in's
// layout.
class ParamFrameTest : public testing::TestWithParam<OpenGlPlugin> {
 protected:
  const OpenGlPlugin& Plugin() const { return GetParam(); }

  // The own rows (5 to lastOwnRow) and "Input": what the user can change that no rule of the
  // frame takes up.
  std::vector<int32_t> RowsWithoutAHandler() const {
    // Scans the own rows from 5 to lastOwnRow and drops any listed in rowsWithHandlers, then
    // appends Input whatever its number. For example, lastOwnRow 7 with handlers {6} gives {5, 7,
    // input}. The list is never empty, and its front is the first unhandled own row.
    std::vector<int32_t> rows;
    const std::vector<int32_t>& handled = Plugin().rowsWithHandlers;
    for (int32_t i = 5; i <= Plugin().lastOwnRow; ++i)
      if (std::find(handled.begin(), handled.end(), i) == handled.end()) rows.push_back(i);
    rows.push_back(Plugin().input);
    return rows;
  }
};

// Parameter setup must leave numParams, the host's record of added rows and the param array all at
// the plug-in's count. The size asserts come before any indexing of addedParams. The tail from
// Input on is compared with the button hidden (false), because no newer version is known yet.
TEST_P(ParamFrameTest, TimingRowsReservedSlotsInputAndButtonFrameTheOwnRows) {
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.numParams, Plugin().numParams);
  ASSERT_EQ(int32_t(effect.instance.addedParams.size()), Plugin().numParams);
  ASSERT_EQ(int32_t(effect.instance.params.size()), Plugin().numParams);
  ExpectRows(TimingRows(), effect.instance.addedParams);
  ExpectRows(TailRows(Plugin().input, false), effect.instance.addedParams);
  // The reserved slots keep Input and the button in place: hidden, never supervised.
  for (int32_t i = Plugin().lastOwnRow + 1; i < Plugin().input; ++i) {
    const PF_ParamDef& p = effect.instance.addedParams[size_t(i)];
    EXPECT_EQ(p.uu.id, i);
    EXPECT_EQ(p.ui_flags & PF_PUI_INVISIBLE, PF_PUI_INVISIBLE) << i;
    EXPECT_EQ(p.flags & PF_ParamFlag_SUPERVISE, 0) << i;
  }
  // The button always sits directly after Input; later tests address it only through
  // Plugin().button.
  EXPECT_EQ(Plugin().button, Plugin().input + 1);
  // Every suite acquired during setup must be released again by the time setup returns.
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

// Under the default host settings, one transition input is registered at Input's index. Its
// paramCount equals that index, which shows the registration happened while only rows 0 to input -
// 1 existed, before Input itself was added.
TEST_P(ParamFrameTest, PremiereRegistersInputAsTheSecondInputBeforeAddingIt) {
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.transitionInputs.size(), 1u);
  EXPECT_EQ(effect.instance.transitionInputs[0].index, Plugin().input);
  EXPECT_EQ(effect.instance.transitionInputs[0].paramCount, size_t(Plugin().input));
  EXPECT_EQ(effect.instance.outData.out_flags, 0);
}

// The "FXTC" application id takes the host out of Premiere Pro. The transition suite is marked
// missing as well; an empty message and zero out_flags then show it is never acquired there.
TEST_P(ParamFrameTest, OtherHostsRegisterNoTransitionInput) {
  LoadedEffect effect(Plugin().matchName);
  host::Settings().applId = FourCc("FXTC");
  host::SetSuiteMissing("PF Transition Suite");  // not even asked for
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_EQ(effect.instance.outData.out_flags, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "");
  EXPECT_EQ(effect.instance.numParams, Plugin().numParams);
}

// The missing suite sets the display-error flag and the message but does not fail setup. Every
// row, Input included, is still added and counted.
TEST_P(ParamFrameTest, PremiereWithoutTheTransitionSuiteShowsTheMessageAndAddsEveryRow) {
  LoadedEffect effect(Plugin().matchName);
  host::SetSuiteMissing("PF Transition Suite");
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_TRUE(effect.instance.transitionInputs.empty());
  EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_EQ(effect.instance.numParams, Plugin().numParams);
  ASSERT_EQ(int32_t(effect.instance.params.size()), Plugin().numParams);
  EXPECT_STREQ(effect.instance.params[size_t(Plugin().input)].name, "Input");
}

// FailCall lets failAt adds succeed and fails the next one, as the count of failAt + 1 calls
// shows. params holds one more entry than the adds because of the own layer, so the adds number
// numParams - 1, and the range up to numParams - 2 fails each of them in turn. Setup returns the
// error, leaves numParams at 0 and makes no further add.
TEST_P(ParamFrameTest, AFailingAddParamEndsSetupWithItsErrorAndNoCount) {
  // After each number of rows added, the button's add among them.
  for (int failAt = 0; failAt <= Plugin().numParams - 2; ++failAt) {
    SCOPED_TRACE("add_param fails after " + std::to_string(failAt) + " rows");
    LoadedEffect effect(Plugin().matchName);
    host::FailCall("add_param", PF_Err_OUT_OF_MEMORY, 1, failAt);
    EXPECT_EQ(host::SendParamsSetup(effect.instance), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(effect.instance.params.size(), size_t(1 + failAt));  // own layer + rows before
    EXPECT_EQ(effect.instance.numParams, 0);
    EXPECT_EQ(host::CallCount("add_param"), failAt + 1);
  }
}

// Rows 2 and 3 are Start and End. When a change leaves Start above End, the other row is set to
// the changed row's value through one UI update flagged CHANGED_VALUE. For example, Start 60 over
// End 50 with row 2 changed gives End 60. A change that keeps Start at or below End, equal values
// included, updates nothing.
TEST_P(ParamFrameTest, StartAndEndStayOrdered) {
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  struct Case {
    double start, end;
    int32_t changed;
    int32_t updated;  // -1: no update
    double value;     // the updated row's new value
  };
  const Case cases[] = {
      {60, 50, 2, 3, 60},  // End moves up to Start
      {50, 40, 3, 2, 40},  // Start moves down to End
      {80, 70, 2, 3, 80},
      {40, 30, 3, 2, 30},
      {25, 0, 3, 2, 0},
      {50, 50, 2, -1, 0},  // equal values stay
      {50, 50, 3, -1, 0},
      {20, 90, 3, -1, 0},  // raising End asks nothing
      {10, 90, 2, -1, 0},  // nor lowering Start
  };
  std::vector<PF_ParamDef>& params = effect.instance.params;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.changed) + ": " + std::to_string(c.start) + " / " +
                 std::to_string(c.end));
    // Each case writes both values straight into the param array, so it starts from its own pair
    // whatever the case before left there.
    params[2].u.fs_d.value = c.start;
    params[3].u.fs_d.value = c.end;
    ASSERT_EQ(ChangeParam(effect.instance, c.changed), PF_Err_NONE);
    if (c.updated < 0) {
      EXPECT_TRUE(effect.instance.uiUpdates.empty());
      EXPECT_EQ(params[2].u.fs_d.value, c.start);
      EXPECT_EQ(params[3].u.fs_d.value, c.end);
      continue;
    }
    ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
    EXPECT_EQ(effect.instance.uiUpdates[0].index, c.updated);
    EXPECT_EQ(effect.instance.uiUpdates[0].def.u.fs_d.value, c.value);
    EXPECT_EQ(effect.instance.uiUpdates[0].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
    EXPECT_EQ(params[size_t(c.updated)].u.fs_d.value, c.value);
  }
  // The corrections reach the rows through UI updates only; the param array itself is never
  // written back.
  EXPECT_FALSE(effect.instance.paramArrayWritten);
}

// Runs with no newer version known, so a change does not reveal the button either. Any update or
// out flag seen here would come from a handler the row should not have.
TEST_P(ParamFrameTest, RowsWithoutAHandlerChangeNothingAndSetNoOutFlag) {
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  for (const int32_t row : RowsWithoutAHandler()) {
    ASSERT_EQ(ChangeParam(effect.instance, row), PF_Err_NONE) << row;
    EXPECT_TRUE(effect.instance.uiUpdates.empty()) << row;
    EXPECT_EQ(effect.instance.outData.out_flags, 0) << row;
  }
  EXPECT_FALSE(effect.instance.paramArrayWritten);
}

// Start 80 over End 50 needs an update of End. The first pass removes the basic suite, the second
// keeps it but removes Param Utils. In both, the change fails with PF_Err_BAD_CALLBACK_PARAM, End
// keeps 50 and no update is recorded.
TEST_P(ParamFrameTest, AChangeThatUpdatesFailsWith516WithoutItsSuites) {
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  std::vector<PF_ParamDef>& params = effect.instance.params;
  // Start raised past End: End would follow it up, through the Param Utils suite, which is had
  // through the basic suite.
  for (const bool basicSuite : {false, true}) {
    SCOPED_TRACE(basicSuite ? "no Param Utils suite" : "no basic suite");
    host::Settings().basicSuitePresent = basicSuite;
    host::SetSuiteMissing("PF Param Utils Suite", 0, basicSuite);
    params[2].u.fs_d.value = 80;
    params[3].u.fs_d.value = 50;
    EXPECT_EQ(ChangeParam(effect.instance, 2), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(params[3].u.fs_d.value, 50.0);
    EXPECT_TRUE(effect.instance.uiUpdates.empty());
  }
  // Neither failing pass may leave a partly acquired suite outstanding.
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

// Global setup and parameter setup run first, so every command below reaches an instance in its
// normal state. Commands 14 and 15 are added only for plug-ins that do not list them in
// optionalCommandsHandled.
TEST_P(ParamFrameTest, CommandsWithoutAHandlerDoNothingAndSucceed) {
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  const int addsBefore = host::CallCount("add_param");
  // 0, the unused and sequence commands, frame setup and setdown, the commands above render,
  // and numbers past the last command.
  std::vector<int32_t> commands = {0, 2, 5, 6, 7, 8, 10, 12, 16, 17, 18, 19, 40, 64, 250, 1000, -1};
  const std::vector<int32_t>& handled = Plugin().optionalCommandsHandled;
  for (const int32_t optional : {14, 15})
    if (std::find(handled.begin(), handled.end(), optional) == handled.end())
      commands.push_back(optional);
  for (const int32_t cmd : commands) {
    SCOPED_TRACE("command " + std::to_string(cmd));
    // The suite log, pixel formats and UI updates are cleared before each command, so anything
    // found afterwards belongs to that command alone.
    host::ClearSuiteLog();
    effect.instance.pixelFormats.clear();
    effect.instance.uiUpdates.clear();
    EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd(cmd)), PF_Err_NONE);
    EXPECT_TRUE(host::SuiteLog().empty());
    EXPECT_EQ(effect.instance.outData.out_flags, 0);
    EXPECT_EQ(effect.instance.outData.num_params, 0);
    EXPECT_TRUE(effect.instance.pixelFormats.empty());
    EXPECT_TRUE(effect.instance.uiUpdates.empty());
    EXPECT_FALSE(effect.instance.paramArrayWritten);
  }
  // No command may add a row; the add_param count taken before the loop must still hold.
  EXPECT_EQ(host::CallCount("add_param"), addsBefore);
  host::SendCommand(effect.instance, PF_Cmd_GLOBAL_SETDOWN);
}

// The .pipl file built next to the plug-in is read in binary. A missing file gives an empty vector
// and fails with its path. The bytes must equal ExpectedPiplBytes for the plug-in's names, its
// category string and both flag words.
TEST_P(ParamFrameTest, PiplBytesFollowTheResourceLayout) {
  const std::string path = std::string(KELDA_PLUGIN_DIR) + "/" + Plugin().matchName + ".pipl";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty()) << path;
  EXPECT_EQ(bytes, ExpectedPiplBytes(Plugin().matchName, Plugin().displayName, "Veltro 4",
                                     Plugin().piplOutFlags, Plugin().piplOutFlags2));

  // The same bytes are then decoded independently, so a wrong layout shows up as named properties
  // with wrong values and not only as a byte mismatch.
  host::Pipl decoded;
  std::string error;
  ASSERT_TRUE(host::DecodePipl(bytes, &decoded, &error)) << error;
  EXPECT_EQ(decoded.PascalString("name"), Plugin().displayName);
  EXPECT_EQ(decoded.PascalString("catg"), "Veltro 4");
  EXPECT_EQ(decoded.PascalString("eMNA"), Plugin().matchName);
  EXPECT_EQ(decoded.U32("eGLO"), Plugin().piplOutFlags);
  EXPECT_EQ(decoded.U32("eGL2"), Plugin().piplOutFlags2);
  EXPECT_EQ(decoded.Find("eINF")->length, 2u);
}

// Under the default host version, out_flags is the plug-in's own flags plus I_DO_DIALOG. The two
// BGRA formats, 8u and 32f, are declared in that order, and matching frames are requested.
TEST_P(ParamFrameTest, GlobalSetupReportsVersionFormatsAndFlags) {
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  const PF_OutData& out = effect.instance.outData;
  EXPECT_EQ(out.my_version, 0x1B0604u);
  EXPECT_EQ(effect.instance.pixelFormats,
            (std::vector<PrPixelFormat>{PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}));
  EXPECT_EQ(effect.instance.wantsMatchingFrames, 1);
  EXPECT_EQ(out.out_flags, Plugin().outFlags | PF_OutFlag_I_DO_DIALOG);
  EXPECT_EQ(out.out_flags2, Plugin().outFlags2);
  // Suites are acquired in the order Pixel Format, Utility, App Info and released in exactly the
  // reverse order.
  EXPECT_EQ(host::SuiteLog(),
            (std::vector<std::string>{"+PF Pixel Format Suite", "+PF Utility Suite",
                                      "+MediaCore App Info Suite", "-MediaCore App Info Suite",
                                      "-PF Utility Suite", "-PF Pixel Format Suite"}));
  host::SendCommand(effect.instance, PF_Cmd_GLOBAL_SETDOWN);
}

// Only host 8.1 drops the dialog flag; 8.0 and 9.0 around it keep it.
TEST_P(ParamFrameTest, OnlyHostEightPointOneGoesWithoutTheDialogFlag) {
  struct HostCase {
    int32_t major, minor;
    bool dialog;
  };
  for (HostCase h : {HostCase{7, 0, true}, HostCase{7, 5, true}, HostCase{8, 0, true},
                     HostCase{8, 1, false}, HostCase{9, 0, true}, HostCase{12, 0, true}}) {
    SCOPED_TRACE("host " + std::to_string(h.major) + "." + std::to_string(h.minor));
    LoadedEffect effect(Plugin().matchName);
    host::Settings().version = {h.major, h.minor};
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    EXPECT_EQ((effect.instance.outData.out_flags & PF_OutFlag_I_DO_DIALOG) != 0, h.dialog);
    // Masking out the dialog bit shows that no other out flag, nor the formats below, depends on
    // the host version.
    EXPECT_EQ(effect.instance.outData.out_flags & ~PF_OutFlag_I_DO_DIALOG, Plugin().outFlags);
    EXPECT_EQ(effect.instance.outData.out_flags2, Plugin().outFlags2);
    EXPECT_EQ(effect.instance.pixelFormats, (std::vector<PrPixelFormat>{
                                                PrPixelFormat_BGRA_4444_8u,
                                                PrPixelFormat_BGRA_4444_32f}));
  }
}

// Each of the three suites is made missing in turn. Global setup then fails with
// A_Err_MISSING_SUITE and the shared message, and any suite acquired before the missing one is
// released.
TEST_P(ParamFrameTest, AMissingSuiteFailsGlobalSetupWithTheMessageAndReleasesWhatWasAcquired) {
  for (const char* suite :
       {"PF Pixel Format Suite", "PF Utility Suite", "MediaCore App Info Suite"}) {
    SCOPED_TRACE(suite);
    LoadedEffect effect(Plugin().matchName);
    host::SetSuiteMissing(suite);
    EXPECT_EQ(host::SendGlobalSetup(effect.instance), A_Err_MISSING_SUITE);
    const PF_OutData& out = effect.instance.outData;
    EXPECT_NE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(out.my_version, 0x1B0604u);  // steps already done stay done
    EXPECT_EQ(host::OutstandingSuites(), 0);
  }
}

// Without the basic suite, nothing can be acquired at all, so the log stays empty while the
// message is still set.
TEST_P(ParamFrameTest, WithoutABasicSuiteGlobalSetupAcquiresNothing) {
  LoadedEffect effect(Plugin().matchName);
  host::Settings().basicSuitePresent = false;
  EXPECT_EQ(host::SendGlobalSetup(effect.instance), A_Err_MISSING_SUITE);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_TRUE(host::SuiteLog().empty());
}

// Global setup reads the markers and the host version once into what the GPU filter answers:
// "DISABLE_GPU.xml" or host 7 refuse every instance (host 8.1 keeps the marker's refusal),
// "REALTIME_RENDER_FLAG.xml" makes instances realtime. Each global setup reads them anew, and the
// markers are taken away before the instance is made: only what global setup found counts.
TEST_P(ParamFrameTest, GlobalSetupReadsTheMarkersAndTheHostVersionForTheGpuFilter) {
  struct Case {
    const char* what;
    PrAppVersion hostVersion;
    bool gpuDisabledMarker, realtimeMarker;
    bool accepted, realtime;
  };
  const Case cases[] = {
      {"no marker", {12, 0}, false, false, true, false},
      {"GPU-disabled marker", {12, 0}, true, false, false, false},
      {"realtime marker", {12, 0}, false, true, true, true},
      {"host 7", {7, 1}, false, false, false, false},
      {"host 8.1 with the GPU-disabled marker", {8, 1}, true, false, false, false},
      {"no marker again", {12, 0}, false, false, true, false},
  };
  // The effect, the Metal device and the transition node are made once and reused by every case.
  // Each case runs global setup again, so the GPU answer depends only on that latest setup.
  LoadedEffect effect(Plugin().matchName);
  TempFolder roaming, programData;
  // Both known folders point into temporary folders, so the marker files are created and removed
  // under the test's own roaming path and not the user's.
  CompatSetKnownFolder(&FOLDERID_RoamingAppData, roaming.path.c_str());
  CompatSetKnownFolder(&FOLDERID_ProgramData, programData.path.c_str());
  const std::string folder = roaming.path + "/Adobe/Premiere Pro/Orvane Plugin Data/";
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  // A Metal device: Initialize accepts it without asking a device anything.
  host::ResetGpuDevices();
  const int32_t device = host::AddGpuDevice({PrGPUDeviceFramework_Metal, true, false, 0});
  const int32_t node = host::AddGpuTransitionNode(effect.instance, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.gpuDisabledMarker) TempFolder::AddFileAt(folder + "DISABLE_GPU.xml");
    if (c.realtimeMarker) TempFolder::AddFileAt(folder + "REALTIME_RENDER_FLAG.xml");
    host::Settings().version = c.hostVersion;
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    // std::filesystem::remove returns false for a file that is absent, so cases without markers
    // pass through these calls unchanged.
    std::filesystem::remove(folder + "DISABLE_GPU.xml");
    std::filesystem::remove(folder + "REALTIME_RENDER_FLAG.xml");

    // A refused instance returns suiteError_Fail and is not created. The realtime flag is checked
    // only on created ones, and each case disposes its instance before the next.
    host::GpuTransition transition;
    EXPECT_EQ(host::CreateGpuInstance(&transition, effect.instance, node, uint32_t(device)),
              c.accepted ? suiteError_NoError : suiteError_Fail);
    EXPECT_EQ(transition.created, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(transition.instance.outIsRealtime, c.realtime ? 1 : 0);
    }
    host::DisposeGpuInstance(&transition);
  }
  // The device and node registries are cleared, so no later test in the same process sees them.
  host::ClearGpuTransitionNodes();
  host::ResetGpuDevices();
}

// --- The update button. Last: from here on a plug-in may know of a newer version. -----------

TEST_P(ParamFrameTest, NoNewerVersionOrNoAnswerKeepsTheButtonHidden) {
  // The first reply equals the installed version, the second is a shorter version string and the
  // third is not a version at all; none counts as newer. WaitForBackgroundCheck lets the check
  // started by global setup finish before the button is inspected.
  for (const char* reply : {"3.6.4", "3.6", "<html>404</html>"}) {
    LoopbackHttpServer server(HttpResponse(200, reply));
    ScopedEnv updateHost("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
    LoadedEffect effect(Plugin().matchName);
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    WaitForBackgroundCheck();
    EXPECT_FALSE(ButtonVisibleAfterSetup(effect, Plugin().button)) << reply;
  }
  // A port that refuses the connection gives no answer at all, and the button still stays hidden.
  RefusingPort refusing;
  ScopedEnv updateHost("KELDA_UPDATE_HOST", refusing.HostAndPort().c_str());
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  WaitForBackgroundCheck();
  EXPECT_FALSE(ButtonVisibleAfterSetup(effect, Plugin().button));
}

// With the server unreachable, the dialog command still succeeds. It shows one version-information
// box and opens no link.
TEST_P(ParamFrameTest, TheDialogCommandSucceedsWhenTheServerCannotBeReached) {
  RefusingPort refusing;
  ScopedEnv updateHost("KELDA_UPDATE_HOST", refusing.HostAndPort().c_str());
  LoadedEffect effect(Plugin().matchName);
  DialogRecorder dialog;
  EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd_DO_DIALOG), PF_Err_NONE);
  ASSERT_EQ(dialog.boxes.size(), 1u);
  EXPECT_EQ(dialog.boxes[0].caption, "Veltro 4 Version Information");
  EXPECT_TRUE(dialog.opened.empty());
}

TEST_P(ParamFrameTest, AnUpdateFoundAfterSetupIsRevealedByTheNextChangeAndThePressRunsTheDialog) {
  // Parameter setup runs before global setup here, so the rows already exist, with the button
  // hidden, when the newer version is found.
  const int32_t button = Plugin().button;
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.params[size_t(button)].ui_flags, PF_PUI_INVISIBLE);

  // The background check finds "4", but the row already added stays invisible until a change
  // reveals it.
  LoopbackHttpServer server(HttpResponse(200, "4"));  // a major version alone
  ScopedEnv updateHost("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  WaitForBackgroundCheck();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(effect.instance.params[size_t(button)].ui_flags, PF_PUI_INVISIBLE);

  // The next change of any row reveals it, with the only update call that change makes: Start
  // within the window, then an own row without a handler.
  for (const int32_t row : {2, RowsWithoutAHandler().front()}) {
    SCOPED_TRACE("change of row " + std::to_string(row));
    ASSERT_EQ(ChangeParam(effect.instance, row), PF_Err_NONE);
    ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
    EXPECT_EQ(effect.instance.uiUpdates[0].index, button);
    EXPECT_EQ(effect.instance.uiUpdates[0].def.ui_flags, 0);
    EXPECT_EQ(effect.instance.uiUpdates[0].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
    EXPECT_EQ(effect.instance.params[size_t(button)].ui_flags, 0);
    EXPECT_EQ(effect.instance.outData.out_flags, 0);
  }
  EXPECT_FALSE(effect.instance.paramArrayWritten);

  // A press asks the server again and shows the answer, then reveals the button once more; the
  // dialog command shows it too.
  {
    DialogRecorder dialog;
    ASSERT_EQ(ChangeParam(effect.instance, button), PF_Err_NONE);
    EXPECT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(UpdatedIndices(effect.instance), std::vector<int32_t>{button});
    EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd_DO_DIALOG), PF_Err_NONE);
    EXPECT_EQ(dialog.boxes.size(), 2u);
  }

  // A failing update of the Start/End rule is the command's result, and the reveal is skipped.
  for (const int32_t changed : {2, 3}) {
    SCOPED_TRACE("change of row " + std::to_string(changed));
    host::ClearCallCounts();
    // Start 80 over End 10 forces the Start/End update whichever row changed. That single
    // PF_UpdateParamUI call fails, and the count of 1 shows no reveal update is attempted after
    // it.
    host::FailCall("PF_UpdateParamUI", PF_Err_OUT_OF_MEMORY, 1);
    effect.instance.params[2].u.fs_d.value = 80;
    effect.instance.params[3].u.fs_d.value = 10;
    EXPECT_EQ(ChangeParam(effect.instance, changed), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host::CallCount("PF_UpdateParamUI"), 1);
    EXPECT_TRUE(effect.instance.uiUpdates.empty());
  }

  // A new instance knows it from the start.
  LoadedEffect again(Plugin().matchName);
  EXPECT_TRUE(ButtonVisibleAfterSetup(again, button));
  // Setdown is sent through the first effect, which ran global setup; the second never did.
  host::SendCommand(effect.instance, PF_Cmd_GLOBAL_SETDOWN);
}

// A trailing newline after the version is accepted. The request must ask for the plug-in's version
// file by GET.
TEST_P(ParamFrameTest, ANewerVersionFoundAtGlobalSetupShowsTheButtonFromTheStart) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.5\n"));
  ScopedEnv updateHost("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  LoadedEffect effect(Plugin().matchName);
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  WaitForBackgroundCheck();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].find("GET /updates/NX4V3.ver HTTP/1.1"), std::string::npos);
  EXPECT_TRUE(ButtonVisibleAfterSetup(effect, Plugin().button));
  ExpectRows(TailRows(Plugin().input, true), effect.instance.addedParams);
}

// "3.7" is newer, and the recorder answers IDYES. The dialog command and a button press each show
// a yes/no task-modal box and, on yes, open the portal URL taken from KELDA_UPDATE_PORTAL.
TEST_P(ParamFrameTest, TheDialogCommandAndAButtonPressRunTheInteractiveCheck) {
  LoopbackHttpServer server(HttpResponse(200, "3.7"));
  ScopedEnv updateHost("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  ScopedEnv portal("KELDA_UPDATE_PORTAL", "https://portal.kelda.test/get");
  LoadedEffect effect(Plugin().matchName);
  DialogRecorder dialog;
  dialog.answer = IDYES;
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);

  EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd_DO_DIALOG), PF_Err_NONE);
  EXPECT_EQ(host::SendUserChangedParam(effect.instance, Plugin().button), PF_Err_NONE);
  ASSERT_EQ(dialog.boxes.size(), 2u);
  for (const DialogRecorder::Box& box : dialog.boxes) {
    EXPECT_EQ(box.caption, "Veltro 4 Update Availabe");
    EXPECT_EQ(
        box.text,
        "Veltro 4 Update Available!\n\nInstalled version: \t\t3.6.4\nAvailable version:\t\t3.7.3"
        "\n\nVisit Update Portal?\n");
    EXPECT_EQ(box.type, unsigned(MB_YESNO | MB_TASKMODAL));
  }
  // One opened link per box: the dialog command and the press each open the portal once.
  EXPECT_EQ(dialog.opened, (std::vector<std::wstring>(2, L"https://portal.kelda.test/get")));
}

// Names each instantiated test after the plug-in's short name, so a failure shows which plug-in it
// came from.
std::string TestName(const testing::TestParamInfo<OpenGlPlugin>& info) {
  return ShortName(info.param);
}

INSTANTIATE_TEST_SUITE_P(OpenGlPlugins, ParamFrameTest, testing::ValuesIn(OpenGlPlugins()),
                         TestName);

// Keeps the plug-ins that pass the predicate in OpenGlPlugins' order, so subsets can be
// instantiated separately.
std::vector<OpenGlPlugin> OpenGlPluginsWhere(bool (*wanted)(const OpenGlPlugin&)) {
  std::vector<OpenGlPlugin> plugins;
  for (const OpenGlPlugin& p : OpenGlPlugins())
    if (wanted(p)) plugins.push_back(p);
  return plugins;
}

// The handlers that bind their suites before they look at the changed row.
class SuitesBoundUpFrontTest : public ParamFrameTest {};

// Removes the basic suite after a successful parameter setup, then changes every row from 1 to the
// button. Each change must fail with PF_Err_BAD_CALLBACK_PARAM before any row-specific work,
// including the button's dialog.
TEST_P(SuitesBoundUpFrontTest, WithoutABasicSuiteAChangeOfAnyRowFailsWith516) {
  RefusingPort refusing;  // a press of the button asks no server
  ScopedEnv updateHost("KELDA_UPDATE_HOST", refusing.HostAndPort().c_str());
  LoadedEffect effect(Plugin().matchName);
  DialogRecorder dialog;  // after the effect's load, which resets the handlers
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  host::Settings().basicSuitePresent = false;
  for (int32_t row = 1; row <= Plugin().button; ++row) {
    EXPECT_EQ(ChangeParam(effect.instance, row), PF_Err_BAD_CALLBACK_PARAM) << row;
    EXPECT_TRUE(effect.instance.uiUpdates.empty()) << row;
  }
  EXPECT_TRUE(dialog.boxes.empty()) << "the button's press runs nothing without the suites";
}

// Only plug-ins flagged bindsSuitesUpFront run this test; the others check the row first and
// succeed on rows without a handler.
INSTANTIATE_TEST_SUITE_P(OpenGlPlugins, SuitesBoundUpFrontTest,
                         testing::ValuesIn(OpenGlPluginsWhere(
                             [](const OpenGlPlugin& p) { return p.bindsSuitesUpFront; })),
                         TestName);

// The Curve Graph, where a plug-in has one: its kind follows the host, and its custom UI is
// registered for the effect window right after the row exists.
class CurveGraphTest : public ParamFrameTest {};

// In Premiere Pro the row is arbitrary data with flag 0x2; elsewhere it is a colour row with an
// opaque black default. Both carry PF_PUI_CONTROL.
TEST_P(CurveGraphTest, IsArbitraryDataInPremiereAndABlackColourElsewhere) {
  const int32_t graph = Plugin().curveGraph;
  const ExpectedRow premiere = {graph, param_kinds::kArbitrary, "Curve Graph", 0x2,
                                PF_PUI_CONTROL, 0, 0, 0, 0, 0, nullptr};
  const ExpectedRow elsewhere = {graph, param_kinds::kColor, "Curve Graph", 0x40, PF_PUI_CONTROL,
                                 0, 0, 0, 0, 0, nullptr, {255, 0, 0, 0}};
  for (const bool inPremiere : {true, false}) {
    SCOPED_TRACE(inPremiere ? "Premiere Pro" : "another host");
    LoadedEffect effect(Plugin().matchName);
    if (!inPremiere) host::Settings().applId = FourCc("FXTC");
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    ExpectRow(inPremiere ? premiere : elsewhere, effect.instance.addedParams[size_t(graph)]);
    ASSERT_EQ(effect.instance.customUi.size(), 1u);
    const host::CustomUiRegistration& r = effect.instance.customUi[0];
    // paramCount of graph + 1 shows the custom UI was registered when the graph row was the last
    // one added. Only effect-window events are asked for, and every UI size is zero.
    EXPECT_EQ(r.paramCount, size_t(graph + 1));
    EXPECT_EQ(r.info.events, PF_CustomEFlag_EFFECT);
    EXPECT_EQ(r.info.comp_ui_width + r.info.comp_ui_height + r.info.layer_ui_width +
                  r.info.layer_ui_height + r.info.preview_ui_width + r.info.preview_ui_height,
              0);
    EXPECT_EQ(effect.instance.transitionInputs.size(), inPremiere ? 1u : 0u);
    EXPECT_EQ(effect.instance.numParams, Plugin().numParams);
  }
}

// A failed register_ui is tried once and then ignored. Setup still succeeds and adds every row.
TEST_P(CurveGraphTest, AFailingRegistrationOfItsUiIsIgnored) {
  LoadedEffect effect(Plugin().matchName);
  host::FailCall("register_ui", PF_Err_OUT_OF_MEMORY);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(host::CallCount("register_ui"), 1);
  EXPECT_EQ(effect.instance.numParams, Plugin().numParams);
}

// A curveGraph of 0 means the plug-in has no graph, since row 0 is never an own row.
INSTANTIATE_TEST_SUITE_P(OpenGlPlugins, CurveGraphTest,
                         testing::ValuesIn(OpenGlPluginsWhere(
                             [](const OpenGlPlugin& p) { return p.curveGraph != 0; })),
                         TestName);

}  // namespace
