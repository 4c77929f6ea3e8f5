// The WinHTTP client against servers on 127.0.0.1: where each kind of failure shows, bodies of
// every size, redirects, and misuse of handles.
#include <gtest/gtest.h>
#include <winhttp.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "compat_control.h"
#include "tests/compat/loopback_http_server.h"
#include "tests/compat/scoped_env.h"

namespace {

// What one GET saw: the call that failed first ("" when none did), its error, and the body.
struct Exchange {
  // Only the request handle is checked, so "open" stands for a failure in WinHttpOpen,
  // WinHttpConnect or WinHttpOpenRequest alike.
  std::string failedCall;
  // Read straight after the failing call, before the closes at the end can change the last error.
  DWORD error = 0;
  std::string body;
};

Exchange Get(uint16_t port, const wchar_t* path = L"/updates/NX4V3.ver", DWORD readSize = 7) {
  Exchange x;
  const auto failed = [&](const char* call) {
    x.failedCall = call;
    x.error = GetLastError();
  };
  HINTERNET session = WinHttpOpen(L"WinHTTP/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connection = WinHttpConnect(session, L"127.0.0.1", port, 0);
  HINTERNET request = WinHttpOpenRequest(connection, L"GET", path, nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
  if (!request) {
    failed("open");
  } else if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                 WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
    failed("WinHttpSendRequest");
  } else if (!WinHttpReceiveResponse(request, nullptr)) {
    failed("WinHttpReceiveResponse");
  } else {
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request, &available)) {
        failed("WinHttpQueryDataAvailable");
        break;
      }
      // Zero available marks the end of the body; a body cut short instead makes this query fail,
      // as the broken-reply rows expect.
      if (available == 0) break;
      // Capped at readSize even when more is available: 22 bytes with readSize 7 are read as 7, 7,
      // 7 and 1.
      std::string chunk(available < readSize ? available : readSize, '\0');
      DWORD read = 0;
      if (!WinHttpReadData(request, chunk.data(), DWORD(chunk.size()), &read)) {
        failed("WinHttpReadData");
        break;
      }
      // Only the bytes actually read are appended, since read may be below chunk.size().
      x.body.append(chunk, 0, read);
    }
  }
  EXPECT_TRUE(WinHttpCloseHandle(request));
  EXPECT_TRUE(WinHttpCloseHandle(connection));
  EXPECT_TRUE(WinHttpCloseHandle(session));
  return x;
}

// Every WinHttp test, the parameterised ones included, starts and ends with CompatReset and runs
// with no_proxy covering the loopback address.
class WinHttp : public ::testing::Test {
 protected:
  void SetUp() override { CompatReset(); }
  void TearDown() override { CompatReset(); }
  // A proxy named by the environment must not catch the loopback requests.
  ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
};

