// The update check of "Veltro 4" against a version file served on 127.0.0.1: the request, the
// reading of every kind of reply, the background counter, and the dialog's three boxes.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include "framework/host/plugin.h"
#include "framework/host/process_state.h"
#include "tests/host_services/update_dialog_fixture.h"

const PluginDescription ThisPlugin = [] {
  PluginDescription plugin{};
  plugin.version = {3, 6, 4};
  plugin.productName = "Veltro 4";
  plugin.updatePath = "/updates/NX4V3.ver";
  return plugin;
}();

namespace {

constexpr UINT kYesNo = MB_YESNO | MB_TASKMODAL;
constexpr UINT kOk = MB_OK | MB_TASKMODAL;

std::string NewerText(const std::string& available) {
  return "Veltro 4 Update Available!\n\nInstalled version: \t\t3.6.4\nAvailable version:\t\t" +
         available + "\n\nVisit Update Portal?\n";
}

std::string UpToDateText(const std::string& available) {
  return "Veltro 4 is up to date.\n\nInstalled version: \t\t3.6.4\nAvailable version:\t\t" +
         available + "\n";
}

std::string NoAnswerTextWithoutPortal() {
  return "Could not receive update information from the internet.\n\nCurrent Veltro 4 Version: "
         "3.6.4\n";
}

std::string NoAnswerText(const std::string& portal = "portal.kelda.test/get-updates") {
  return "Could not receive update information from the internet.\n\nCurrent Veltro 4 Version: "
         "3.6.4\n\nVisit " +
         portal + " for updates.\n";
}

using UpdateCheck = UpdateCheckFixture;

TEST_F(UpdateCheck, AsksForTheVersionFileWithAPlainGet) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.4"));
  UseHost(server.HostAndPort());
  std::atomic<int32_t> counter{0};
  CheckForUpdateInBackground(3, 6, 4, &counter);
  ShowUpdateDialog(3, 6, 4);

