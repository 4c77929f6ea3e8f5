// WinHTTP over libcurl. Each request drives its own libcurl multi handle from the thread that
// calls it, so a call blocks exactly as long as the Windows call would: sending until the
// response's headers are in, reading until some of the body is.
#include <curl/curl.h>
#include <openssl/crypto.h>
#include <strings.h>
#include <winhttp.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "compat/src/calls.h"
#include "compat/src/text.h"
#include "compat_control.h"

namespace {

// Body bytes held for the reader before the transfer is paused, so that a large or endless body
// never piles up in memory.
constexpr size_t kBodyBufferLimit = 64 * 1024;

// WinHTTP's default time-outs: connect 60 s, send and receive 30 s each.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallTimeoutSeconds = 30;
constexpr long kMaxRedirects = 10;

enum class Kind { Session, Connection, Request };

// The call that reports a failed transfer, by how far the transfer had come.
enum class Phase { Send, Receive };

struct CurlErrorRow {
  CURLcode code;
  DWORD error;
  Phase phase;  // for errors before the response's headers; later errors show in the body
};

constexpr CurlErrorRow kCurlErrors[] = {
    {CURLE_COULDNT_RESOLVE_HOST, ERROR_WINHTTP_NAME_NOT_RESOLVED, Phase::Send},
    {CURLE_COULDNT_RESOLVE_PROXY, ERROR_WINHTTP_NAME_NOT_RESOLVED, Phase::Send},
    {CURLE_COULDNT_CONNECT, ERROR_WINHTTP_CANNOT_CONNECT, Phase::Send},
    {CURLE_SEND_ERROR, ERROR_WINHTTP_CONNECTION_ERROR, Phase::Send},
    {CURLE_SSL_CONNECT_ERROR, ERROR_WINHTTP_SECURE_FAILURE, Phase::Send},
    {CURLE_PEER_FAILED_VERIFICATION, ERROR_WINHTTP_SECURE_FAILURE, Phase::Send},
    {CURLE_OUT_OF_MEMORY, ERROR_NOT_ENOUGH_MEMORY, Phase::Send},
    {CURLE_OPERATION_TIMEDOUT, ERROR_WINHTTP_TIMEOUT, Phase::Receive},
    {CURLE_GOT_NOTHING, ERROR_WINHTTP_INVALID_SERVER_RESPONSE, Phase::Receive},
    {CURLE_WEIRD_SERVER_REPLY, ERROR_WINHTTP_INVALID_SERVER_RESPONSE, Phase::Receive},
    // HTTP/0.9
    {CURLE_UNSUPPORTED_PROTOCOL, ERROR_WINHTTP_INVALID_SERVER_RESPONSE, Phase::Receive},
    {CURLE_TOO_MANY_REDIRECTS, ERROR_WINHTTP_REDIRECT_FAILED, Phase::Receive},
    {CURLE_RECV_ERROR, ERROR_WINHTTP_CONNECTION_ERROR, Phase::Receive},
    {CURLE_PARTIAL_FILE, ERROR_WINHTTP_CONNECTION_ERROR, Phase::Receive},
};

struct Transfer {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headers = nullptr;
  std::string body;  // received, not yet read
  bool paused = false;
  bool locationSeen = false;  // in the header block being received
  bool headersDone = false;   // the final response's headers are in
  long status = 0;            // the final response's status code, once its headers are in
  bool finished = false;
  CURLcode result = CURLE_OK;
  DWORD sendError = 0;     // reported by WinHttpSendRequest
  DWORD receiveError = 0;  // reported by WinHttpReceiveResponse
  DWORD bodyError = 0;     // reported once the body received before it has been read
};

struct InternetObject {
  Kind kind;
  // Session: copied into each connection and request made from it, which outlive it.
  std::string userAgent;
  bool noProxy = false;
  // Connection.
  std::string host;
  INTERNET_PORT port = 0;
  // Request.
  std::string url;
  std::string verb;
  std::string referrer;
  long httpVersion = CURL_HTTP_VERSION_1_1;
  bool started = false;
  bool responseReceived = false;
  Transfer transfer;
};

std::mutex gObjectsMutex;
// Never destroyed: a detached update check may still be inside WinHTTP while the process exits.
std::unordered_set<InternetObject*>& LiveObjects() {
  static auto* objects = new std::unordered_set<InternetObject*>;
  return *objects;
}

// The threads that have opened a session, in all and still running (CompatHttpThreads).
std::mutex gHttpThreadsMutex;
unsigned gHttpThreadsStarted = 0;
unsigned gHttpThreadsRunning = 0;

// Counts its thread as running from the thread's first WinHttpOpen until the thread ends, after
// everything its thread function did.
struct HttpThreadMark {
  bool counted = false;
  ~HttpThreadMark() {
    if (!counted) return;
    std::lock_guard<std::mutex> lock(gHttpThreadsMutex);
    --gHttpThreadsRunning;
  }
};
thread_local HttpThreadMark tHttpThreadMark;

void CountHttpThread() {
  if (tHttpThreadMark.counted) return;
  tHttpThreadMark.counted = true;
  std::lock_guard<std::mutex> lock(gHttpThreadsMutex);
  ++gHttpThreadsStarted;
  ++gHttpThreadsRunning;
}

HINTERNET Register(std::unique_ptr<InternetObject> object) {
  std::lock_guard<std::mutex> lock(gObjectsMutex);
  LiveObjects().insert(object.get());
  return object.release();
}

// The live object behind a handle of the given kind; NULL with the last error set otherwise.
InternetObject* Find(HINTERNET handle, Kind kind) {
  std::lock_guard<std::mutex> lock(gObjectsMutex);
  auto it = LiveObjects().find(static_cast<InternetObject*>(handle));
  if (it == LiveObjects().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if ((*it)->kind != kind) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return *it;
}

void FreeTransfer(Transfer& t) {
  if (t.multi && t.easy) curl_multi_remove_handle(t.multi, t.easy);
  if (t.easy) curl_easy_cleanup(t.easy);
  if (t.multi) curl_multi_cleanup(t.multi);
  curl_slist_free_all(t.headers);
  t = Transfer{};
}

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t length = size * count;
  const std::string line(data, length);
  if (line.compare(0, 5, "HTTP/") == 0) {
    t->locationSeen = false;
  } else if (line.size() >= 9 && strncasecmp(line.c_str(), "Location:", 9) == 0) {
    t->locationSeen = true;
  } else if (line == "\r\n" || line == "\n") {
    // The end of a header block. Interim (1xx) responses and the redirects that libcurl follows
    // are each followed by another block; only the last one is the response.
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && !(IsFollowedRedirect(status) && t->locationSeen)) {
      t->headersDone = true;
      t->status = status;
    }
  }
  return length;
}

