// Pixel formats and WGL, for the Linux builds. A context is an EGL context of Mesa's surfaceless
// platform with the OpenGL API bound: it has no default framebuffer, and everything is drawn into
// framebuffer objects. wglGetProcAddress resolves GL entry points through EGL.
#pragma once

#include <windows.h>
#include <winuser.h>

#ifdef __cplusplus
extern "C" {
#endif

COMPAT_DECLARE_HANDLE(HGLRC);
typedef INT_PTR(WINAPI* PROC)(void);

#define ERROR_INVALID_PIXEL_FORMAT 2000u

typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR;

#define PFD_DOUBLEBUFFER 0x1u
#define PFD_DRAW_TO_WINDOW 0x4u
#define PFD_SUPPORT_OPENGL 0x20u
#define PFD_TYPE_RGBA 0
#define PFD_MAIN_PLANE 0

// There is one pixel format, number 1: RGBA with 32 colour and 24 depth bits. ChoosePixelFormat
// answers 1 for every descriptor that asks for OpenGL support, else 0.
COMPAT_API int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
// Sets the pixel format of the device context's window, once: a second, different format fails
// with ERROR_INVALID_PIXEL_FORMAT.
COMPAT_API BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);

// A compatibility-profile context of the highest version the driver offers, for the pixel
// format of `dc`'s window.
COMPAT_API HGLRC wglCreateContext(HDC dc);
COMPAT_API BOOL wglDeleteContext(HGLRC context);
// Makes `context` current on this thread with `dc` (whose window must have the context's pixel
// format); a null context releases the thread's current one. A context current on another thread
// fails with ERROR_BUSY.
COMPAT_API BOOL wglMakeCurrent(HDC dc, HGLRC context);
// Resolves a GL or WGL entry point; NULL without a current context (ERROR_INVALID_HANDLE).
// "wglCreateContextAttribsARB" is this library's, and takes the WGL_CONTEXT_* attributes.
COMPAT_API PROC wglGetProcAddress(LPCSTR name);

#ifdef __cplusplus
}
#endif
