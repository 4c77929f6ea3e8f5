// The synchronous WinHTTP client, for the Linux builds, over libcurl. A request runs from the
// thread that calls it; calls on different requests may run on different threads at once.
//
// Where each failure shows, as on Windows: a name that does not resolve, a refused connection or
// a request that cannot be sent fails WinHttpSendRequest; no or a malformed response fails
// WinHttpReceiveResponse; a connection lost within the body fails WinHttpQueryDataAvailable and
// WinHttpReadData once the bytes received before it are read. The HTTP status is never an error:
// WinHttpQueryHeaders tells it.
// Redirects are followed (up to 10, http and https only). Time-outs are WinHTTP's defaults:
// 60 s to connect, 30 s without a byte while sending or receiving; name resolution has none.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef LPVOID HINTERNET;
typedef WORD INTERNET_PORT;

// WinHttpOpen. The default proxy is the one the environment names (http_proxy, no_proxy, ...).
#define WINHTTP_ACCESS_TYPE_DEFAULT_PROXY 0u
#define WINHTTP_ACCESS_TYPE_NO_PROXY 1u
#define WINHTTP_NO_PROXY_NAME NULL
#define WINHTTP_NO_PROXY_BYPASS NULL

// WinHttpConnect: port 0 is the scheme's default.
#define INTERNET_DEFAULT_PORT 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

// WinHttpOpenRequest.
#define WINHTTP_NO_REFERER NULL
#define WINHTTP_DEFAULT_ACCEPT_TYPES NULL
#define WINHTTP_FLAG_SECURE 0x00800000u

// WinHttpSendRequest.
#define WINHTTP_NO_ADDITIONAL_HEADERS NULL
#define WINHTTP_NO_REQUEST_DATA NULL

// WinHttpQueryHeaders.
#define WINHTTP_QUERY_STATUS_CODE 19u
#define WINHTTP_QUERY_FLAG_NUMBER 0x20000000u
#define WINHTTP_HEADER_NAME_BY_INDEX NULL
#define WINHTTP_NO_HEADER_INDEX NULL

// Error codes.
#define ERROR_WINHTTP_TIMEOUT 12002u
#define ERROR_WINHTTP_INTERNAL_ERROR 12004u
#define ERROR_WINHTTP_NAME_NOT_RESOLVED 12007u
#define ERROR_WINHTTP_INCORRECT_HANDLE_TYPE 12018u
#define ERROR_WINHTTP_INCORRECT_HANDLE_STATE 12019u
#define ERROR_WINHTTP_CANNOT_CONNECT 12029u
#define ERROR_WINHTTP_CONNECTION_ERROR 12030u
#define ERROR_WINHTTP_INVALID_SERVER_RESPONSE 12152u
#define ERROR_WINHTTP_REDIRECT_FAILED 12156u
#define ERROR_WINHTTP_SECURE_FAILURE 12175u

// Only synchronous sessions (flags 0) and the default or no proxy; other values fail with
// ERROR_NOT_SUPPORTED.
COMPAT_API HINTERNET WinHttpOpen(LPCWSTR userAgent, DWORD accessType, LPCWSTR proxyName,
                                 LPCWSTR proxyBypass, DWORD flags);
COMPAT_API HINTERNET WinHttpConnect(HINTERNET session, LPCWSTR serverName,
                                    INTERNET_PORT serverPort, DWORD reserved);
// Version NULL, "HTTP/1.1" or "HTTP/1.0"; flags 0 or WINHTTP_FLAG_SECURE; accept types are not
// supported (ERROR_NOT_SUPPORTED).
COMPAT_API HINTERNET WinHttpOpenRequest(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName,
                                        LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes,
                                        DWORD flags);
// Without additional headers or request data (ERROR_NOT_SUPPORTED otherwise). Blocks until the
// response's headers have arrived or the request has failed.
COMPAT_API BOOL WinHttpSendRequest(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                                   LPVOID optional, DWORD optionalLength, DWORD totalLength,
                                   DWORD_PTR context);
COMPAT_API BOOL WinHttpReceiveResponse(HINTERNET request, LPVOID reserved);
// Once the response is received: only the status code as a number (WINHTTP_QUERY_STATUS_CODE |
// WINHTTP_QUERY_FLAG_NUMBER, no header name), a DWORD written to `buffer`; other queries fail with
// ERROR_NOT_SUPPORTED. A buffer length below 4 fails with ERROR_INSUFFICIENT_BUFFER and is set
// to 4.
COMPAT_API BOOL WinHttpQueryHeaders(HINTERNET request, DWORD infoLevel, LPCWSTR name,
                                    LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
// Waits until some of the body has arrived; 0 at its end.
COMPAT_API BOOL WinHttpQueryDataAvailable(HINTERNET request, LPDWORD bytesAvailable);
// Copies up to bytesToRead bytes, waiting only when none has arrived yet; 0 at the end.
COMPAT_API BOOL WinHttpReadData(HINTERNET request, LPVOID buffer, DWORD bytesToRead,
                                LPDWORD bytesRead);
COMPAT_API BOOL WinHttpCloseHandle(HINTERNET handle);

#ifdef __cplusplus
}
#endif