size_t OnBodyBytes(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->body.size() >= kBodyBufferLimit) {
    // libcurl delivers the same bytes again once the transfer is resumed.
    t->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  t->body.append(data, size * count);
  return size * count;
}

// Records how a finished transfer failed, in the call that Windows would report it from.
void RecordFailure(Transfer& t) {
  DWORD error = ERROR_WINHTTP_INTERNAL_ERROR;
  Phase phase = Phase::Receive;
  for (const CurlErrorRow& row : kCurlErrors) {
    if (row.code != t.result) continue;
    error = row.error;
    phase = row.phase;
    break;
  }
  if (t.result == CURLE_OPERATION_TIMEDOUT) {
    curl_off_t connectTime = 0;
    curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectTime);
    if (connectTime == 0) phase = Phase::Send;
  }
  if (t.headersDone)
    t.bodyError = error;
  else if (phase == Phase::Send)
    t.sendError = error;
  else
    t.receiveError = error;
}

// Runs the transfer until `enough` holds or the transfer has finished.
template <typename Condition>
void Drive(Transfer& t, Condition enough) {
  if (t.paused && t.body.size() < kBodyBufferLimit) {
    t.paused = false;
    curl_easy_pause(t.easy, CURLPAUSE_CONT);
  }
  while (!t.finished && !enough()) {
    int running = 0;
    if (curl_multi_perform(t.multi, &running) != CURLM_OK) {
      t.finished = true;
      t.result = CURLE_OUT_OF_MEMORY;
      RecordFailure(t);
      return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(t.multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      t.finished = true;
      t.result = message->data.result;
      if (t.result != CURLE_OK) RecordFailure(t);
    }
    if (t.finished || enough()) return;
    curl_multi_poll(t.multi, nullptr, 0, 1000, nullptr);
  }
}

// curl's global set-up is not thread-safe, and through OpenSSL it registers a clean-up that runs
// at process exit while a detached update check may still be inside a transfer. Both are set up
// once at load, and OpenSSL is told to leave the clean-up to the process's end.
__attribute__((constructor)) void SetUpHttpAtLoad() {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

bool StartTransfer(InternetObject& request) {
  Transfer& t = request.transfer;
  t.easy = curl_easy_init();
  t.multi = curl_multi_init();
  // WinHTTP sends no Accept header when no accept types are given.
  t.headers = curl_slist_append(nullptr, "Accept:");
  if (!t.easy || !t.multi || !t.headers) return false;

  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, request.httpVersion);
  if (!request.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, request.userAgent.c_str());
  if (!request.referrer.empty()) curl_easy_setopt(e, CURLOPT_REFERER, request.referrer.c_str());
  if (request.verb == "HEAD")
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  else if (request.verb != "GET")
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
  if (request.noProxy) curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Less than one byte a second for the stall time is WinHTTP's send or receive time-out.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallTimeoutSeconds);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBodyBytes);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  return curl_multi_add_handle(t.multi, e) == CURLM_OK;
}

// "HTTP/1.1", "HTTP/1.0" or NULL (the default, 1.1); false for anything else.
bool HttpVersionFrom(LPCWSTR version, long* curlVersion) {
  if (!version || std::wcscmp(version, L"HTTP/1.1") == 0) {
    *curlVersion = CURL_HTTP_VERSION_1_1;
    return true;
  }
  if (std::wcscmp(version, L"HTTP/1.0") == 0) {
    *curlVersion = CURL_HTTP_VERSION_1_0;
    return true;
  }
  return false;
}

}  // namespace

