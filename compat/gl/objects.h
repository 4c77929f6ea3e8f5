// The window-system objects behind the handles of winuser.h and wingdi.h. Every handle the
// library hands out is registered here until it is destroyed, so that a stale or foreign handle
// is refused as Windows refuses it, and tests can count what is alive.
#pragma once

#include <wingdi.h>
#include <winuser.h>

#include <mutex>
#include <set>

namespace compat_gl {

struct Window {
  DWORD style = 0;
  int pixelFormat = 0;  // 0 until SetPixelFormat
};

struct DeviceContext {
  Window* window = nullptr;  // null once its window is destroyed
};

struct Registry {
  std::mutex lock;
  std::set<Window*> windows;
  std::set<DeviceContext*> deviceContexts;
  std::set<void*> glContexts;
};

Registry& Objects();

// The live object behind a handle, or null. The caller holds Objects().lock.
Window* FindLiveWindow(HWND handle);
DeviceContext* FindDc(HDC handle);

// The pixel format of the window that a live device context belongs to; 0 when the context is
// unknown, its window gone, or no format set. Takes the lock.
int DcPixelFormat(HDC handle);

}  // namespace compat_gl