  ASSERT_EQ(server.Requests().size(), 2u);
  for (const std::string& head : server.Requests()) {
    EXPECT_EQ(head.rfind("GET /updates/NX4V3.ver HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nHost: " + server.HostAndPort() + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: WinHTTP/1.0\r\n"), std::string::npos) << head;
  }
}

struct Reply {
  const char* what;
  std::string response;
  const char* available;  // as the dialog shows it
  bool newer;
  ReplyPace pace = ReplyPace::AllAtOnce;
};

void PrintTo(const Reply& reply, std::ostream* os) { *os << reply.what; }

const Reply kReplies[] = {
    {"same version", HttpResponse(200, "3.6.4"), "3.6.4", false},
    {"newer build and a line break", HttpResponse(200, "3.6.5\n"), "3.6.5", true},
    {"two fields newer", HttpResponse(200, "3.7"), "3.7.3", true},
    {"two fields not newer", HttpResponse(200, "3.6"), "3.6.3", false},
    {"one field", HttpResponse(200, "4"), "4.4.4", true},
    {"older", HttpResponse(200, "3.5.99"), "3.5.99", false},
    // Only the first 32 bytes count: the digits after them would make the build 99999999.
    {"40 bytes", HttpResponse(200, "3.6." + std::string(28, '0') + "99999999"), "3.6.0", false},
    {"more than two dots", HttpResponse(200, "3.6.4.9"), "3.6.4", false},
    {"leading blank", HttpResponse(200, " 3.7.0"), "3.7.0", true},
    {"a field without digits", HttpResponse(200, "3.x.9"), "3.0.9", false},
    {"number beyond 32 bits", HttpResponse(200, "99999999999.0.0"), "2147483647.0.0", true},
    // A slow server: the version is the whole body, not the first byte that came.
    {"body a byte at a time", HttpResponse(200, "99.0.0"), "99.0.0", true,
     ReplyPace::BodyByteByByte},
    {"40 bytes a byte at a time", HttpResponse(200, "3.6." + std::string(28, '0') + "99999999"),
     "3.6.0", false, ReplyPace::BodyByteByByte},
};

class UpdateReply : public UpdateCheckFixture, public ::testing::WithParamInterface<Reply> {};

TEST_P(UpdateReply, BackgroundCheckCountsOnlyANewerVersion) {
  LoopbackHttpServer server(GetParam().response, 0, GetParam().pace);
  UseHost(server.HostAndPort());
  std::atomic<int32_t> counter{7};
  CheckForUpdateInBackground(3, 6, 4, &counter);
  EXPECT_EQ(counter.load(), GetParam().newer ? 8 : 7);
  EXPECT_TRUE(user.boxes.empty());
}

TEST_P(UpdateReply, DialogShowsTheVersionAsRead) {
  LoopbackHttpServer server(GetParam().response, 0, GetParam().pace);
  UseHost(server.HostAndPort());
  ShowUpdateDialog(3, 6, 4);
  const ShownBox box = OnlyBox();
  if (GetParam().newer) {
    EXPECT_EQ(box.caption, "Veltro 4 Update Availabe");
    EXPECT_EQ(box.text, NewerText(GetParam().available));
    EXPECT_EQ(box.type, kYesNo);
  } else {
    EXPECT_EQ(box.caption, "Veltro 4 is up to date");
    EXPECT_EQ(box.text, UpToDateText(GetParam().available));
    EXPECT_EQ(box.type, kOk);
  }
  EXPECT_TRUE(user.pages.empty());  // the user answered No
}

INSTANTIATE_TEST_SUITE_P(UpdateCheck, UpdateReply, ::testing::ValuesIn(kReplies));

// A reply cut `bodyBytes` short: its head announces a body that never comes.
std::string HeadOnly(const std::string& reply, size_t bodyBytes) {
  return reply.substr(0, reply.size() - bodyBytes);
}

// How the exchange fails; every handle that was opened is closed again.
struct NoAnswer {
  const char* what;
  const char* failingCall;  // nullptr: the server itself fails
  std::optional<std::string> reply;  // without a failing call: the server's answer (none: it
                                     // closes the connection unanswered)
  bool refuse;              // refuse the connection
  unsigned handlesClosed;   // per fetch
};

void PrintTo(const NoAnswer& failure, std::ostream* os) { *os << failure.what; }

const NoAnswer kNoAnswers[] = {
    {"connection refused", nullptr, std::nullopt, true, 3},
    {"closed without answering", nullptr, std::nullopt, false, 3},
    {"no session", "WinHttpOpen", std::nullopt, false, 0},
    {"no connection", "WinHttpConnect", std::nullopt, false, 1},
    {"no request", "WinHttpOpenRequest", std::nullopt, false, 2},
    {"send fails", "WinHttpSendRequest", std::nullopt, false, 3},
    {"receive fails", "WinHttpReceiveResponse", std::nullopt, false, 3},
    {"status unknown", "WinHttpQueryHeaders", std::nullopt, false, 3},
    // An answer that is not the version file, whatever its body holds.
    {"not found, with digits", nullptr, HttpResponse(404, "4.0.0"), false, 3},
    {"server error page", nullptr, HttpResponse(500, "<html>Internal Server Error</html>"), false,
     3},
    {"no content", nullptr, HttpResponse(204, ""), false, 3},
    {"created, with digits", nullptr, HttpResponse(201, "4.0.0"), false, 3},
    // A reply of 200 whose body holds no version tells nothing either.
    {"empty body", nullptr, HttpResponse(200, ""), false, 3},
    {"login page with status 200", nullptr,
     HttpResponse(200, "<html><body>Log in to the hotel's network</body></html>"), false, 3},
    {"binary body", nullptr, HttpResponse(200, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
     false, 3},
    {"a letter before the version", nullptr, HttpResponse(200, "v9.9.9"), false, 3},
    {"closed after the head", nullptr, HeadOnly(HttpResponse(200, "9.9.9"), 5), false, 3},
};

class UpdateNoAnswer : public UpdateCheckFixture, public ::testing::WithParamInterface<NoAnswer> {
 protected:
  // Runs `check` against a server that fails as the case says (or answers "4.0.0", newer, when
  // a call is made to fail instead).
  template <typename Check>
  void Run(Check check) {
    const NoAnswer& c = GetParam();
    RefusingPort refusing;
    LoopbackHttpServer server(c.failingCall ? std::optional<std::string>(HttpResponse(200, "4.0.0"))
                                            : c.reply);
    UseHost(c.refuse ? refusing.HostAndPort() : server.HostAndPort());
    if (c.failingCall) {
      ASSERT_EQ(CompatFailCall(c.failingCall, ERROR_WINHTTP_TIMEOUT, 0, -1), 0);
    }
    check();
    EXPECT_EQ(CompatCallCount("WinHttpCloseHandle"), c.handlesClosed);
  }
};

TEST_P(UpdateNoAnswer, BackgroundCheckLeavesTheCounter) {
  std::atomic<int32_t> counter{3};
  Run([&] { CheckForUpdateInBackground(3, 6, 4, &counter); });
  EXPECT_EQ(counter.load(), 3);
  EXPECT_TRUE(user.boxes.empty());
}

TEST_P(UpdateNoAnswer, DialogSaysNoAnswerCame) {
  Run([&] { ShowUpdateDialog(3, 6, 4); });
  const ShownBox box = OnlyBox();
  EXPECT_EQ(box.caption, "Veltro 4 Version Information");
  EXPECT_EQ(box.text, NoAnswerText());
  EXPECT_EQ(box.type, kOk);
}

INSTANTIATE_TEST_SUITE_P(UpdateCheck, UpdateNoAnswer, ::testing::ValuesIn(kNoAnswers));

// A response came, but its body could not be read: no version came.
TEST_F(UpdateCheck, UnreadableBodyIsNoAnswer) {
  for (const char* call : {"WinHttpQueryDataAvailable", "WinHttpReadData"}) {
    LoopbackHttpServer server(HttpResponse(200, "4.0.0"));
    UseHost(server.HostAndPort());
    CompatFailCall(call, ERROR_WINHTTP_CONNECTION_ERROR, 0, -1);
    std::atomic<int32_t> counter{0};
    CheckForUpdateInBackground(3, 6, 4, &counter);
    EXPECT_EQ(counter.load(), 0) << call;
    user.boxes.clear();
    ShowUpdateDialog(3, 6, 4);
    EXPECT_EQ(OnlyBox().text, NoAnswerText()) << call;
    CompatClearFaults();
  }
}

TEST_F(UpdateCheck, OnlyYesOpensThePortal) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.5"));
  UseHost(server.HostAndPort());
  user.answer = IDNO;
  ShowUpdateDialog(3, 6, 4);
  EXPECT_TRUE(user.pages.empty());

  user.answer = IDYES;
  ShowUpdateDialog(3, 6, 4);
  ASSERT_EQ(user.pages.size(), 1u);
  EXPECT_EQ(user.pages[0].operation, L"open");
  EXPECT_EQ(user.pages[0].file, L"https://portal.kelda.test/get-updates");
  EXPECT_FALSE(user.pages[0].parametersOrDirectory);
  EXPECT_EQ(user.pages[0].show, SW_SHOWDEFAULT);
}

// The portal setting can come from the environment, and the shell opens whatever it is handed:
// only a web address in one word is opened. The newer-version box is the same whatever the
// setting; the no-answer box names the portal only when it is opened.
struct PortalCase {
  const char* setting;
  bool opened;
};

const PortalCase kPortals[] = {
    {"https://portal.kelda.test/get-updates", true},
    {"http://portal.kelda.test/", true},
    {"HTTPS://PORTAL.KELDA.TEST/", true},
    {"https://www.kelda.test/a%20b?c=%s", true},
    {"C:\\Windows\\System32\\calc.exe", false},
    {"file:///C:/Windows/System32/calc.exe", false},
    {"/usr/bin/xcalc", false},
    {"/etc/passwd", false},
    {"javascript:alert(1)", false},
    {"ftp://portal.kelda.test/", false},
    {" https://portal.kelda.test/", false},
    {"https://", false},
    {"https://x\n/bin/sh", false},
    {"https://x\r\n", false},
    {"https://x /bin/sh", false},
    {"https://x\t", false},
    {"https://x\x7f", false},
    {"https://x\x1b[2J", false},
    // Blanks and control characters beyond ASCII, in UTF-8 and in Latin-1, and a letter beyond
    // ASCII: the shell takes the address widened byte by byte.
    {"http://a\xc2\x85" "b", false},
    {"http://a\xc2\xa0" "b", false},
    {"http://a\xe2\x80\xa8" "b", false},
    {"http://a\x85" "b", false},
    {"http://a\xa0" "b", false},
    {"http://\xc3\xbc.test", false},
};

TEST_F(UpdateCheck, YesOpensThePortalOnlyWhenItIsAWebAddress) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.5"));
  UseHost(server.HostAndPort());
  user.answer = IDYES;
  for (const PortalCase& c : kPortals) {
    portal.Set(c.setting);
    user.boxes.clear();
    user.pages.clear();
    ShowUpdateDialog(3, 6, 4);
    EXPECT_EQ(OnlyBox().text, NewerText("3.6.5")) << c.setting;
    ASSERT_EQ(user.pages.size(), c.opened ? 1u : 0u) << c.setting;
    if (c.opened) {
      const std::string setting = c.setting;
      EXPECT_EQ(user.pages[0].file, std::wstring(setting.begin(), setting.end()));
    }
  }
}

TEST_F(UpdateCheck, NoAnswerBoxNamesThePortalOnlyWhenItIsAWebAddress) {
  RefusingPort refusing;
  UseHost(refusing.HostAndPort());
  for (const PortalCase& c : kPortals) {
    portal.Set(c.setting);
    user.boxes.clear();
    ShowUpdateDialog(3, 6, 4);
    const std::string setting = c.setting;
    EXPECT_EQ(OnlyBox().text, c.opened ? NoAnswerText(setting.substr(setting.find("://") + 3))
                                       : NoAnswerTextWithoutPortal())
        << c.setting;
  }
}

TEST_F(UpdateCheck, YesToAnUpToDateBoxOpensNothing) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.4"));
  UseHost(server.HostAndPort());
  user.answer = IDYES;
  ShowUpdateDialog(3, 6, 4);
  EXPECT_TRUE(user.pages.empty());
}