HINTERNET WinHttpOpen(LPCWSTR userAgent, DWORD accessType, LPCWSTR, LPCWSTR, DWORD flags) {
  CountHttpThread();
  if (EnterCall("WinHttpOpen")) return nullptr;
  if (flags != 0 || (accessType != WINHTTP_ACCESS_TYPE_DEFAULT_PROXY &&
                     accessType != WINHTTP_ACCESS_TYPE_NO_PROXY)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto session = std::make_unique<InternetObject>();
  session->kind = Kind::Session;
  session->userAgent = WideToUtf8(userAgent);
  session->noProxy = accessType == WINHTTP_ACCESS_TYPE_NO_PROXY;
  return Register(std::move(session));
}

HINTERNET WinHttpConnect(HINTERNET sessionHandle, LPCWSTR serverName, INTERNET_PORT serverPort,
                         DWORD) {
  if (EnterCall("WinHttpConnect")) return nullptr;
  const InternetObject* session = Find(sessionHandle, Kind::Session);
  if (!session) return nullptr;
  if (!serverName || !serverName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto connection = std::make_unique<InternetObject>(*session);
  connection->kind = Kind::Connection;
  connection->host = WideToUtf8(serverName);
  connection->port = serverPort;
  return Register(std::move(connection));
}

HINTERNET WinHttpOpenRequest(HINTERNET connectionHandle, LPCWSTR verb, LPCWSTR objectName,
                             LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes,
                             DWORD flags) {
  if (EnterCall("WinHttpOpenRequest")) return nullptr;
  const InternetObject* connection = Find(connectionHandle, Kind::Connection);
  if (!connection) return nullptr;
  long httpVersion;
  if (!HttpVersionFrom(version, &httpVersion)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (acceptTypes || (flags & ~WINHTTP_FLAG_SECURE) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }

  const bool secure = (flags & WINHTTP_FLAG_SECURE) != 0;
  const unsigned port = connection->port != INTERNET_DEFAULT_PORT ? connection->port
                        : secure ? INTERNET_DEFAULT_HTTPS_PORT
                                 : INTERNET_DEFAULT_HTTP_PORT;
  // An IPv6 address is bracketed in a URL.
  const bool ipv6 = connection->host.find(':') != std::string::npos;
  std::string object = objectName ? WideToUtf8(objectName) : "/";
  if (object.empty() || object[0] != '/') object.insert(0, "/");

  auto request = std::make_unique<InternetObject>(*connection);
  request->kind = Kind::Request;
  request->verb = verb ? WideToUtf8(verb) : "GET";
  request->referrer = WideToUtf8(referrer);
  request->httpVersion = httpVersion;
  request->url = std::string(secure ? "https://" : "http://") + (ipv6 ? "[" : "") +
                 connection->host + (ipv6 ? "]" : "") + ":" + std::to_string(port) + object;
  return Register(std::move(request));
}

BOOL WinHttpSendRequest(HINTERNET requestHandle, LPCWSTR headers, DWORD, LPVOID optional,
                        DWORD optionalLength, DWORD totalLength, DWORD_PTR) {
  if (EnterCall("WinHttpSendRequest")) return FALSE;
  InternetObject* request = Find(requestHandle, Kind::Request);
  if (!request) return FALSE;
  if (headers || optional || optionalLength || totalLength) return FailWith(ERROR_NOT_SUPPORTED);
  if (request->started) return FailWith(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  request->started = true;

  Transfer& t = request->transfer;
  if (!StartTransfer(*request)) return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  Drive(t, [&] { return t.headersDone; });
  return t.sendError ? FailWith(t.sendError) : TRUE;
}

BOOL WinHttpReceiveResponse(HINTERNET requestHandle, LPVOID) {
  if (EnterCall("WinHttpReceiveResponse")) return FALSE;
  InternetObject* request = Find(requestHandle, Kind::Request);
  if (!request) return FALSE;
  const Transfer& t = request->transfer;
  if (!request->started || t.sendError) return FailWith(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if (!t.headersDone)
    return FailWith(t.receiveError ? t.receiveError : ERROR_WINHTTP_INTERNAL_ERROR);
  request->responseReceived = true;
  return TRUE;
}

BOOL WinHttpQueryHeaders(HINTERNET requestHandle, DWORD infoLevel, LPCWSTR name, LPVOID buffer,
                         LPDWORD bufferLength, LPDWORD index) {
  if (EnterCall("WinHttpQueryHeaders")) return FALSE;
  InternetObject* request = Find(requestHandle, Kind::Request);
  if (!request) return FALSE;
  if (!bufferLength) return FailWith(ERROR_INVALID_PARAMETER);
  if (infoLevel != (WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER) || name ||
      (index && *index != 0))
    return FailWith(ERROR_NOT_SUPPORTED);
  if (!request->responseReceived) return FailWith(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  const DWORD status = DWORD(request->transfer.status);
  if (!buffer || *bufferLength < sizeof status) {
    *bufferLength = sizeof status;
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, &status, sizeof status);
  *bufferLength = sizeof status;
  return TRUE;
}

BOOL WinHttpQueryDataAvailable(HINTERNET requestHandle, LPDWORD bytesAvailable) {
  if (EnterCall("WinHttpQueryDataAvailable")) return FALSE;
  InternetObject* request = Find(requestHandle, Kind::Request);
  if (!request) return FALSE;
  if (!request->responseReceived) return FailWith(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  Transfer& t = request->transfer;
  Drive(t, [&] { return !t.body.empty(); });
  if (t.body.empty() && t.bodyError) return FailWith(t.bodyError);
  if (bytesAvailable) *bytesAvailable = DWORD(t.body.size());
  return TRUE;
}

BOOL WinHttpReadData(HINTERNET requestHandle, LPVOID buffer, DWORD bytesToRead,
                     LPDWORD bytesRead) {
  if (EnterCall("WinHttpReadData")) return FALSE;
  InternetObject* request = Find(requestHandle, Kind::Request);
  if (!request) return FALSE;
  if (!request->responseReceived) return FailWith(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if (!buffer && bytesToRead > 0) return FailWith(ERROR_INVALID_PARAMETER);
  Transfer& t = request->transfer;
  if (bytesToRead > 0) Drive(t, [&] { return !t.body.empty(); });
  if (t.body.empty() && t.bodyError) return FailWith(t.bodyError);
  const size_t count = bytesToRead < t.body.size() ? bytesToRead : t.body.size();
  if (count > 0) std::memcpy(buffer, t.body.data(), count);
  t.body.erase(0, count);
  if (bytesRead) *bytesRead = DWORD(count);
  return TRUE;
}

BOOL WinHttpCloseHandle(HINTERNET handle) {
  if (EnterCall("WinHttpCloseHandle")) return FALSE;
  InternetObject* object;
  {
    std::lock_guard<std::mutex> lock(gObjectsMutex);
    auto it = LiveObjects().find(static_cast<InternetObject*>(handle));
    if (it == LiveObjects().end()) return FailWith(ERROR_INVALID_HANDLE);
    object = *it;
    LiveObjects().erase(it);
  }
  FreeTransfer(object->transfer);
  delete object;
  return TRUE;
}

void CompatHttpThreads(unsigned* started, unsigned* running) {
  std::lock_guard<std::mutex> lock(gHttpThreadsMutex);
  if (started) *started = gHttpThreadsStarted;
  if (running) *running = gHttpThreadsRunning;
}
