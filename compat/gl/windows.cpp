// Windows, device contexts and pixel formats.
#include <cstring>
#include <cwchar>

#include "compat/gl/objects.h"
#include "compat/src/calls.h"

namespace compat_gl {

Registry& Objects() {
  static Registry* registry = new Registry;  // outlives every static that may still use it
  return *registry;
}

// The caller holds Objects().lock. The handle is only compared as the Window's address until the
// set shows it is live, so a destroyed or made-up handle gives null.
Window* FindLiveWindow(HWND handle) {
  auto* w = reinterpret_cast<Window*>(handle);
  return Objects().windows.count(w) ? w : nullptr;
}

DeviceContext* FindDc(HDC handle) {
  auto* dc = reinterpret_cast<DeviceContext*>(handle);
  return Objects().deviceContexts.count(dc) ? dc : nullptr;
}

int DcPixelFormat(HDC handle) {
  // Takes the non-recursive lock itself, so callers must not already hold Objects().lock.
  std::lock_guard<std::mutex> hold(Objects().lock);
  DeviceContext* dc = FindDc(handle);
  return dc && dc->window ? dc->window->pixelFormat : 0;
}

}  // namespace compat_gl

using namespace compat_gl;

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR, DWORD style, int, int, int, int, HWND,
                     HMENU, HINSTANCE, LPVOID) {
  if (EnterCall("CreateWindowExW")) return nullptr;
  // Only the STATIC class exists. Position, size, parent and the other arguments are ignored, and
  // only the style is kept.
  if (!className || std::wcscmp(className, L"STATIC") != 0) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto* window = new Window;
  window->style = style;
  std::lock_guard<std::mutex> hold(Objects().lock);
  Objects().windows.insert(window);
  return reinterpret_cast<HWND>(window);
}

BOOL DestroyWindow(HWND handle) {
  if (EnterCall("DestroyWindow")) return FALSE;
  std::lock_guard<std::mutex> hold(Objects().lock);
  Window* window = FindLiveWindow(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The window's device contexts are not freed here. They lose their window and stay counted until
  // ReleaseDC, and SetPixelFormat, ChoosePixelFormat and wglMakeCurrent refuse them.
  for (DeviceContext* dc : Objects().deviceContexts)
    if (dc->window == window) dc->window = nullptr;
  Objects().windows.erase(window);
  delete window;
  return TRUE;
}

HDC GetDC(HWND handle) {
  if (EnterCall("GetDC")) return nullptr;
  std::lock_guard<std::mutex> hold(Objects().lock);
  Window* window = FindLiveWindow(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Each call makes a new device context, so two GetDC calls on one window give two handles, and
  // each must be released.
  auto* dc = new DeviceContext{window};
  Objects().deviceContexts.insert(dc);
  return reinterpret_cast<HDC>(dc);
}

int ReleaseDC(HWND window, HDC handle) {
  if (EnterCall("ReleaseDC")) return 0;
  std::lock_guard<std::mutex> hold(Objects().lock);
  DeviceContext* dc = FindDc(handle);
  // A context whose window is gone can still be given back, against any window.
  if (!dc || (dc->window && dc->window != reinterpret_cast<Window*>(window))) {
    SetLastError(ERROR_DC_NOT_FOUND);
    return 0;
  }
  Objects().deviceContexts.erase(dc);
  delete dc;
  return 1;
}

int ChoosePixelFormat(HDC handle, const PIXELFORMATDESCRIPTOR* descriptor) {
  if (EnterCall("ChoosePixelFormat")) return 0;
  std::lock_guard<std::mutex> hold(Objects().lock);
  DeviceContext* dc = FindDc(handle);
  if (!dc || !dc->window || !descriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Format 1 is the only format. A descriptor without PFD_SUPPORT_OPENGL gets 0, and no last error
  // is set.
  return (descriptor->dwFlags & PFD_SUPPORT_OPENGL) ? 1 : 0;
}

BOOL SetPixelFormat(HDC handle, int format, const PIXELFORMATDESCRIPTOR*) {
  if (EnterCall("SetPixelFormat")) return FALSE;
  std::lock_guard<std::mutex> hold(Objects().lock);
  DeviceContext* dc = FindDc(handle);
  if (!dc || !dc->window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The format belongs to the window and is shared by all its device contexts. Once it is set,
  // setting 1 again succeeds and any other value fails.
  if (format != 1 || (dc->window->pixelFormat != 0 && dc->window->pixelFormat != format)) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  dc->window->pixelFormat = format;
  return TRUE;
}
