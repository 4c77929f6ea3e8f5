// The update check's surroundings in a test: a user in front of the message boxes who answers
// as told and whose opened pages are recorded, and the update settings pointed at a server on
// 127.0.0.1.
#pragma once

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>
#include <winhttp.h>

#include <string>
#include <vector>

#include "compat_control.h"
#include "framework/host/update_check.h"
#include "tests/compat/loopback_http_server.h"
#include "tests/compat/scoped_env.h"

struct ShownBox {
  std::string caption;
  std::string text;
  UINT type = 0;
};

struct OpenedPage {
  std::wstring operation;
  std::wstring file;
  bool parametersOrDirectory = false;
  INT show = -1;
};

struct DialogUser {
  int answer = IDNO;
  std::vector<ShownBox> boxes;
  std::vector<OpenedPage> pages;
};

inline int AnswerBox(void* context, const char* text, const char* caption, UINT type) {
  auto* user = static_cast<DialogUser*>(context);
  user->boxes.push_back({caption, text, type});
  return user->answer;
}

inline INT_PTR OpenPage(void* context, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT show) {
  auto* user = static_cast<DialogUser*>(context);
  user->pages.push_back({operation ? operation : L"(null)", file ? file : L"(null)",
                         parameters != nullptr || directory != nullptr, show});
  return 42;
}

class UpdateCheckFixture : public ::testing::Test {
 protected:
  static constexpr char kPortal[] = "https://portal.kelda.test/get-updates";

  void SetUp() override {
    CompatReset();
    CompatSetMessageBoxHandler(AnswerBox, &user);
    CompatSetShellExecuteHandler(OpenPage, &user);
  }
  void TearDown() override { CompatReset(); }

  void UseHost(const std::string& hostAndPort) { host.Set(hostAndPort.c_str()); }

  // The one box the dialog showed.
  ShownBox OnlyBox() const {
    EXPECT_EQ(user.boxes.size(), 1u);
    return user.boxes.empty() ? ShownBox{} : user.boxes.back();
  }

  DialogUser user;
  // Until a test names its server, the setting is one that never reaches the network.
  ScopedEnv host{"KELDA_UPDATE_HOST", "not-set:0"};
  ScopedEnv portal{"KELDA_UPDATE_PORTAL", kPortal};
  // A proxy named by the environment must not catch the loopback requests.
  ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
};
