#include "framework/host/update_check.h"

// The Windows headers need <windows.h> first.
#include <windows.h>

#include <shellapi.h>
#include <winhttp.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/host/plugin.h"
#include "framework/host/update_host.h"

// The update host ("name" or "name:port") and the update portal page are settings: build-time
// defaults, each overridden by the environment variable of the same name when that is set.
#if !defined(KELDA_UPDATE_HOST) || !defined(KELDA_UPDATE_PORTAL)
#error "KELDA_UPDATE_HOST and KELDA_UPDATE_PORTAL must be defined by the build"
#endif

namespace {

// The version file is read as text of at most this many bytes.
constexpr DWORD kReplyBytes = 32;
// Message texts are formatted into a buffer of this many characters and cut to fit.
constexpr size_t kMessageCapacity = 255;

using VersionReply = char[kReplyBytes + 1];  // always NUL-terminated

struct ProductVersion {
  int32_t major;
  int32_t minor;
  int32_t build;
};

// Host names, paths and page addresses are ASCII.
std::wstring Widen(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text) wide += wchar_t(c);
  return wide;
}

// The portal setting comes from the environment too, and the shell opens whatever it is given:
// a program path or a file: address would be run or shown, and a line break or a blank would
// carry a second word. Only a web page in one word of printable ASCII is opened: a byte beyond
// ASCII may be part of a blank or a control character (U+00A0 and U+0085 are C2 A0 and C2 85 in
// UTF-8, A0 and 85 in Latin-1), and the address is widened byte by byte (Widen).
bool IsWebAddress(const std::string& address) {
  for (unsigned char c : address)
    if (c <= ' ' || c >= 0x7f) return false;
  for (const char* scheme : {"http://", "https://"}) {
    const size_t n = std::strlen(scheme);
    if (address.size() <= n) continue;
    bool same = true;
    for (size_t i = 0; i < n; ++i)
      same = same && std::tolower(static_cast<unsigned char>(address[i])) == scheme[i];
    if (same) return true;
  }
  return false;
}

std::string WithoutScheme(const std::string& address) {
  const size_t separator = address.find("://");
  return separator == std::string::npos ? address : address.substr(separator + 3);
}

// Whether the reply holds a version: its first field starts, after the blanks and the sign that
// atoi takes, with a digit. A reply of 200 without one (an empty body, the login page of a
// hotel's network, "v9.9.9") tells nothing of the version.
bool HoldsVersion(const VersionReply& reply) {
  const char* at = reply;
  while (std::isspace(static_cast<unsigned char>(*at))) ++at;
  if (*at == '+' || *at == '-') ++at;
  return std::isdigit(static_cast<unsigned char>(*at)) != 0;
}

// Fetches the first bytes of the version file into `reply` (zero-filled first). False when no
// version came: no session, connection or request, a failed send or receive, a status other
// than 200 (an error page is not the file), or a body that holds no version (HoldsVersion). The
// body is read as it arrives, until it ends or the reply is full; a failure while reading it
// leaves the bytes that were read.
bool FetchVersionFile(VersionReply& reply) {
  std::memset(reply, 0, sizeof reply);
  std::string host;
  uint16_t port = 0;
  if (!ParseUpdateHost(UpdateSetting("KELDA_UPDATE_HOST", KELDA_UPDATE_HOST), &host, &port))
    return false;
  const std::wstring path = Widen(ThisPlugin.updatePath);

  HINTERNET session = WinHttpOpen(L"WinHTTP/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connection = session ? WinHttpConnect(session, Widen(host).c_str(), port, 0) : nullptr;
  HINTERNET request = connection
                          ? WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr,
                                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                          : nullptr;
  DWORD status = 0;
  DWORD statusSize = sizeof status;
  const bool answered =
      request &&
      WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                         0, 0) &&
      WinHttpReceiveResponse(request, nullptr) &&
      WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                          WINHTTP_NO_HEADER_INDEX) &&
      status == 200;
  // A slow server hands the body over a few bytes at a time: one read would take the first of
  // them for the whole version.
  for (DWORD filled = 0; answered && filled < kReplyBytes;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available) || available == 0) break;
    const DWORD room = kReplyBytes - filled;
    DWORD read = 0;
    if (!WinHttpReadData(request, reply + filled, available < room ? available : room, &read) ||
        read == 0)
      break;
    filled += read;
  }
  if (request) WinHttpCloseHandle(request);
  if (connection) WinHttpCloseHandle(connection);
  if (session) WinHttpCloseHandle(session);
  return answered && HoldsVersion(reply);
}

