// Shell execution, for the Linux builds.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Routed to the handler installed through compat_control.h, whose answer is returned (above 32
// means success). Without one nothing is started: what would be opened is printed to stderr and
// the call succeeds. A NULL file fails with ERROR_FILE_NOT_FOUND.
COMPAT_API HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file,
                                   LPCWSTR parameters, LPCWSTR directory, INT showCommand);

#ifdef __cplusplus
}
#endif
