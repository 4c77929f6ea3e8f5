/*
 * Keeps, for each call in a fixed table, a count of its calls and an optional injected fault, and
 * holds each thread's last error. Every call of the subset runs EnterCall first. EnterCall counts
 * the call and decides, under one mutex, whether a fault is due. The control functions set, clear
 * and read the same table under that mutex. CompatReset returns all shared state to its start:
 * faults, counts, known-folder overrides and both handlers.
 */
#include "compat/src/calls.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include "compat_control.h"

namespace {

struct CallRow {
  const char* name;
  bool canFail;  // false for calls that have no way to report a failure
};

// Every call of the subset, by its Windows name.
constexpr CallRow kCalls[] = {
    {"GetModuleHandleW", true},
    {"SHGetKnownFolderPath", true},
    {"CoTaskMemFree", false},
    {"CreateFileW", true},
    {"CloseHandle", true},
    {"MessageBoxA", true},
    {"ShellExecuteW", true},
    {"WinHttpOpen", true},
    {"WinHttpConnect", true},
    {"WinHttpOpenRequest", true},
    {"WinHttpSendRequest", true},
    {"WinHttpReceiveResponse", true},
    {"WinHttpQueryHeaders", true},
    {"WinHttpQueryDataAvailable", true},
    {"WinHttpReadData", true},
    {"WinHttpCloseHandle", true},
    // Windows, device contexts and WGL (compat/gl).
    {"CreateWindowExW", true},
    {"DestroyWindow", true},
    {"GetDC", true},
    {"ReleaseDC", true},
    {"ChoosePixelFormat", true},
    {"SetPixelFormat", true},
    {"wglCreateContext", true},
    {"wglCreateContextAttribsARB", true},
    {"wglDeleteContext", true},
    {"wglMakeCurrent", true},
    {"wglGetProcAddress", true},
    {"glCompileShader:vertex", true},
    {"glCompileShader:fragment", true},
    {"glLinkProgram", true},
    {"glCheckFramebufferStatusEXT", true},
    {"glTexImage2D", true},
    {"glGenerateMipmapEXT", true},
    {"glRenderbufferStorageEXT", true},
    {"glBufferData", true},
    {"glMapBuffer", true},
    {"glUnmapBuffer", true},
    {"glReadPixels", true},
};

struct CallState {
  bool canFail = false;
  unsigned count = 0;
  // The injected fault: `skip` more calls pass, then `failures` calls fail (negative: all).
  unsigned skip = 0;
  int failures = 0;
  // The error a failing call reports. CompatFailCall refuses 0, so EnterCall can use a nonzero
  // result to mean that a fault fired.
  DWORD error = 0;
};

// Guards every CallState. The last error needs no lock, since each thread has its own.
std::mutex gCallsMutex;

// Built on first use, thread-safe as a function-local static, and never deleted, so calls made
// while other statics are destroyed still find it.
std::unordered_map<std::string, CallState>& Calls() {
  static std::unordered_map<std::string, CallState>* calls = [] {
    auto* table = new std::unordered_map<std::string, CallState>;
    // Every name is entered here and no key is ever added later, so any name that lookups miss is
    // simply not in kCalls.
    for (const CallRow& row : kCalls) (*table)[row.name].canFail = row.canFail;
    return table;
  }();
  return *calls;
}

thread_local DWORD tLastError = ERROR_SUCCESS;

}  // namespace

// Example: after CompatFailCall("CreateFileW", 5, 2, 1), the first two calls only lower skip to 0
// and return 0. The third lowers failures to 0 and returns 5. The fourth runs normally again. With
// failCount -1, failures stays negative, so every call after the skipped ones fails.
DWORD EnterCall(const char* function) {
  DWORD error = 0;
  {
    std::lock_guard<std::mutex> lock(gCallsMutex);
    auto it = Calls().find(function);
    if (it == Calls().end()) {
      // A call left out of kCalls could be neither counted nor made to fail, so its first use
      // stops the process.
      std::fprintf(stderr, "kelda_win32: %s is missing from the call table\n", function);
      std::abort();
    }
    CallState& call = it->second;
    ++call.count;
    if (call.skip > 0) {
      --call.skip;
    } else if (call.failures != 0) {
      if (call.failures > 0) --call.failures;
      error = call.error;
    }
  }
  // Only a due fault sets the last error. On a normal run, the call itself sets it or leaves it as
  // it is.
  if (error != 0) tLastError = error;
  return error;
}

DWORD GetLastError(void) { return tLastError; }

void SetLastError(DWORD error) { tLastError = error; }

// Returns -1 in four cases: a null name, a zero error, a name not in the table, or a call marked
// unable to fail. Otherwise it replaces any earlier fault for that call and leaves its count
// alone.
int CompatFailCall(const char* function, DWORD error, unsigned skipCalls, int failCount) {
  if (!function || error == 0) return -1;
  std::lock_guard<std::mutex> lock(gCallsMutex);
  auto it = Calls().find(function);
  if (it == Calls().end() || !it->second.canFail) return -1;
  it->second.skip = skipCalls;
  it->second.failures = failCount;
  it->second.error = error;
  return 0;
}

// Counts are kept; only faults are cleared.
void CompatClearFaults(void) {
  std::lock_guard<std::mutex> lock(gCallsMutex);
  for (auto& entry : Calls()) {
    entry.second.skip = 0;
    entry.second.failures = 0;
    entry.second.error = 0;
  }
}

// An unknown name reads as 0 calls.
unsigned CompatCallCount(const char* function) {
  if (!function) return 0;
  std::lock_guard<std::mutex> lock(gCallsMutex);
  auto it = Calls().find(function);
  return it == Calls().end() ? 0 : it->second.count;
}

void CompatResetCallCounts(void) {
  std::lock_guard<std::mutex> lock(gCallsMutex);
  for (auto& entry : Calls()) entry.second.count = 0;
}

void CompatReset(void) {
  CompatClearFaults();
  CompatResetCallCounts();
  CompatResetKnownFolders();
  CompatSetMessageBoxHandler(nullptr, nullptr);
  CompatSetShellExecuteHandler(nullptr, nullptr);
}
