// WGL over EGL on Mesa's surfaceless platform, and the GL strings and shader-build faults of
// compat_gl_control.h.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "compat/gl/gl_faults.h"
#include "compat/gl/objects.h"
#include "compat/src/calls.h"
#include "compat/src/thread_budget.h"
#include "compat_control.h"
#include "compat_gl_control.h"

namespace {

using namespace compat_gl;

// A GL context's handle is the address of one of these, valid only while that address is in
// Objects().glContexts, so a deleted or foreign handle is refused before it is ever dereferenced.
struct Context {
  EGLContext egl = EGL_NO_CONTEXT;
  int pixelFormat = 0;
  bool current = false;
  std::thread::id owner;  // the thread it is current on
};

// The context this thread made current through wglMakeCurrent, or null.
thread_local Context* tCurrent = nullptr;

EGLDisplay Display() {
  // Set up once for the process at first use; a display that fails to initialise stays
  // EGL_NO_DISPLAY, and every later context creation fails with ERROR_NOT_SUPPORTED.
  static EGLDisplay display = [] {
    // The contexts' frames are not known here: their textures are among the driver's costs.
    compat_threads::DivideThreadBudget(0);
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                         reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
    EGLint major = 0, minor = 0;
    if (d != EGL_NO_DISPLAY && !eglInitialize(d, &major, &minor)) d = EGL_NO_DISPLAY;
    return d;
  }();
  return display;
}

// The caller holds Objects().lock; the handle is only compared as an address until the set shows
// it is live.
Context* FindContext(HGLRC handle) {
  auto* c = reinterpret_cast<Context*>(handle);
  return Objects().glContexts.count(c) ? c : nullptr;
}

// Creates an EGL context for `dc`'s pixel format; `attributes` are EGL's.
HGLRC CreateContext(HDC dc, HGLRC share, const EGLint* attributes) {
  // DcPixelFormat takes Objects().lock itself, so it runs before any lock is held here. The format
  // is stored in the context, and wglMakeCurrent later requires a window with the same format.
  const int format = DcPixelFormat(dc);
  if (format == 0) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  EGLContext shareEgl = EGL_NO_CONTEXT;
  if (share) {
    std::lock_guard<std::mutex> hold(Objects().lock);
    Context* shared = FindContext(share);
    if (!shared) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    shareEgl = shared->egl;
  }
  // The display's first use sets how many threads the rasterizer starts.
  EGLDisplay display = Display();
  if (!compat_threads::RasterizerThreadsCanStart()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The API is bound per thread: every thread that creates or makes current binds it first.
  if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  EGLContext egl = eglCreateContext(display, EGL_NO_CONFIG_KHR, shareEgl, attributes);
  if (egl == EGL_NO_CONTEXT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Registered only after EGL has succeeded, so no other thread can find a half-built context; the
  // object's address becomes the handle.
  auto* context = new Context;
  context->egl = egl;
  context->pixelFormat = format;
  std::lock_guard<std::mutex> hold(Objects().lock);
  Objects().glContexts.insert(context);
  return reinterpret_cast<HGLRC>(context);
}

// wglCreateContextAttribsARB: the WGL_CONTEXT_* attributes become EGL's.
HGLRC WINAPI CreateContextAttribs(HDC dc, HGLRC share, const int* attributes) {
  if (EnterCall("wglCreateContextAttribsARB")) return nullptr;
  // Each recognised pair fills two slots and the loop stops once 12 are used, so at most six pairs
  // are taken, later ones are ignored, and EGL_NONE always fits. Any key not in the switch refuses
  // the whole call, and a null list leaves everything to EGL's defaults.
  EGLint egl[16];
  int n = 0;
  for (const int* a = attributes; a && a[0] != 0 && n < 12; a += 2) {
    switch (a[0]) {
      case 0x2091: egl[n++] = EGL_CONTEXT_MAJOR_VERSION; egl[n++] = a[1]; break;
      case 0x2092: egl[n++] = EGL_CONTEXT_MINOR_VERSION; egl[n++] = a[1]; break;
      case 0x2094: egl[n++] = EGL_CONTEXT_FLAGS_KHR; egl[n++] = a[1]; break;
      case 0x9126: egl[n++] = EGL_CONTEXT_OPENGL_PROFILE_MASK; egl[n++] = a[1]; break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
  }
  egl[n] = EGL_NONE;
  return CreateContext(dc, share, egl);
}

// Function pointers of any type travel as PROC through void (*)(), which converts to any other.
template <typename Function>
PROC AsProc(Function f) {
  return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(f));
}

// --- Shader builds that fail on demand ------------------------------------------------------

template <typename Function>
Function Real(const char* name) {
  // Resolved through EGL, so the wrappers reach the driver's entry points and never themselves;
  // each wrapper resolves its functions once, at its first call.
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

void WINAPI CompileShader(GLuint shader) {
  static auto compile = Real<void (*)(GLuint)>("glCompileShader");
  static auto shaderSource =
      Real<void (*)(GLuint, GLsizei, const char* const*, const GLint*)>("glShaderSource");
  static auto getShaderiv = Real<void (*)(GLuint, GLenum, GLint*)>("glGetShaderiv");
  GLint type = 0;
  // Any stage other than vertex uses the fragment fault's name. So
  // CompatFailCall("glCompileShader:vertex", 0, 1, 1) lets the first vertex compile through and
  // breaks the second, whatever fragment compiles come between them.
  getShaderiv(shader, 0x8B4F /* GL_SHADER_TYPE */, &type);
  const char* fault = type == 0x8B31 /* GL_VERTEX_SHADER */ ? "glCompileShader:vertex"
                                                              : "glCompileShader:fragment";
  if (EnterCall(fault)) {
    const char* broken = "#version 120\n#error compile failure injected by the test\n";
    // The shader's own text is replaced, so the driver compiles the #error line and sets the
    // compile status and the log itself.
    shaderSource(shader, 1, &broken, nullptr);
  }
  compile(shader);
}

void WINAPI LinkProgram(GLuint program) {
  static auto link = Real<void (*)(GLuint)>("glLinkProgram");
  if (!EnterCall("glLinkProgram")) return link(program);
  // A second vertex entry point makes the link fail in the driver itself.
  static auto createShader = Real<GLuint (*)(GLenum)>("glCreateShader");
  static auto shaderSource =
      Real<void (*)(GLuint, GLsizei, const char* const*, const GLint*)>("glShaderSource");
  static auto compile = Real<void (*)(GLuint)>("glCompileShader");
  static auto attach = Real<void (*)(GLuint, GLuint)>("glAttachShader");
  static auto detach = Real<void (*)(GLuint, GLuint)>("glDetachShader");
  static auto deleteShader = Real<void (*)(GLuint)>("glDeleteShader");
  // The extra vertex shader also defines main, so the vertex stage has two entry points and the
  // driver's link fails. It is then detached and deleted, which leaves the program with only the
  // caller's shaders and a failed link status.
  const GLuint extra = createShader(0x8B31 /* GL_VERTEX_SHADER */);
  const char* text = "#version 120\nvoid main() { gl_Position = vec4(0.0); }\n";
  shaderSource(extra, 1, &text, nullptr);
  compile(extra);
  attach(program, extra);
  link(program);
  detach(program, extra);
  deleteShader(extra);
}

// A framebuffer that the driver reports as unsupported, on demand.
GLenum WINAPI CheckFramebufferStatus(GLenum target) {
  static auto check = Real<GLenum (*)(GLenum)>("glCheckFramebufferStatusEXT");
  // The driver is asked on every call; when a fault is due, only the status that is returned
  // changes.
  const GLenum status = check(target);
  return EnterCall("glCheckFramebufferStatusEXT") ? 0x8CDD /* GL_FRAMEBUFFER_UNSUPPORTED */
                                                  : status;
}

// --- glGetString ----------------------------------------------------------------------------

struct GlStrings {
  std::mutex lock;
  std::map<unsigned, std::string> replaced;
  std::string hidden;  // one extension name, or empty
};

GlStrings& Strings() {
  static GlStrings* strings = new GlStrings;
  return *strings;
}

using GetStringFunction = const GLubyte* (*)(GLenum);

// The GL library's own glGetString, which this library's stands in front of.
GetStringFunction DriverGetString() {
  static GetStringFunction driver = [] {
    // Looked up through the GL library's own handle, because a lookup by global name would find
    // this library's glGetString first. If that library is missing, the result is null, and only
    // replaced strings are answered.
    void* gl = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_LOCAL);
    return gl ? reinterpret_cast<GetStringFunction>(dlsym(gl, "glGetString")) : nullptr;
  }();
  return driver;
}

std::string WithoutExtension(const char* list, const std::string& hidden) {
  // Splits the list on spaces, drops empty words and any word equal to `hidden`, and joins the
  // rest with single spaces: "A  B C" with "B" hidden gives "A C". Only whole names match.
  std::string out;
  for (const char* p = list; *p;) {
    const char* end = std::strchr(p, ' ');
    const size_t length = end ? size_t(end - p) : std::strlen(p);
    if (length > 0 && std::string(p, length) != hidden) {
      if (!out.empty()) out += ' ';
      out.append(p, length);
    }
    p += length;
    while (*p == ' ') ++p;
  }
  return out;
}

}  // namespace

// Stands in front of the driver's glGetString for every caller in the process: the GL library
// comes after this one in the plug-ins' and tests' link order.
extern "C" COMPAT_API const GLubyte* glGetString(GLenum name) {
  GetStringFunction driver = DriverGetString();
  const GLubyte* real = driver ? driver(name) : nullptr;
  GlStrings& s = Strings();
  std::lock_guard<std::mutex> hold(s.lock);
  // Answers live per thread until that thread's next call, like a context's own strings.
  thread_local std::string answer;
  // A replaced string wins over a hidden extension, so a replaced GL_EXTENSIONS list is answered
  // unfiltered. Any name that is neither replaced nor filtered returns the driver's own pointer.
  auto it = s.replaced.find(name);
  if (it != s.replaced.end()) {
    answer = it->second;
  } else if (name == GL_EXTENSIONS && real && !s.hidden.empty()) {
    answer = WithoutExtension(reinterpret_cast<const char*>(real), s.hidden);
  } else {
    return real;
  }
  // This pointer stays valid until the same thread's next replaced or filtered answer overwrites
  // `answer`.
  return reinterpret_cast<const GLubyte*>(answer.c_str());
}

HGLRC wglCreateContext(HDC dc) {
  if (EnterCall("wglCreateContext")) return nullptr;
  const EGLint attributes[] = {EGL_NONE};
  return CreateContext(dc, nullptr, attributes);
}

BOOL wglDeleteContext(HGLRC handle) {
  if (EnterCall("wglDeleteContext")) return FALSE;
  Context* context = nullptr;
  {
    std::lock_guard<std::mutex> hold(Objects().lock);
    context = FindContext(handle);
    if (!context) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // A context that is current on another thread cannot be deleted; one that is current on this
    // thread is released below.
    if (context->current && context->owner != std::this_thread::get_id()) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
    // Removed from the registry while the lock is held, so no other call can find it afterwards,
    // and the EGL teardown then runs without the lock.
    Objects().glContexts.erase(context);
  }
  if (context == tCurrent) {
    eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tCurrent = nullptr;
  }
  eglDestroyContext(Display(), context->egl);
  delete context;
  return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC handle) {
  if (EnterCall("wglMakeCurrent")) return FALSE;
  eglBindAPI(EGL_OPENGL_API);
  std::lock_guard<std::mutex> hold(Objects().lock);
  // A null handle releases this thread's context if it has one; dc is not looked at, and the call
  // succeeds even when nothing is current.
  if (!handle) {
    if (tCurrent) {
      eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      tCurrent->current = false;
      tCurrent = nullptr;
    }
    return TRUE;
  }
  Context* context = FindContext(handle);
  DeviceContext* device = FindDc(dc);
  if (!context || !device || !device->window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A context is never created for format 0, so a window whose format was never set cannot match
  // any context.
  if (device->window->pixelFormat != context->pixelFormat) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  if (context->current && context->owner != std::this_thread::get_id()) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  if (!eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context->egl)) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  // When a thread switches contexts, the old context's flag is cleared, so that context can then
  // be made current or deleted on another thread.
  if (tCurrent) tCurrent->current = false;
  context->current = true;
  context->owner = std::this_thread::get_id();
  tCurrent = context;
  return TRUE;
}

PROC wglGetProcAddress(LPCSTR name) {
  if (EnterCall("wglGetProcAddress")) return nullptr;
  // Nothing is resolved without a context current on the calling thread. This library's wrappers
  // are checked first, then WrappedGlEntry's, and only the remaining names come from the driver.
  if (!tCurrent || !name) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (std::strcmp(name, "wglCreateContextAttribsARB") == 0) return AsProc(CreateContextAttribs);
  if (std::strcmp(name, "glCompileShader") == 0) return AsProc(CompileShader);
  if (std::strcmp(name, "glLinkProgram") == 0) return AsProc(LinkProgram);
  if (std::strcmp(name, "glCheckFramebufferStatusEXT") == 0) return AsProc(CheckFramebufferStatus);
  if (void* wrapped = WrappedGlEntry(name)) return AsProc(wrapped);
  return AsProc(eglGetProcAddress(name));
}

int CompatGlSetString(unsigned name, const char* text) {
  // Accepts exactly the four consecutive names from COMPAT_GL_VENDOR to COMPAT_GL_EXTENSIONS. A
  // non-null empty text is stored like any other text.
  if (name < COMPAT_GL_VENDOR || name > COMPAT_GL_EXTENSIONS) return -1;
  GlStrings& s = Strings();
  std::lock_guard<std::mutex> hold(s.lock);
  if (text)
    s.replaced[name] = text;
  else
    s.replaced.erase(name);
  return 0;
}

void CompatGlHideExtension(const char* extension) {
  GlStrings& s = Strings();
  std::lock_guard<std::mutex> hold(s.lock);
  // Only one extension is hidden at a time: each call replaces the previous one, and null or an
  // empty name hides nothing.
  s.hidden = extension ? extension : "";
}

CompatWindowObjects CompatCountWindowObjects(void) {
  std::lock_guard<std::mutex> hold(Objects().lock);
  return {unsigned(Objects().windows.size()), unsigned(Objects().deviceContexts.size()),
          unsigned(Objects().glContexts.size())};
}

void CompatGlReset(void) {
  GlStrings& s = Strings();
  std::lock_guard<std::mutex> hold(s.lock);
  s.replaced.clear();
  s.hidden.clear();
  ResetGlLimits();
}