// The body of a 404 is read like any other. The recorded head shows the request line, a Host
// header with the server's address and port, the agent given to WinHttpOpen, and no Accept header
// under WINHTTP_DEFAULT_ACCEPT_TYPES.
TEST_F(WinHttp, SendsAPlainGetAndReadsTheBodyWhateverTheStatus) {
  LoopbackHttpServer server(HttpResponse(404, "<html>Not Found</html>"));
  const Exchange x = Get(server.port());
  EXPECT_EQ(x.failedCall, "");
  EXPECT_EQ(x.body, "<html>Not Found</html>");

  ASSERT_EQ(server.Requests().size(), 1u);
  // Copied, because Requests() returns a new vector each time and a reference into it would not
  // outlive the statement.
  const std::string head = server.Requests()[0];
  // rfind from position 0 checks for a prefix.
  EXPECT_EQ(head.rfind("GET /updates/NX4V3.ver HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nHost: " + server.HostAndPort() + "\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nUser-Agent: WinHTTP/1.0\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("\r\nAccept:"), std::string::npos) << head;
}

TEST_F(WinHttp, ChunkedAndEmptyBodies) {
  // Two chunks of 5 and 6 bytes, then the closing zero chunk; the reader must join them into
  // "hello world" without the chunk sizes.
  LoopbackHttpServer chunked(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
  EXPECT_EQ(Get(chunked.port()).body, "hello world");
  // A Content-Length of 0 ends the body at once: no call fails and nothing is read.
  LoopbackHttpServer empty(HttpResponse(200, ""));
  const Exchange x = Get(empty.port());
  EXPECT_EQ(x.failedCall, "");
  EXPECT_EQ(x.body, "");
}

// Larger than what is held for the reader at once, so the transfer pauses and resumes.
TEST_F(WinHttp, LargeBodyArrivesWholeAndInOrder) {
  std::string body(300000, '\0');
  // Letters whose pattern shifts every 251 bytes (i = 0 gives 'a', i = 1 gives 'h'), so a dropped,
  // repeated or misplaced piece shows as a mismatch instead of matching by chance.
  for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + (i * 7 + i / 251) % 26);
  LoopbackHttpServer server(HttpResponse(200, body));
  const Exchange x = Get(server.port(), L"/big", 1000);
  EXPECT_EQ(x.failedCall, "");
  // Compared with == instead of EXPECT_EQ so that a failure prints only the size, not 300000
  // bytes.
  EXPECT_TRUE(x.body == body) << x.body.size() << " bytes";
}

TEST_F(WinHttp, RedirectIsFollowed) {
  LoopbackHttpServer target(HttpResponse(200, "3.6.5"));
  // The redirect's own 5-byte body "moved" must be dropped; the body seen is the target's alone.
  LoopbackHttpServer redirect("HTTP/1.1 302 Found\r\nLocation: http://" + target.HostAndPort() +
                              "/moved.ver\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved");
  const Exchange x = Get(redirect.port());
  EXPECT_EQ(x.failedCall, "");
  EXPECT_EQ(x.body, "3.6.5");
  ASSERT_EQ(target.Requests().size(), 1u);
  // The target saw exactly one request, and it was for the path in Location.
  EXPECT_EQ(target.Requests()[0].rfind("GET /moved.ver ", 0), 0u);
}

TEST_F(WinHttp, RefusedConnectionFailsTheSend) {
  // Bound but not listening, so the refusal shows in the send, where the connection is made, with
  // ERROR_WINHTTP_CANNOT_CONNECT.
  RefusingPort refusing;
  const Exchange x = Get(refusing.port());
  EXPECT_EQ(x.failedCall, "WinHttpSendRequest");
  EXPECT_EQ(x.error, ERROR_WINHTTP_CANNOT_CONNECT);
}

// One row of the parameterised test: the raw reply (nullopt closes the connection unanswered), the
// call expected to fail first, its error, and the body read before it failed.
struct BrokenReply {
  const char* what;
  std::optional<std::string> reply;
  const char* failedCall;
  DWORD error;
  const char* bodyBeforeFailure;
};

// Lets gtest name a row by its what in messages, instead of printing the struct's bytes.
void PrintTo(const BrokenReply& reply, std::ostream* os) { *os << reply.what; }

class WinHttpBrokenReply : public WinHttp, public ::testing::WithParamInterface<BrokenReply> {};

TEST_P(WinHttpBrokenReply, FailsInTheCallThatWindowsReportsItFrom) {
  LoopbackHttpServer server(GetParam().reply);
  const Exchange x = Get(server.port());
  EXPECT_EQ(x.failedCall, GetParam().failedCall);
  EXPECT_EQ(x.error, GetParam().error);
  EXPECT_EQ(x.body, GetParam().bodyBeforeFailure);
}

// The third row promises 100 bytes and sends 10: those 10 are read, then the next availability
// query fails with a connection error.
INSTANTIATE_TEST_SUITE_P(
    Replies, WinHttpBrokenReply,
    ::testing::Values(
        BrokenReply{"closed without answer", std::nullopt, "WinHttpReceiveResponse",
                    ERROR_WINHTTP_INVALID_SERVER_RESPONSE, ""},
        BrokenReply{"not HTTP", std::string("garbage\r\n\r\n"), "WinHttpReceiveResponse",
                    ERROR_WINHTTP_INVALID_SERVER_RESPONSE, ""},
        BrokenReply{"body cut short",
                    std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"),
                    "WinHttpQueryDataAvailable", ERROR_WINHTTP_CONNECTION_ERROR, "0123456789"}),
    [](const ::testing::TestParamInfo<BrokenReply>& info) {
      // gtest allows only letters, digits and underscores in parameter names, so spaces become
      // underscores: "body cut short" names the test body_cut_short.
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

// Two GETs run at once on different threads against different servers, each reading 100000 bytes
// in pieces of 100, so their reads can interleave; each body must hold only its own server's
// digit.
TEST_F(WinHttp, RequestsOnTwoThreadsAtOnce) {
  LoopbackHttpServer first(HttpResponse(200, std::string(100000, '1')));
  LoopbackHttpServer second(HttpResponse(200, std::string(100000, '2')));
  Exchange a, b;
  // a is written only by the other thread and b only by this one, and neither is read until after
  // join.
  std::thread other([&] { a = Get(first.port(), L"/a", 100); });
  b = Get(second.port(), L"/b", 100);
  other.join();
  EXPECT_EQ(a.body, std::string(100000, '1'));
  EXPECT_EQ(b.body, std::string(100000, '2'));
}

TEST_F(WinHttp, HandlesAreCheckedForKindStateAndLife) {
  // Port 9 has no server, and nothing here is sent, so only the checks on handles are exercised; a
  // request opened with a null verb and path must still be made.
  HINTERNET session = WinHttpOpen(L"agent", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0);
  HINTERNET connection = WinHttpConnect(session, L"127.0.0.1", 9, 0);
  HINTERNET request =
      WinHttpOpenRequest(connection, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(request, nullptr);

  // A request handle given where a connection is due is the wrong kind; reading or receiving on a
  // request never sent is the wrong state.
  EXPECT_EQ(WinHttpConnect(request, L"127.0.0.1", 80, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
  DWORD count = 0;
  // count serves as both the one-byte buffer and the out-parameter for the bytes read.
  EXPECT_FALSE(WinHttpReadData(request, &count, 1, &count));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  EXPECT_FALSE(WinHttpReceiveResponse(request, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_STATE);

  // A request outlives the session it was made from, and a handle dies with its close.
  EXPECT_TRUE(WinHttpCloseHandle(session));
  EXPECT_TRUE(WinHttpCloseHandle(connection));
  EXPECT_TRUE(WinHttpCloseHandle(request));
  // Closing the same request a second time, and closing null, both fail with ERROR_INVALID_HANDLE.
  for (HINTERNET h : {request, static_cast<HINTERNET>(nullptr)}) {
    EXPECT_FALSE(WinHttpCloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST_F(WinHttp, UnsupportedUsesFailPlainly) {
  // An asynchronous session is refused as unsupported instead of being opened.
  EXPECT_EQ(WinHttpOpen(L"agent", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr,
                        0x10000000 /* WINHTTP_FLAG_ASYNC */),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

  HINTERNET session = WinHttpOpen(L"agent", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET connection = WinHttpConnect(session, L"127.0.0.1", 9, 0);
  // An empty server name and a protocol version other than the default are both invalid
  // parameters.
  EXPECT_EQ(WinHttpConnect(session, L"", 80, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WinHttpOpenRequest(connection, L"GET", L"/", L"HTTP/2", nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HINTERNET request = WinHttpOpenRequest(connection, L"GET", L"/", nullptr, nullptr, nullptr, 0);
  // A header length of DWORD(-1) means the headers run to their terminating null; extra headers of
  // any length are unsupported here.
  EXPECT_FALSE(WinHttpSendRequest(request, L"X-Extra: 1\r\n", DWORD(-1), nullptr, 0, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // These closes are left unchecked; what matters in this test is the failures above.
  WinHttpCloseHandle(request);
  WinHttpCloseHandle(connection);
  WinHttpCloseHandle(session);
}

// The status code of the response as a number; a redirect that is followed gives the final one.
TEST_F(WinHttp, StatusCodeIsQueriedAsANumber) {
  LoopbackHttpServer target(HttpResponse(200, "3.6.5"));
  LoopbackHttpServer redirect("HTTP/1.1 302 Found\r\nLocation: http://" + target.HostAndPort() +
                              "/moved.ver\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  LoopbackHttpServer missing(HttpResponse(404, "Not Found"));
  LoopbackHttpServer failing(HttpResponse(503, ""));
  const std::pair<uint16_t, DWORD> cases[] = {
      {target.port(), 200}, {redirect.port(), 200}, {missing.port(), 404}, {failing.port(), 503}};
  for (const auto& c : cases) {
    HINTERNET session =
        WinHttpOpen(L"agent", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0);
    HINTERNET connection = WinHttpConnect(session, L"127.0.0.1", c.first, 0);
    HINTERNET request = WinHttpOpenRequest(connection, L"GET", L"/", nullptr, nullptr, nullptr, 0);
    const DWORD query = WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER;
    // size goes in as the buffer's size and comes back as the bytes written or needed.
    DWORD status = 0, size = sizeof status;
    // Not before the response has been received.
    EXPECT_FALSE(WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                     WINHTTP_NO_HEADER_INDEX));
    EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    ASSERT_TRUE(WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0));
    ASSERT_TRUE(WinHttpReceiveResponse(request, nullptr));
    EXPECT_TRUE(WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                    WINHTTP_NO_HEADER_INDEX));
    EXPECT_EQ(status, c.second);
    EXPECT_EQ(size, sizeof(DWORD));
    // A buffer too small is told the size it needs.
    size = 2;
    EXPECT_FALSE(WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                     WINHTTP_NO_HEADER_INDEX));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, sizeof(DWORD));
    // Other headers, or the status as text, are not part of this subset.
    size = sizeof status;
    EXPECT_FALSE(WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE,
                                     WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                     WINHTTP_NO_HEADER_INDEX));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
  }
}

// A thread that has opened a session counts as running until it has ended, whatever it did
// after closing its handles.
TEST_F(WinHttp, ThreadsThatOpenedASessionAreCountedUntilTheyEnd) {
  unsigned startedBefore = 0, runningBefore = 0;
  // Counts are compared with those taken here, because started accumulates over the whole process.
  CompatHttpThreads(&startedBefore, &runningBefore);
  std::mutex mutex;
  std::condition_variable changed;
  int step = 0;  // 1: the thread has closed its session; 2: it may end
  // The worker opens and closes a session, then signals step 1 and waits for step 2, so it is
  // still alive while the counts are read.
  std::thread worker([&] {
    WinHttpCloseHandle(
        WinHttpOpen(L"agent", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0));
    std::unique_lock<std::mutex> lock(mutex);
    step = 1;
    changed.notify_all();
    changed.wait(lock, [&] { return step == 2; });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Waiting with a predicate means a notify sent before the wait begins is not missed.
    changed.wait(lock, [&] { return step == 1; });
  }
  unsigned started = 0, running = 0;
  CompatHttpThreads(&started, &running);
  // One more started and one more running, though the worker's session is already closed.
  EXPECT_EQ(started, startedBefore + 1);
  EXPECT_EQ(running, runningBefore + 1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Set under the lock so that the worker's predicate check cannot miss it.
    step = 2;
  }
  changed.notify_all();
  worker.join();
  // After join, started stays one higher while running falls back to its value from before.
  CompatHttpThreads(&started, &running);
  EXPECT_EQ(started, startedBefore + 1);
  EXPECT_EQ(running, runningBefore);
}

TEST_F(WinHttp, InjectedFaultFailsTheCallWithItsError) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.5"));
  // The injected failure targets WinHttpReadData, so the send, receive and availability query go
  // through and the exchange records the read as the failed call, with the injected error.
  CompatFailCall("WinHttpReadData", ERROR_WINHTTP_TIMEOUT, 0, 1);
  const Exchange x = Get(server.port());
  EXPECT_EQ(x.failedCall, "WinHttpReadData");
  EXPECT_EQ(x.error, ERROR_WINHTTP_TIMEOUT);
}

}  // namespace
