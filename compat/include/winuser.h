// Windows and their device contexts, for the Linux builds: light handles that carry what the GL
// layer (wingdi.h) needs, a window's pixel format above all. Only the system class "STATIC" is
// known; nothing is ever shown.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

COMPAT_DECLARE_HANDLE(HDC);
COMPAT_DECLARE_HANDLE(HMENU);

#ifndef ERROR_BUSY
#define ERROR_BUSY 170u
#endif
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#define ERROR_CANNOT_FIND_WND_CLASS 1407u
#define ERROR_DC_NOT_FOUND 1425u

// Window styles the engine's hidden windows use.
#define WS_EX_TRANSPARENT 0x20u

// Makes a window of the class "STATIC" (any other class fails with
// ERROR_CANNOT_FIND_WND_CLASS). Styles, position, parent and menu are only recorded.
COMPAT_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                int x, int y, int width, int height, HWND parent, HMENU menu,
                                HINSTANCE instance, LPVOID param);
// Destroys a window; its device contexts stay allocated until released but no longer work.
COMPAT_API BOOL DestroyWindow(HWND window);
// A new device context of the window, to be given back with ReleaseDC.
COMPAT_API HDC GetDC(HWND window);
// 1 when `dc` was taken from `window` and is now released, else 0.
COMPAT_API int ReleaseDC(HWND window, HDC dc);

#ifdef __cplusplus
}
#endif
