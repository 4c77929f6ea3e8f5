// The calls that reach the user or the rest of the system: message boxes, opening documents and
// the process's modules.
#include <dlfcn.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "compat/src/calls.h"
#include "compat/src/text.h"
#include "compat_control.h"

namespace {

struct MessageBoxButtons {
  UINT type;
  int declined;  // what a user who declines the box answers
  const char* label;
};

constexpr MessageBoxButtons kMessageBoxButtons[] = {
    {MB_OK, IDOK, "OK"},
    {MB_OKCANCEL, IDCANCEL, "Cancel"},
    {MB_ABORTRETRYIGNORE, IDABORT, "Abort"},
    {MB_YESNOCANCEL, IDNO, "No"},
    {MB_YESNO, IDNO, "No"},
    {MB_RETRYCANCEL, IDCANCEL, "Cancel"},
    {MB_CANCELTRYCONTINUE, IDCANCEL, "Cancel"},
};

std::mutex gHandlersMutex;
CompatMessageBoxHandler gMessageBoxHandler = nullptr;
void* gMessageBoxContext = nullptr;
CompatShellExecuteHandler gShellExecuteHandler = nullptr;
void* gShellExecuteContext = nullptr;

// A Windows string for printing; NULL prints as "(null)".
std::string Printable(const wchar_t* text) { return text ? WideToUtf8(text) : "(null)"; }

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  if (EnterCall("MessageBoxA")) return 0;
  const UINT buttons = type & MB_TYPEMASK;
  if (buttons >= sizeof kMessageBoxButtons / sizeof kMessageBoxButtons[0]) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  // Windows titles a box without a caption "Error".
  if (!caption) caption = "Error";
  if (!text) text = "";

  CompatMessageBoxHandler handler;
  void* context;
  {
    std::lock_guard<std::mutex> lock(gHandlersMutex);
    handler = gMessageBoxHandler;
    context = gMessageBoxContext;
  }
  if (handler) return handler(context, text, caption, type);

  const MessageBoxButtons& row = kMessageBoxButtons[buttons];
  std::fprintf(stderr, "[MessageBoxA] %s\n%s\n[answered: %s]\n", caption, text, row.label);
  return row.declined;
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT showCommand) {
  // Failures are reported as the result too: a value of at most 32.
  if (DWORD error = EnterCall("ShellExecuteW"))
    return reinterpret_cast<HINSTANCE>(INT_PTR(error <= 32 ? error : 0));
  if (!file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return reinterpret_cast<HINSTANCE>(INT_PTR(ERROR_FILE_NOT_FOUND));
  }

  CompatShellExecuteHandler handler;
  void* context;
  {
    std::lock_guard<std::mutex> lock(gHandlersMutex);
    handler = gShellExecuteHandler;
    context = gShellExecuteContext;
  }
  if (handler)
    return reinterpret_cast<HINSTANCE>(
        handler(context, operation, file, parameters, directory, showCommand));

  std::fprintf(stderr, "[ShellExecuteW] would %s %s (nothing started)\n",
               operation ? Printable(operation).c_str() : "open", Printable(file).c_str());
  return reinterpret_cast<HINSTANCE>(INT_PTR(33));
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (EnterCall("GetModuleHandleW")) return nullptr;
  void* module = moduleName ? dlopen(WideToUtf8(moduleName).c_str(), RTLD_LAZY | RTLD_NOLOAD)
                            : dlopen(nullptr, RTLD_LAZY);
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The handle stays valid while the module is loaded; GetModuleHandleW keeps no reference.
  dlclose(module);
  return static_cast<HMODULE>(module);
}

void CompatSetMessageBoxHandler(CompatMessageBoxHandler handler, void* context) {
  std::lock_guard<std::mutex> lock(gHandlersMutex);
  gMessageBoxHandler = handler;
  gMessageBoxContext = context;
}

void CompatSetShellExecuteHandler(CompatShellExecuteHandler handler, void* context) {
  std::lock_guard<std::mutex> lock(gHandlersMutex);
  gShellExecuteHandler = handler;
  gShellExecuteContext = context;
}