// atoi's reading of a field: leading blanks, a sign, then digits up to the first non-digit; 0
// without digits. A number beyond the 32-bit range is held at the range's end, as the Windows C
// runtime's atoi does, rather than wrapped as glibc's atoi would.
int32_t FieldValue(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

// "major.minor.build". The first two dots end the fields; a field the reply lacks reads from
// the start of the text again, so "4" reads as 4.4.4 and "3.7" as 3.7.3.
ProductVersion ParseVersionReply(VersionReply& reply) {
  char* fields[3] = {reply, reply, reply};
  int dots = 0;
  for (DWORD i = 0; i < kReplyBytes && dots < 2; ++i) {
    if (reply[i] != '.') continue;
    reply[i] = '\0';
    fields[++dots] = reply + i + 1;
  }
  return {FieldValue(fields[0]), FieldValue(fields[1]), FieldValue(fields[2])};
}

bool IsNewer(const ProductVersion& available, const ProductVersion& installed) {
  if (available.major != installed.major) return available.major > installed.major;
  if (available.minor != installed.minor) return available.minor > installed.minor;
  return available.build > installed.build;
}

}  // namespace

void CheckForUpdateInBackground(int32_t major, int32_t minor, int32_t build,
                                std::atomic<int32_t>* counter) {
  VersionReply reply;
  if (!FetchVersionFile(reply)) return;
  if (IsNewer(ParseVersionReply(reply), {major, minor, build})) counter->fetch_add(1);
}

void ShowUpdateDialog(int32_t major, int32_t minor, int32_t build) {
  const std::string product = ThisPlugin.productName;
  const std::string portal = UpdateSetting("KELDA_UPDATE_PORTAL", KELDA_UPDATE_PORTAL);
  char text[kMessageCapacity];

  VersionReply reply;
  if (!FetchVersionFile(reply)) {
    // The box names the portal only when it is a page the user can visit.
    const std::string visit =
        IsWebAddress(portal) ? "\nVisit " + WithoutScheme(portal) + " for updates.\n" : "";
    std::snprintf(text, sizeof text,
                  "Could not receive update information from the internet.\n\n"
                  "Current %s Version: %d.%d.%d\n%s",
                  product.c_str(), major, minor, build, visit.c_str());
    MessageBoxA(nullptr, text, (product + " Version Information").c_str(), MB_OK | MB_TASKMODAL);
    return;
  }

  const ProductVersion available = ParseVersionReply(reply);
  if (IsNewer(available, {major, minor, build})) {
    std::snprintf(text, sizeof text,
                  "%s Update Available!\n\nInstalled version: \t\t%d.%d.%d\n"
                  "Available version:\t\t%d.%d.%d\n\nVisit Update Portal?\n",
                  product.c_str(), major, minor, build, available.major, available.minor,
                  available.build);
    // The caption keeps the spelling "Availabe" that the plug-ins' users know; the text below it
    // is spelt right.
    const std::string caption = product + " Update Availabe";
    if (MessageBoxA(nullptr, text, caption.c_str(), MB_YESNO | MB_TASKMODAL) == IDYES &&
        IsWebAddress(portal))
      ShellExecuteW(nullptr, L"open", Widen(portal).c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
  } else {
    std::snprintf(text, sizeof text,
                  "%s is up to date.\n\nInstalled version: \t\t%d.%d.%d\n"
                  "Available version:\t\t%d.%d.%d\n",
                  product.c_str(), major, minor, build, available.major, available.minor,
                  available.build);
    MessageBoxA(nullptr, text, (product + " is up to date").c_str(), MB_OK | MB_TASKMODAL);
  }
}
