// Test control of the GL layer of the Linux Win32 subset: what a context reports about itself,
// failing shader builds, and the live windows, device contexts and GL contexts. The window and
// WGL calls themselves fail on demand through CompatFailCall (compat_control.h) under their
// Windows names: "CreateWindowExW", "DestroyWindow", "GetDC", "ReleaseDC", "ChoosePixelFormat",
// "SetPixelFormat", "wglCreateContext", "wglCreateContextAttribsARB", "wglMakeCurrent",
// "wglDeleteContext" and "wglGetProcAddress".
//
// Shader builds fail for real: CompatFailCall("glCompileShader:vertex" or
// "glCompileShader:fragment", ...) makes the chosen compiles of that stage compile a text with an
// error in it, and CompatFailCall("glLinkProgram", ...) makes the chosen links fail with a
// duplicate entry point, so the driver itself reports the failure and its log.
// CompatFailCall("glCheckFramebufferStatusEXT", ...) makes the chosen status checks answer
// GL_FRAMEBUFFER_UNSUPPORTED. The error value is not used by these four.
//
// Allocations and transfers fail as a driver short of memory fails them: CompatFailCall with
// "glTexImage2D" (never a proxy texture), "glGenerateMipmapEXT", "glRenderbufferStorageEXT",
// "glBufferData", "glMapBuffer" (which then answers NULL), "glUnmapBuffer" (GL_FALSE) or
// "glReadPixels" makes the chosen calls do nothing, and leaves the fault's error, a GL error
// such as GL_OUT_OF_MEMORY (0x0505), for the calling thread's next glGetError.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// The GL strings this library can replace (the GL enumerants).
#define COMPAT_GL_VENDOR 0x1F00u
#define COMPAT_GL_RENDERER 0x1F01u
#define COMPAT_GL_VERSION 0x1F02u
#define COMPAT_GL_EXTENSIONS 0x1F03u

// From now on glGetString(name) answers `text` in every context; NULL restores the driver's.
// Returns 0, or -1 for a name that is not one of the four above.
COMPAT_API int CompatGlSetString(unsigned name, const char* text);
// Leaves `extension` out of the driver's GL_EXTENSIONS from now on (a replaced list is answered
// as it was given). NULL shows every extension again.
COMPAT_API void CompatGlHideExtension(const char* extension);

typedef struct CompatWindowObjects {
  unsigned windows;         // created and not destroyed
  unsigned deviceContexts;  // taken with GetDC and not released
  unsigned glContexts;      // created and not deleted
} CompatWindowObjects;
COMPAT_API CompatWindowObjects CompatCountWindowObjects(void);

// From now on glGetIntegerv(name) answers `value` in every context for GL_MAX_TEXTURE_SIZE
// (0x0D33), GL_MAX_RENDERBUFFER_SIZE (0x84E8) and GL_MAX_VIEWPORT_DIMS (0x0D3A, both of its
// values); 0 restores the driver's. Returns 0, or -1 for any other name.
COMPAT_API int CompatGlSetLimit(unsigned name, int value);

// No replaced strings, no hidden extensions and the driver's limits.
COMPAT_API void CompatGlReset(void);

#ifdef __cplusplus
}
#endif
