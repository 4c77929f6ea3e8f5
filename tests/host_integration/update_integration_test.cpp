// The update check as the plug-ins run it: started by global setup, shown by the update button,
// and asked for by the dialog command and the button's press.
#include <gtest/gtest.h>

#include <compat_control.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/lib/host_calls.h"
#include "tests/compat/loopback_http_server.h"
#include "tests/compat/scoped_env.h"
#include "tests/support/plugin_fixture.h"

namespace {

using testing_support::LoadedEffect;

// A plug-in under test and the index of its update button in its parameter array.
struct PluginCase {
  const char* matchName;
  int32_t button;
};

const PluginCase kPlugins[] = {
    {"AE_Kelda_Warp", 43},
    {"AE_Kelda_Slice", 20},
    {"AE_Kelda_Grunge", 21},
    {"AE_Kelda_Page_Peel", 19},
};

// Runs parameter setup again so the button's flags are rebuilt from the plug-in's current update
// result. ui_flags of zero counts as visible; anything else, such as PF_PUI_INVISIBLE, counts as
// hidden.
bool ButtonVisibleAfterSetup(LoadedEffect& effect, int32_t button) {
  host::SendParamsSetup(effect.instance);
  return effect.instance.params[button].ui_flags == 0;
}

// Waits until the background check that global setup started has closed its three handles.
void WaitForBackgroundCheck(unsigned closesBefore) {
  // Polls every 10 ms for at most 500 rounds, about five seconds, until three more
  // WinHttpCloseHandle calls than closesBefore are counted. On timeout it returns anyway and falls
  // through to the caller's assertions.
  for (int i = 0; i < 500 && CompatCallCount("WinHttpCloseHandle") < closesBefore + 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The result is counted right after the handles are closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

struct Box {
  std::string caption, text;
  unsigned type;
};

// Captures the plug-in's message boxes and opened links through the compat layer's handlers. self
// is this recorder, so it must outlive every call that can raise a dialog.
struct DialogRecorder {
  std::vector<Box> boxes;
  std::vector<std::wstring> opened;
  // The button every message box returns, IDNO by default; a test sets IDYES to accept the offer
  // to visit the portal.
  int answer = IDNO;

  void Install() {
    CompatSetMessageBoxHandler(
        [](void* self, const char* text, const char* caption, UINT type) {
          auto* r = static_cast<DialogRecorder*>(self);
          r->boxes.push_back({caption, text, type});
          return r->answer;
        },
        this);
    CompatSetShellExecuteHandler(
        [](void* self, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT) -> INT_PTR {
          static_cast<DialogRecorder*>(self)->opened.push_back(file);
          // ShellExecute reports success with a value above 32, so 33 is the smallest success
          // value.
          return 33;
        },
        this);
  }
};

class UpdateIntegrationTest : public testing::TestWithParam<PluginCase> {};

TEST_P(UpdateIntegrationTest, ANewerVersionFoundAtGlobalSetupShowsTheButton) {
  // The reply ends in a newline, and the check must still read it as newer than the installed
  // version.
  LoopbackHttpServer server(HttpResponse(200, "3.6.5\n"));
  ScopedEnv host("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  LoadedEffect effect(GetParam().matchName);
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  WaitForBackgroundCheck(0);
  // Exactly one request, for the NX4V3.ver path, shows that global setup made a single check.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].find("GET /updates/NX4V3.ver HTTP/1.1"), std::string::npos);
  EXPECT_TRUE(ButtonVisibleAfterSetup(effect, GetParam().button));
}

TEST_P(UpdateIntegrationTest, NoNewerVersionOrNoAnswerKeepsTheButtonHidden) {
  // The replies are the installed version (3.6.4, as the dialog test shows), an older version, and
  // a page that is not a version; each must leave the button hidden.
  for (const char* reply : {"3.6.4", "3.6", "<html>404</html>"}) {
    LoopbackHttpServer server(HttpResponse(200, reply));
    ScopedEnv host("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
    LoadedEffect effect(GetParam().matchName);
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    WaitForBackgroundCheck(0);
    EXPECT_FALSE(ButtonVisibleAfterSetup(effect, GetParam().button)) << reply;
  }
  // A port that refuses connections stands for a server that never answers.
  RefusingPort refusing;
  ScopedEnv host("KELDA_UPDATE_HOST", refusing.HostAndPort().c_str());
  LoadedEffect effect(GetParam().matchName);
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  WaitForBackgroundCheck(0);
  EXPECT_FALSE(ButtonVisibleAfterSetup(effect, GetParam().button));
}

TEST_P(UpdateIntegrationTest, TheNextParameterChangeRevealsAButtonHiddenAtSetup) {
  const int32_t button = GetParam().button;
  LoadedEffect effect(GetParam().matchName);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.params[button].ui_flags, PF_PUI_INVISIBLE);

  // The check finds a newer version after parameter setup has run.
  LoopbackHttpServer server(HttpResponse(200, "4"));
  ScopedEnv host("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  WaitForBackgroundCheck(0);
  // The result arrived after the parameters were set up, so the button stays hidden until
  // something refreshes it.
  EXPECT_EQ(effect.instance.params[button].ui_flags, PF_PUI_INVISIBLE);

  effect.instance.uiUpdates.clear();
  ASSERT_EQ(host::SendUserChangedParam(effect.instance, 2), PF_Err_NONE);  // Start
  // Changing Start produces exactly one UI update, for the button, which clears its flags and
  // marks the value as changed.
  ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
  EXPECT_EQ(effect.instance.uiUpdates[0].index, button);
  EXPECT_EQ(effect.instance.uiUpdates[0].def.ui_flags, 0);
  EXPECT_EQ(effect.instance.uiUpdates[0].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
  EXPECT_EQ(effect.instance.params[button].ui_flags, 0);
  // The button is revealed through the UI-update call alone; the parameter array itself is not
  // written back.
  EXPECT_FALSE(effect.instance.paramArrayWritten);
}

TEST_P(UpdateIntegrationTest, DialogCommandAndButtonPressRunTheInteractiveCheck) {
  LoopbackHttpServer server(HttpResponse(200, "3.7"));
  ScopedEnv host("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  ScopedEnv portal("KELDA_UPDATE_PORTAL", "https://portal.kelda.test/get");
  LoadedEffect effect(GetParam().matchName);
  DialogRecorder dialog;
  dialog.Install();
  dialog.answer = IDYES;
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);

  // The dialog command and a press of the button each show the same box and, when answered yes,
  // open the portal. That is why two boxes and two opened links are expected.
  EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd_DO_DIALOG), PF_Err_NONE);
  EXPECT_EQ(host::SendUserChangedParam(effect.instance, GetParam().button), PF_Err_NONE);
  ASSERT_EQ(dialog.boxes.size(), 2u);
  for (const Box& box : dialog.boxes) {
    EXPECT_EQ(box.caption, "Veltro 4 Update Availabe");
    EXPECT_EQ(box.text,
              "Veltro 4 Update Available!\n\nInstalled version: \t\t3.6.4\nAvailable version:\t\t3.7.3"
              "\n\nVisit Update Portal?\n");
    EXPECT_EQ(box.type, unsigned(MB_YESNO | MB_TASKMODAL));
  }
  EXPECT_EQ(dialog.opened, (std::vector<std::wstring>(2, L"https://portal.kelda.test/get")));
}

TEST_P(UpdateIntegrationTest, DialogCommandSucceedsWhenTheServerCannotBeReached) {
  RefusingPort refusing;
  ScopedEnv host("KELDA_UPDATE_HOST", refusing.HostAndPort().c_str());
  LoadedEffect effect(GetParam().matchName);
  DialogRecorder dialog;
  dialog.Install();
  // With no server reachable, the dialog command still succeeds and shows one version-information
  // box, and no link is opened.
  EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd_DO_DIALOG), PF_Err_NONE);
  ASSERT_EQ(dialog.boxes.size(), 1u);
  EXPECT_EQ(dialog.boxes[0].caption, "Veltro 4 Version Information");
  EXPECT_TRUE(dialog.opened.empty());
}

INSTANTIATE_TEST_SUITE_P(Plugins, UpdateIntegrationTest, testing::ValuesIn(kPlugins),
                         [](const testing::TestParamInfo<PluginCase>& info) {
                           return std::string(info.param.matchName + 9);
                         });

TEST(ProcessState, TwoPluginsInOneProcessKeepTheirOwnUpdateResult) {
  LoadedEffect warp("AE_Kelda_Warp");
  LoadedEffect slice("AE_Kelda_Slice");
  {
    LoopbackHttpServer newer(HttpResponse(200, "9.0.0"));
    ScopedEnv host("KELDA_UPDATE_HOST", newer.HostAndPort().c_str());
    ASSERT_EQ(host::SendGlobalSetup(warp.instance), PF_Err_NONE);
    WaitForBackgroundCheck(0);
  }
  {
    LoopbackHttpServer older(HttpResponse(200, "1.0.0"));
    ScopedEnv host("KELDA_UPDATE_HOST", older.HostAndPort().c_str());
    ASSERT_EQ(host::SendGlobalSetup(slice.instance), PF_Err_NONE);
    // Warp's check already closed three handles, so the wait for Slice's check starts counting
    // from 3.
    WaitForBackgroundCheck(3);
  }
  // Warp keeps its newer-version result even though Slice later found an older one; each call
  // passes that plug-in's own button index.
  EXPECT_TRUE(ButtonVisibleAfterSetup(warp, 43));
  EXPECT_FALSE(ButtonVisibleAfterSetup(slice, 20));
}

TEST(CommonUserChangedParam, KeepsStartAtOrBelowEndAndFailsWithoutTheSuite) {
  for (const char* name : {"AE_Kelda_Slice", "AE_Kelda_Grunge", "AE_Kelda_Page_Peel"}) {
    SCOPED_TRACE(name);
    LoadedEffect effect(name);
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    // Parameters 2 and 3 are Start and End; raising Start to 70, above End at 50, pushes End up to
    // 70.
    effect.instance.params[2].u.fs_d.value = 70;
    effect.instance.params[3].u.fs_d.value = 50;
    ASSERT_EQ(host::SendUserChangedParam(effect.instance, 2), PF_Err_NONE);
    EXPECT_EQ(effect.instance.params[3].u.fs_d.value, 70.0);

    // Lowering End to 40, below Start, pulls Start down to 40.
    effect.instance.params[3].u.fs_d.value = 40;
    ASSERT_EQ(host::SendUserChangedParam(effect.instance, 3), PF_Err_NONE);
    EXPECT_EQ(effect.instance.params[2].u.fs_d.value, 40.0);

    effect.instance.uiUpdates.clear();
    // Every parameter from 5 up to, but not including, the last two gets a change event, and none
    // of them may send a UI update.
    for (int32_t own = 5; own < effect.instance.numParams - 2; ++own)
      ASSERT_EQ(host::SendUserChangedParam(effect.instance, own), PF_Err_NONE);
    EXPECT_TRUE(effect.instance.uiUpdates.empty());

    // Without the param utils suite the change fails with PF_Err_BAD_CALLBACK_PARAM before End is
    // touched.
    host::SetSuiteMissing("PF Param Utils Suite");
    effect.instance.params[2].u.fs_d.value = 90;
    EXPECT_EQ(host::SendUserChangedParam(effect.instance, 2), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(effect.instance.params[3].u.fs_d.value, 40.0);  // End was not pushed up
  }
}

}  // namespace
