// The part of the Windows API that the plug-ins call, for the Linux builds. Types, constants
// and calls carry their Windows names and values; the calls live in the one shared library
// libkelda_win32.so, so that every plug-in in a host process, the host and the tests see the
// same state (last errors, open files, injected faults, installed handlers).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#define COMPAT_API __attribute__((visibility("default")))
#define WINAPI
#define CALLBACK

#ifdef __cplusplus
extern "C" {
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef int32_t HRESULT;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;

typedef void* HANDLE;
// Window-system handles are distinct pointer types, so that one cannot be passed for another.
#define COMPAT_DECLARE_HANDLE(name) \
  struct name##__ {                 \
    int unused;                     \
  };                                \
  typedef struct name##__* name
COMPAT_DECLARE_HANDLE(HWND);
COMPAT_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;

typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#define TRUE 1
#define FALSE 0
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define MAX_PATH 260

// System error codes (GetLastError).
#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_GEN_FAILURE 31u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_INVALID_MSGBOX_STYLE 1438u
#define ERROR_CANT_RESOLVE_FILENAME 1921u

// COM results.
#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// A system error code as a COM result; a value that already is a failure result stays as it is.
#define HRESULT_FROM_WIN32(x)             \
  ((HRESULT)(x) <= 0 ? (HRESULT)(x)       \
                     : (HRESULT)((((DWORD)(x)) & 0x0000FFFFu) | (7u << 16) | 0x80000000u))

// CreateFileW.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_ATTRIBUTE_NORMAL 0x80u

// MessageBoxA: buttons (the low four bits), modality, and the answers.
#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_ABORTRETRYIGNORE 0x2u
#define MB_YESNOCANCEL 0x3u
#define MB_YESNO 0x4u
#define MB_RETRYCANCEL 0x5u
#define MB_CANCELTRYCONTINUE 0x6u
#define MB_TYPEMASK 0xFu
#define MB_APPLMODAL 0x0u
#define MB_SYSTEMMODAL 0x1000u
#define MB_TASKMODAL 0x2000u
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Show commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

// The calling thread's last error; every thread starts with ERROR_SUCCESS.
COMPAT_API DWORD GetLastError(void);
COMPAT_API void SetLastError(DWORD error);

// NULL: the host program itself. A name finds a shared object already loaded into the process
// under that name (nothing is loaded); otherwise NULL with ERROR_MOD_NOT_FOUND.
COMPAT_API HMODULE GetModuleHandleW(LPCWSTR moduleName);

// Opens an existing file for reading; '\' in the path reads as '/'. A folder does not open
// (ERROR_ACCESS_DENIED). Share modes hold among the users of this library: a handle that does
// not share reading keeps every other open of the file out (ERROR_SHARING_VIOLATION), and a
// reading handle keeps out an open that does not share reading. Other access rights, other
// dispositions, file flags and templates fail with ERROR_NOT_SUPPORTED.
COMPAT_API HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                              LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                              DWORD flagsAndAttributes, HANDLE templateFile);
COMPAT_API BOOL CloseHandle(HANDLE object);

// Frees memory that a call of this library handed to the caller (SHGetKnownFolderPath).
COMPAT_API void CoTaskMemFree(LPVOID memory);

// Routed to the handler installed through compat_control.h. Without one, the box is printed to
// stderr and answered as a user who declines would: IDNO where there is a No button, else
// IDCANCEL, IDABORT or IDOK.
COMPAT_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

#ifdef __cplusplus
}
#endif