TEST_F(UpdateCheck, DialogLeavesTheProcessCounterAlone) {
  LoopbackHttpServer server(HttpResponse(200, "9.0.0"));
  UseHost(server.HostAndPort());
  const int32_t before = UpdateCheckResult.load();
  ShowUpdateDialog(3, 6, 4);
  EXPECT_EQ(UpdateCheckResult.load(), before);
}

TEST_F(UpdateCheck, EveryNewerResultAddsOne) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.5"));
  UseHost(server.HostAndPort());
  std::atomic<int32_t> counter{0};
  CheckForUpdateInBackground(3, 6, 4, &counter);
  CheckForUpdateInBackground(3, 6, 4, &counter);
  EXPECT_EQ(counter.load(), 2);
}

TEST_F(UpdateCheck, LongMessageIsCutToFitItsBuffer) {
  const std::string page = "www.kelda.test/" + std::string(300, 'p');
  portal.Set(("https://" + page).c_str());
  UseHost(RefusingPort().HostAndPort());
  ShowUpdateDialog(3, 6, 4);
  EXPECT_EQ(OnlyBox().text, NoAnswerText(page).substr(0, 254));
}

TEST_F(UpdateCheck, PortalIsQuotedVerbatim) {
  portal.Set("https://www.kelda.test/a%20b%s%n");
  RefusingPort refusing;
  UseHost(refusing.HostAndPort());
  ShowUpdateDialog(3, 6, 4);
  EXPECT_EQ(OnlyBox().text, NoAnswerText("www.kelda.test/a%20b%s%n"));
}

