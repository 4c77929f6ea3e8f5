// Test control of the Linux Win32 subset, for the tests and the bundled host: injected faults,
// call counts, known-folder overrides and the handlers that stand in for the user. Every setting
// is process-wide and stays until it is changed or reset.
#pragma once

#include <shlobj.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Makes the call named `function` (its Windows name, e.g. "CreateFileW") fail: the next
// `skipCalls` calls run normally, then `failCount` calls fail (a negative count: every call from
// then on). A failing call does nothing but fail as that call fails on Windows, with `error` as
// its last error (SHGetKnownFolderPath: HRESULT_FROM_WIN32(error)). A new fault for a call
// replaces the one it had. Returns 0, or -1 for a name that is not a call of this library, a
// call that cannot fail (CoTaskMemFree) or error 0.
COMPAT_API int CompatFailCall(const char* function, DWORD error, unsigned skipCalls,
                              int failCount);
// Removes every injected fault.
COMPAT_API void CompatClearFaults(void);

// How often the call named `function` was made since the last reset, failing calls included;
// 0 for an unknown name.
COMPAT_API unsigned CompatCallCount(const char* function);
COMPAT_API void CompatResetCallCounts(void);

// Resolves the known folder to `path` (a Linux path; it must exist for the call to succeed),
// or, with a NULL path, makes SHGetKnownFolderPath fail for it as for a folder that does not
// exist. Returns 0, or -1 for a folder this library does not know.
COMPAT_API int CompatSetKnownFolder(const KNOWNFOLDERID* folder, const char* path);
// Back to the default locations of every known folder.
COMPAT_API void CompatResetKnownFolders(void);

// Answers MessageBoxA with the button id it returns. `type` is MessageBoxA's, buttons and
// modality flags included. NULL restores the default (print to stderr, decline).
typedef int (*CompatMessageBoxHandler)(void* context, const char* text, const char* caption,
                                       UINT type);
COMPAT_API void CompatSetMessageBoxHandler(CompatMessageBoxHandler handler, void* context);

// Carries out ShellExecuteW; its result becomes the call's (above 32 means success). NULL
// restores the default (print what would be opened, start nothing).
typedef INT_PTR (*CompatShellExecuteHandler)(void* context, LPCWSTR operation, LPCWSTR file,
                                             LPCWSTR parameters, LPCWSTR directory,
                                             INT showCommand);
COMPAT_API void CompatSetShellExecuteHandler(CompatShellExecuteHandler handler, void* context);

// Everything above back to its state at load: no faults, counts 0, default folders, no handlers.
COMPAT_API void CompatReset(void);

// The threads that have called WinHttpOpen since load, and those of them that have not ended
// yet: a request made on a thread of its own is over, with all its thread did after it, once
// `running` is back where it was. Either pointer may be NULL. Not changed by CompatReset.
COMPAT_API void CompatHttpThreads(unsigned* started, unsigned* running);

#ifdef __cplusplus
}
#endif
