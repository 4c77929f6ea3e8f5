// The update check as the Dissolve plug-in runs it: its own version file and installed version
// (3.6.12), its product name in the three message boxes, and the update button. In a test
// executable of its own: once a newer version has been found, the plug-in's process-wide result
// stays raised.
#include <gtest/gtest.h>

#include <string>

#include "host/lib/host_calls.h"
#include "tests/compat/loopback_http_server.h"
#include "tests/compat/scoped_env.h"
#include "tests/support/param_rules.h"

namespace {

using testing_support::DialogRecorder;
using testing_support::LoadedEffect;
using testing_support::WaitForBackgroundCheck;

constexpr char kDissolve[] = "AE_Kelda_Dissolve";
constexpr int32_t kButton = 18;

TEST(DissolveUpdate, TheDialogNamesVeltroOneAndItsInstalledVersion) {
  struct Case {
    const char* reply;  // empty: no server
    std::string caption, text;
  };
  const Case cases[] = {
      {"3.6.13", "Veltro 1 Update Availabe",
       "Veltro 1 Update Available!\n\nInstalled version: \t\t3.6.12\nAvailable version:\t\t3.6.13"
       "\n\nVisit Update Portal?\n"},
      // Newer than the collection's build 4, not newer than Dissolve's build 12.
      {"3.6.5", "Veltro 1 is up to date",
       "Veltro 1 is up to date.\n\nInstalled version: \t\t3.6.12\nAvailable version:\t\t3.6.5\n"},
      {"", "Veltro 1 Version Information",
       "Could not receive update information from the internet.\n\nCurrent Veltro 1 Version: "
       "3.6.12\n\nVisit portal.kelda.test/get for updates.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    LoopbackHttpServer server(HttpResponse(200, c.reply));
    RefusingPort refusing;
    ScopedEnv host("KELDA_UPDATE_HOST",
                   (*c.reply ? server.HostAndPort() : refusing.HostAndPort()).c_str());
    ScopedEnv portal("KELDA_UPDATE_PORTAL", "https://portal.kelda.test/get");
    LoadedEffect effect(kDissolve);
    DialogRecorder dialog;
    EXPECT_EQ(host::SendCommand(effect.instance, PF_Cmd_DO_DIALOG), PF_Err_NONE);
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].caption, c.caption);
    EXPECT_EQ(dialog.boxes[0].text, c.text);
    if (*c.reply) {
      ASSERT_EQ(server.Requests().size(), 1u);
      EXPECT_NE(server.Requests()[0].find("GET /updates/NX1V3.ver HTTP/1.1"), std::string::npos);
    }
  }
}

TEST(DissolveUpdate, TheButtonPressRunsTheDialog) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.12"));
  ScopedEnv host("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  LoadedEffect effect(kDissolve);
  DialogRecorder dialog;
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(host::SendUserChangedParam(effect.instance, kButton), PF_Err_NONE);
  ASSERT_EQ(dialog.boxes.size(), 1u);
  EXPECT_EQ(dialog.boxes[0].caption, "Veltro 1 is up to date");
}

// Last in this executable: it leaves the plug-in knowing of a newer version.
TEST(DissolveUpdate, ANewerVersionFoundInTheBackgroundShowsTheButton) {
  LoadedEffect effect(kDissolve);
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  ASSERT_EQ(effect.instance.params[kButton].ui_flags, PF_PUI_INVISIBLE);

  LoopbackHttpServer server(HttpResponse(200, "3.6.13"));
  ScopedEnv host("KELDA_UPDATE_HOST", server.HostAndPort().c_str());
  ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
  WaitForBackgroundCheck();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].find("GET /updates/NX1V3.ver HTTP/1.1"), std::string::npos);
  EXPECT_EQ(effect.instance.params[kButton].ui_flags, PF_PUI_INVISIBLE);

  // The next change of any kind reveals it, the ease amounts' too.
  effect.instance.uiUpdates.clear();
  ASSERT_EQ(host::SendUserChangedParam(effect.instance, 7), PF_Err_NONE);
  EXPECT_EQ(effect.instance.outData.out_flags, PF_OutFlag_REFRESH_UI);
  ASSERT_EQ(effect.instance.uiUpdates.size(), 1u);
  EXPECT_EQ(effect.instance.uiUpdates[0].index, kButton);
  EXPECT_EQ(effect.instance.uiUpdates[0].def.ui_flags, 0);
  EXPECT_EQ(effect.instance.uiUpdates[0].def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
  EXPECT_EQ(effect.instance.params[kButton].ui_flags, 0);

  // A new parameter setup declares it visible from the start.
  ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
  EXPECT_EQ(effect.instance.params[kButton].ui_flags, 0);
}

}  // namespace