TEST_F(UpdateCheck, HostWithoutPortIsAskedOnPort80) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.5"), 80);
  if (server.port() != 80) GTEST_SKIP() << "port 80 cannot be bound here";
  UseHost(server.Host());
  noProxy.Set(server.Host().c_str());
  std::atomic<int32_t> counter{0};
  CheckForUpdateInBackground(3, 6, 4, &counter);
  EXPECT_EQ(counter.load(), 1);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].find("\r\nHost: " + server.Host() + "\r\n"), std::string::npos);
}

// A setting that names no host the check can ask (its port, or its name, by the rule the bundled
// host tells a user in) is asked nothing.
TEST_F(UpdateCheck, MalformedHostSettingReadsAsNoAnswer) {
  for (const std::string& setting :
       {std::string("127.0.0.1:"), std::string("127.0.0.1:0"), std::string("127.0.0.1:65536"),
        std::string("127.0.0.1:http"), std::string(":8080"), std::string("127.0.0.1:123456"),
        std::string("a b"), std::string("bad_host!:80"), std::string("a..localhost"),
        std::string(64, 'a') + ".localhost"}) {
    UseHost(setting);
    user.boxes.clear();
    ShowUpdateDialog(3, 6, 4);
    EXPECT_EQ(OnlyBox().text, NoAnswerText()) << setting;
  }
  EXPECT_EQ(CompatCallCount("WinHttpOpen"), 0u);
}

}  // namespace
