// GL calls that fail on demand, and context limits that a test sets (compat_gl_control.h). This
// library's glTexImage2D, glReadPixels, glGetError and glGetIntegerv stand in front of the GL
// library's for every caller in the process, as its glGetString does; the entry points that a
// plug-in resolves through wglGetProcAddress are wrapped there.
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "compat/gl/gl_faults.h"
#include "compat/src/calls.h"
#include "compat_gl_control.h"

namespace {

// The GL library's own entry point of that name.
template <typename Function>
Function Driver(const char* name) {
  static void* gl = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_LOCAL);
  return gl ? reinterpret_cast<Function>(dlsym(gl, name)) : nullptr;
}

template <typename Function>
Function Extension(const char* name) {
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

// The error a failed call left for this thread's next glGetError (GL keeps errors per context,
// and a context is current on one thread).
thread_local GLenum tLeftError = GL_NO_ERROR;

// Counts a call of `name`; true when it is to fail now, its error then left for glGetError.
bool Fails(const char* name) {
  const DWORD error = EnterCall(name);
  if (error == 0) return false;
  if (tLeftError == GL_NO_ERROR) tLeftError = GLenum(error);
  return true;
}

// The limits a test set; 0: the driver's.
struct Limits {
  std::atomic<int> textureSize{0}, renderbufferSize{0}, viewport{0};
};
Limits& SetLimits() {
  static Limits limits;
  return limits;
}

void APIENTRY GenerateMipmap(GLenum target) {
  static auto real = Extension<PFNGLGENERATEMIPMAPEXTPROC>("glGenerateMipmapEXT");
  if (!Fails("glGenerateMipmapEXT")) real(target);
}

void APIENTRY RenderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
  static auto real = Extension<PFNGLRENDERBUFFERSTORAGEEXTPROC>("glRenderbufferStorageEXT");
  if (!Fails("glRenderbufferStorageEXT")) real(target, format, width, height);
}

void APIENTRY BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  static auto real = Extension<PFNGLBUFFERDATAPROC>("glBufferData");
  if (!Fails("glBufferData")) real(target, size, data, usage);
}

void* APIENTRY MapBuffer(GLenum target, GLenum access) {
  static auto real = Extension<PFNGLMAPBUFFERPROC>("glMapBuffer");
  return Fails("glMapBuffer") ? nullptr : real(target, access);
}

GLboolean APIENTRY UnmapBuffer(GLenum target) {
  static auto real = Extension<PFNGLUNMAPBUFFERPROC>("glUnmapBuffer");
  // A failed unmapping still unmaps: the buffer's contents are what was lost.
  const GLboolean unmapped = real(target);
  return Fails("glUnmapBuffer") ? GLboolean(GL_FALSE) : unmapped;
}

}  // namespace

namespace compat_gl {

void* WrappedGlEntry(const char* name) {
  struct Entry {
    const char* name;
    void* wrapper;
  };
  static const Entry entries[] = {
      {"glGenerateMipmapEXT", reinterpret_cast<void*>(GenerateMipmap)},
      {"glRenderbufferStorageEXT", reinterpret_cast<void*>(RenderbufferStorage)},
      {"glBufferData", reinterpret_cast<void*>(BufferData)},
      {"glMapBuffer", reinterpret_cast<void*>(MapBuffer)},
      {"glUnmapBuffer", reinterpret_cast<void*>(UnmapBuffer)},
  };
  for (const Entry& e : entries)
    if (std::strcmp(e.name, name) == 0) return e.wrapper;
  return nullptr;
}

}  // namespace compat_gl

extern "C" COMPAT_API void glTexImage2D(GLenum target, GLint level, GLint internalFormat,
                                        GLsizei width, GLsizei height, GLint border,
                                        GLenum format, GLenum type, const void* pixels) {
  static auto real = Driver<decltype(&glTexImage2D)>("glTexImage2D");
  // A proxy texture only asks whether the texture would fit: it is never failed.
  if (target != GL_PROXY_TEXTURE_2D && Fails("glTexImage2D")) return;
  real(target, level, internalFormat, width, height, border, format, type, pixels);
}

extern "C" COMPAT_API void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height,
                                        GLenum format, GLenum type, void* pixels) {
  static auto real = Driver<decltype(&glReadPixels)>("glReadPixels");
  if (!Fails("glReadPixels")) real(x, y, width, height, format, type, pixels);
}

extern "C" COMPAT_API GLenum glGetError(void) {
  static auto real = Driver<decltype(&glGetError)>("glGetError");
  const GLenum left = tLeftError;
  tLeftError = GL_NO_ERROR;
  return left != GL_NO_ERROR ? left : real();
}

extern "C" COMPAT_API void glGetIntegerv(GLenum name, GLint* values) {
  static auto real = Driver<decltype(&glGetIntegerv)>("glGetIntegerv");
  real(name, values);
  const Limits& limits = SetLimits();
  const int set = name == GL_MAX_TEXTURE_SIZE         ? limits.textureSize.load()
                  : name == GL_MAX_RENDERBUFFER_SIZE_EXT ? limits.renderbufferSize.load()
                  : name == GL_MAX_VIEWPORT_DIMS      ? limits.viewport.load()
                                                      : 0;
  if (set == 0) return;
  values[0] = set;
  if (name == GL_MAX_VIEWPORT_DIMS) values[1] = set;
}

int CompatGlSetLimit(unsigned name, int value) {
  Limits& limits = SetLimits();
  switch (name) {
    case GL_MAX_TEXTURE_SIZE: limits.textureSize = value; return 0;
    case GL_MAX_RENDERBUFFER_SIZE_EXT: limits.renderbufferSize = value; return 0;
    case GL_MAX_VIEWPORT_DIMS: limits.viewport = value; return 0;
    default: return -1;
  }
}

void compat_gl::ResetGlLimits() {
  for (unsigned name : {unsigned(GL_MAX_TEXTURE_SIZE), unsigned(GL_MAX_RENDERBUFFER_SIZE_EXT),
                        unsigned(GL_MAX_VIEWPORT_DIMS)})
    CompatGlSetLimit(name, 0);
}
