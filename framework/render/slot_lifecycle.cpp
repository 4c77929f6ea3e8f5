/*
 * Creates, reuses and tears down the GL contexts of context slots through WGL. A slot's first use
 * (either InitContextSlot) makes a hidden window or borrows the host's offscreen device context,
 * then makes a context, checks the GL version and extensions, loads the function table and builds
 * the probe texture, framebuffer and programs. Any failure on the way goes through
 * AbandonFirstUse, which empties the slot again. Each later frame runs BeginSlotFrame, may call
 * CheckFrameSize, and ends with EndSlotFrame; these bracket the frame's work with a current
 * context and a new framebuffer. Frame textures are listed in a FrameTextures so that EndSlotFrame
 * can delete whatever a frame left, and DestroyContextSlot undoes first use.
 */
#include "framework/render/slot_lifecycle.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "framework/render/textures.h"

namespace {

// wglCreateContextAttribsARB and the attributes of the GPU slots' 2.1 contexts.
using CreateContextAttribsFunction = HGLRC(WINAPI*)(HDC dc, HGLRC share, const int* attributes);
// Name and value pairs ended by a zero, as wglCreateContextAttribsARB reads them; a flags value of
// 0 asks for no special context flags.
constexpr int ContextAttributes21[] = {
    0x2091, 2,  // WGL_CONTEXT_MAJOR_VERSION_ARB
    0x2092, 1,  // WGL_CONTEXT_MINOR_VERSION_ARB
    0x2094, 0,  // WGL_CONTEXT_FLAGS_ARB
    0,
};

// The window style of first use; later frames and the teardown use WS_EX_TRANSPARENT's value.
constexpr DWORD FirstUseWindowStyle = 0;
constexpr DWORD FrameWindowStyle = 0x20;

// Pairs a GL extension name with the code that CheckExtensions returns when the current context
// lacks it.
struct RequiredExtension {
  const char* name;
  RenderErrorCode missing;
};
// Checked in this order, and the first missing one decides the code, so a context lacking two
// extensions reports the earlier row.
constexpr RequiredExtension RequiredExtensions[] = {
    {"GL_EXT_framebuffer_object", MissingFramebufferObject},
    {"GL_ARB_texture_rg", MissingTextureRg},
    {"GL_ARB_texture_float", MissingTextureFloat},
    {"GL_ARB_half_float_pixel", MissingHalfFloatPixel},
};

// The pixel format requested for every hidden window's device context; ChoosePixelFormat treats it
// as a request and returns the closest format the driver offers.
PIXELFORMATDESCRIPTOR WindowPixelFormat() {
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof pfd);
  pfd.nSize = 40;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;  // single-buffered: frames go to FBOs
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 16;
  return pfd;
}

// The system's STATIC class needs no registration, and the style lacks WS_VISIBLE, so the window
// does not appear; only its device context is used.
HWND MakeHiddenWindow(DWORD style, HINSTANCE instance) {
  return CreateWindowExW(0, L"STATIC", L"GL", style, 0, 0, 50, 50, nullptr, nullptr, instance,
                         nullptr);
}

// The window the slot's device context was taken from: the frame's, else first use's.
HWND DcWindow(const GlContextSlot& slot) {
  // After first use frameWindow stays null until MakeSlotCurrent makes one, so the first frame's
  // device context is released against the creation window.
  return slot.frameWindow ? slot.frameWindow : slot.creationWindow;
}

// A new window's device context with the engine's pixel format, into slot.dc.
RenderErrorCode TakeWindowDc(GlContextSlot& slot, HWND window) {
  // The device context is stored before any check, so a pixel-format failure below still leaves it
  // in slot.dc for AbandonFirstUse or EndSlotFrame to release.
  slot.dc = GetDC(window);
  if (!slot.dc) return WindowDcNotTaken;
  const PIXELFORMATDESCRIPTOR pfd = WindowPixelFormat();
  const int format = ChoosePixelFormat(slot.dc, &pfd);
  if (format == 0) return PixelFormatNotChosen;
  if (!SetPixelFormat(slot.dc, format, &pfd)) return PixelFormatNotSet;
  return RenderOk;
}

// Deletes what a first use made in its context, which is current: programs built or half built,
// the probe texture and the framebuffer. Without a function table only the texture can go.
void DeleteFirstUseObjects(GlContextSlot& slot, bool tableLoaded) {
  // glDeleteTextures is a core GL entry point that needs no table; the framebuffer and program
  // calls below come from the loaded function table.
  if (slot.probeTexture) glDeleteTextures(1, &slot.probeTexture);
  slot.probeTexture = 0;
  if (!tableLoaded) return;
  const GlFunctionTable& gl = slot.functions;
  gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  if (slot.framebuffer) gl.glDeleteFramebuffersEXT(1, &slot.framebuffer);
  slot.framebuffer = 0;
  gl.glUseProgram(0);
  for (ShaderProgramRecord& record : slot.records) {
    if (record.program) gl.glDeleteProgram(record.program);
    if (record.vertexShader) gl.glDeleteShader(record.vertexShader);
    if (record.fragmentShader) gl.glDeleteShader(record.fragmentShader);
    // Zeroed so that a retried first use or a later DestroyContextSlot finds no stale names.
    record.program = record.vertexShader = record.fragmentShader = 0;
  }
}

// The release of a half-made slot: no context current, both contexts deleted, the device context
// released and the creation window destroyed.
void ReleaseHalfMadeSlot(GlContextSlot& slot) {
  // legacyContext comes first because on the GPU path it can still exist alongside the 2.1
  // context; each context is released from the thread before it is deleted.
  for (HGLRC* context : {&slot.legacyContext, &slot.context}) {
    if (!*context) continue;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(*context);
    *context = nullptr;
  }
  // A half-made slot's device context can only come from the creation window; on the host-context
  // path nothing sets dc or creationWindow.
  if (slot.dc) ReleaseDC(slot.creationWindow, slot.dc);
  slot.dc = nullptr;
  if (slot.creationWindow) DestroyWindow(slot.creationWindow);
  slot.creationWindow = nullptr;
  slot.instance = nullptr;
}

// Contexts below 2.1 are refused with 800000 + trunc(100 x version), the product in float.
RenderErrorCode CheckGlVersion() {
  // Reads the version of the context that is current now. A null string leaves version at 0 and
  // gives GlVersionBase + 0; "2.0" is refused with GlVersionBase + 200.
  const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  float version = 0.0f;
  // %f stops at the first character that cannot continue a number, so "3.3.0 ..." reads as 3.3.
  if (text) std::sscanf(text, "%f", &version);
  // Compared in float: a double 2.1 would refuse a "2.1" context, whose float is just below it.
  if (version < 2.1f) return GlVersionBase + int32_t(100.0f * version);
  return RenderOk;
}

RenderErrorCode CheckExtensions() {
  for (const RequiredExtension& e : RequiredExtensions)
    if (!HasGlExtension(e.name)) return e.missing;
  return RenderOk;
}

// Generates the frame's framebuffer, binds it and attaches the probe texture; 400000 when that
// is not a complete framebuffer.
RenderErrorCode MakeFrameFramebuffer(GlContextSlot& slot) {
  // Runs at first use and at every BeginSlotFrame, and each call generates a new framebuffer name,
  // which the frame's EndSlotFrame deletes.
  const GlFunctionTable& gl = slot.functions;
  gl.glGenFramebuffersEXT(1, &slot.framebuffer);
  gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, slot.framebuffer);
  // Each frame starts with no renderbuffer, so ReleaseFramebuffer at the frame's end deletes one
  // only if it was set after this point.
  slot.renderbuffer = 0;
  gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                               slot.probeTexture, 0);
  // Completeness needs a renderable colour attachment, which is why first use makes the probe
  // texture before calling this.
  if (gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
    return FramebufferIncomplete;
  return RenderOk;
}

// The largest frame the slot's context can hold, read once at first use.
void ReadContextLimits(GlContextSlot& slot) {
  // GL_MAX_VIEWPORT_DIMS writes two values, width then height.
  GLint viewport[2] = {0, 0};
  // CheckFrameSize compares every frame against these values. They are read only here, so the slot
  // keeps the limits of the context made at first use.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &slot.maxTextureSize);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &slot.maxRenderbufferSize);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  slot.maxViewportWidth = viewport[0];
  slot.maxViewportHeight = viewport[1];
}

// First use once the new context is current, common to both paths: the GL checks, then the
// function table and the context's limits.
RenderErrorCode CheckContextAndLoadTable(GlContextSlot& slot, bool& tableLoaded) {
  // The version is checked first, and the table is loaded only after both checks pass, so a
  // refused context leaves tableLoaded false and its cleanup calls no table entry.
  if (RenderErrorCode code = CheckGlVersion()) return code;
  if (RenderErrorCode code = CheckExtensions()) return code;
  LoadGlFunctionTable(&slot);
  // Set immediately, so a later failure tells AbandonFirstUse that the table's entry points may be
  // called.
  tableLoaded = true;
  ReadContextLimits(slot);
  return RenderOk;
}

// The rest of first use: probe texture, framebuffer, the worker's programs.
RenderErrorCode BuildSlotObjects(GlContextSlot* slots, int32_t slotIndex,
                                 SlotProgramList programs) {
  GlContextSlot& slot = slots[slotIndex];
  // A 64 x 64 texture with the GL_FLOAT code (GL_RGBA32F, no data), made before the framebuffer
  // because it is the framebuffer's colour attachment.
  if (RenderErrorCode code = CreateTexture(slots, slotIndex, &slot.probeTexture, 64, 64, GL_FLOAT,
                                           nullptr, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE,
                                           GL_CLAMP_TO_EDGE))
    return code;
  if (RenderErrorCode code = MakeFrameFramebuffer(slot)) return code;
  // Builds programs in list order into the record each names; the first failure stops the rest,
  // and AbandonFirstUse then deletes the ones already built.
  for (size_t i = 0; i < programs.count; ++i) {
    const SlotProgram& p = programs.programs[i];
    if (RenderErrorCode code = p.build(slots, slotIndex, &slot.records[p.record])) return code;
  }
  return RenderOk;
}

// A failed first use leaves nothing behind, so that the next frame starts it again from an empty
// slot.
RenderErrorCode AbandonFirstUse(GlContextSlot& slot, bool tableLoaded, RenderErrorCode code) {
  // Objects are deleted while the new context is still current, before ReleaseHalfMadeSlot
  // releases and deletes that context.
  DeleteFirstUseObjects(slot, tableLoaded);
  ReleaseHalfMadeSlot(slot);
  return code;
}

// Makes the context of an initialised slot current on this thread for a later frame or the
// teardown.
RenderErrorCode MakeSlotCurrent(GlContextSlot* slots, int32_t slotIndex) {
  GlContextSlot& slot = slots[slotIndex];
  // A slot on the host's offscreen device context needs no window; that device context is reused
  // every frame, and a failure is reported as HostDcSystemErrorBase plus GetLastError().
  if (slot.hostDc) {
    if (!wglMakeCurrent(slot.hostDc, slot.context))
      return HostDcSystemErrorBase + RenderErrorCode(GetLastError());
    return RenderOk;
  }
  // The previous frame's window was destroyed by EndSlotFrame, so each frame makes its own window
  // on its own thread and takes a new device context with the same pixel format.
  slot.frameWindow = MakeHiddenWindow(FrameWindowStyle, slot.instance);
  if (!slot.frameWindow) return WindowNotCreated;
  if (RenderErrorCode code = TakeWindowDc(slot, slot.frameWindow)) return code;
  if (!slot.dc) return SlotWithoutDcBase + SlotWithoutDcStep * slotIndex;
  if (!slot.context) return SlotWithoutContext;
  // A failure reports Windows' error as SystemErrorBase + GetLastError().
  if (!wglMakeCurrent(slot.dc, slot.context))
    return SystemErrorBase + RenderErrorCode(GetLastError());
  return RenderOk;
}

}  // namespace

int32_t CreateFrameTexture(GlContextSlot* slots, int32_t slotIndex, FrameTextures& textures,
                           uint32_t* texture, int32_t width, int32_t height, uint32_t formatCode,
                           const void* data, int32_t rowBytes, GLenum magFilter, GLenum minFilter,
                           GLenum wrapS, GLenum wrapT) {
  *texture = 0;
  // Checked before creating, so a full list makes no GL texture at all.
  if (textures.count == FrameTextures::Capacity) return FrameTextureListFull;
  const int32_t result = CreateTexture(slots, slotIndex, texture, width, height, formatCode, data,
                                       rowBytes, magFilter, minFilter, wrapS, wrapT);
  // The id is listed even when CreateTexture returned an error code, because a name was generated
  // either way; EndSlotFrame then deletes it.
  textures.ids[textures.count++] = *texture;
  return result;
}

void DeleteFrameTexture(FrameTextures& textures, uint32_t* texture) {
  if (*texture == 0) return;
  // Moves the last id into the freed place, so list order is not kept; an id that is not listed is
  // still deleted below.
  for (int i = 0; i < textures.count; ++i) {
    if (textures.ids[i] != *texture) continue;
    textures.ids[i] = textures.ids[--textures.count];
    break;
  }
  glDeleteTextures(1, texture);
  *texture = 0;
}

// The effect-API path always uses its own hidden window and a plain wglCreateContext context,
// whose version is checked only once it is current.
RenderErrorCode InitContextSlot(GlContextSlot* slots, int32_t slotIndex, SlotProgramList programs) {
  GlContextSlot& slot = slots[slotIndex];
  // The process's module handle; later frame windows are created with the same instance.
  slot.instance = GetModuleHandleW(nullptr);
  slot.creationWindow = MakeHiddenWindow(FirstUseWindowStyle, slot.instance);
  if (!slot.creationWindow) return AbandonFirstUse(slot, false, WindowNotCreated);
  if (RenderErrorCode code = TakeWindowDc(slot, slot.creationWindow))
    return AbandonFirstUse(slot, false, code);
  slot.context = wglCreateContext(slot.dc);
  if (!slot.context) return AbandonFirstUse(slot, false, ContextNotCreated);
  if (!wglMakeCurrent(slot.dc, slot.context))
    return AbandonFirstUse(slot, false, ContextNotMadeCurrent);

  bool tableLoaded = false;
  if (RenderErrorCode code = CheckContextAndLoadTable(slot, tableLoaded))
    return AbandonFirstUse(slot, tableLoaded, code);
  // A null hostDc sends every later MakeSlotCurrent down the own-window path.
  slot.interopShareContext = nullptr;
  slot.hostDc = nullptr;
  if (RenderErrorCode code = BuildSlotObjects(slots, slotIndex, programs))
    return AbandonFirstUse(slot, true, code);
  // Returns with the context current and the probe framebuffer bound, as MakeFrameFramebuffer left
  // them, so the first frame can go on without BeginSlotFrame.
  slot.initialised = 1;
  return RenderOk;
}

RenderErrorCode InitContextSlot(GlContextSlot* slots, int32_t slotIndex,
                                const PrGPUDeviceInfo& device, SlotProgramList programs) {
  GlContextSlot& slot = slots[slotIndex];
  // A null host context selects the own-window branch, and hostDc is then not used.
  const auto hostContext = static_cast<HGLRC>(device.outOffscreenOpenGLContextHandle);
  const auto hostDc = static_cast<HDC>(device.outOffscreenOpenGLDeviceContextHandle);
  if (!hostContext) {
    slot.instance = GetModuleHandleW(nullptr);
    slot.creationWindow = MakeHiddenWindow(FirstUseWindowStyle, slot.instance);
    if (!slot.creationWindow) return AbandonFirstUse(slot, false, WindowNotCreated);
    if (RenderErrorCode code = TakeWindowDc(slot, slot.creationWindow))
      return AbandonFirstUse(slot, false, code);
    // wglGetProcAddress returns extension entry points only while a context is current, so a
    // legacy context is made current first.
    slot.legacyContext = wglCreateContext(slot.dc);
    if (!slot.legacyContext) return AbandonFirstUse(slot, false, ContextNotCreated);
    if (!wglMakeCurrent(slot.dc, slot.legacyContext))
      return AbandonFirstUse(slot, false, ContextNotMadeCurrent);
    auto createContext = reinterpret_cast<CreateContextAttribsFunction>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
    if (!createContext) return AbandonFirstUse(slot, false, GpuOwnAttribsEntryMissing);
    // The new context shares with no other context, and the attribute list requests GL 2.1.
    slot.context = createContext(slot.dc, nullptr, ContextAttributes21);
    if (!slot.context) return AbandonFirstUse(slot, false, GpuOwnContextNotCreated);
    if (!wglMakeCurrent(slot.dc, slot.context))
      return AbandonFirstUse(slot, false, GpuOwnContextNotMadeCurrent);
    // The legacy context is deleted only after the 2.1 context is current in its place.
    wglDeleteContext(slot.legacyContext);
    slot.legacyContext = nullptr;
  } else {
    // No window: the slot's context lives on the host's device context, sharing its objects.
    if (!wglMakeCurrent(hostDc, hostContext)) return GpuHostContextNotMadeCurrent;
    auto createContext = reinterpret_cast<CreateContextAttribsFunction>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
    if (!createContext) return AbandonFirstUse(slot, false, GpuSharedAttribsEntryMissing);
    // Created on the host's device context with the host context as the share context, so the
    // objects of each are visible to the other.
    slot.context = createContext(hostDc, hostContext, ContextAttributes21);
    if (!slot.context) return AbandonFirstUse(slot, false, GpuSharedContextNotCreated);
    if (!wglMakeCurrent(hostDc, slot.context))
      return AbandonFirstUse(slot, false, GpuSharedContextNotMadeCurrent);
  }

  bool tableLoaded = false;
  if (RenderErrorCode code = CheckContextAndLoadTable(slot, tableLoaded))
    return AbandonFirstUse(slot, tableLoaded, code);
  // The whole vendor string must match exactly; a null string counts as not NVIDIA.
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  const bool nvidia = vendor && std::strcmp(vendor, "NVIDIA Corporation") == 0;
  // OpenCL cannot share GL objects with NVIDIA's driver: such slots move frames by host copies.
  slot.interopShareContext =
      (nvidia && device.outDeviceFramework == PrGPUDeviceFramework_OpenCL) ? nullptr : hostContext;
  // A non-null hostDc sends later MakeSlotCurrent calls to the host's device context instead of a
  // new window.
  slot.hostDc = hostDc;
  if (RenderErrorCode code = BuildSlotObjects(slots, slotIndex, programs))
    return AbandonFirstUse(slot, true, code);
  slot.initialised = 1;
  return RenderOk;
}

RenderErrorCode BeginSlotFrame(GlContextSlot* slots, int32_t slotIndex) {
  if (RenderErrorCode code = MakeSlotCurrent(slots, slotIndex)) return code;
  return MakeFrameFramebuffer(slots[slotIndex]);
}

RenderErrorCode CheckFrameSize(const GlContextSlot& slot, int32_t width, int32_t height,
                               uint32_t formatCode) {
  // Texture and renderbuffer limits apply per side, so the longer side decides: 4096 x 2160 passes
  // a limit of 4096, while 4097 x 100 fails it. Viewport limits are compared per axis.
  const int32_t side = std::max(width, height);
  if (side > slot.maxTextureSize) return FrameAboveTextureSize;
  if (side > slot.maxRenderbufferSize) return FrameAboveRenderbufferSize;
  if (width > slot.maxViewportWidth || height > slot.maxViewportHeight) return FrameAboveViewport;
  // Asked last; TextureFits tries a proxy texture and allocates nothing.
  if (!TextureFits(formatCode, width, height)) return FrameAboveTextureMemory;
  return RenderOk;
}

void EndSlotFrame(GlContextSlot* slots, int32_t slotIndex, FrameTextures& textures,
                  void (*releaseDevice)()) {
  GlContextSlot& slot = slots[slotIndex];
  // GL objects are deleted first, while the frame's context is still current; after
  // wglMakeCurrent(nullptr, nullptr) no context is current.
  ReleaseFramebuffer(slots, slotIndex, slot.renderbuffer, slot.framebuffer);
  if (textures.count > 0) glDeleteTextures(textures.count, textures.ids);
  textures.count = 0;
  if (releaseDevice) releaseDevice();
  wglMakeCurrent(nullptr, nullptr);
  // On the first frame DcWindow picks the creation window, whose device context was kept from
  // first use, and that window itself stays until DestroyContextSlot. On the host path slot.dc is
  // null and nothing is released.
  if (slot.dc) ReleaseDC(DcWindow(slot), slot.dc);
  slot.dc = nullptr;
  if (slot.frameWindow) DestroyWindow(slot.frameWindow);
  slot.frameWindow = nullptr;
}

void DestroyContextSlot(GlContextSlot* slots, int32_t slotIndex) {
  GlContextSlot& slot = slots[slotIndex];
  // Deleting GL objects needs the context current, which here means a new frame window and device
  // context from MakeSlotCurrent. If that fails, the objects are skipped but the context is still
  // deleted below.
  if (slot.initialised == 1 && MakeSlotCurrent(slots, slotIndex) == RenderOk) {
    if (slot.probeTexture) glDeleteTextures(1, &slot.probeTexture);
    slot.probeTexture = 0;
    const GlFunctionTable& gl = slot.functions;
    // The framebuffer is not deleted here, because EndSlotFrame deletes each frame's framebuffer.
    if (slot.depthBuffer) gl.glDeleteRenderbuffersEXT(1, &slot.depthBuffer);
    for (ShaderProgramRecord& record : slot.records) {
      if (!record.program) continue;
      // Both shaders are detached and deleted before the program itself.
      gl.glDetachShader(record.program, record.fragmentShader);
      gl.glDetachShader(record.program, record.vertexShader);
      gl.glDeleteShader(record.fragmentShader);
      gl.glDeleteShader(record.vertexShader);
      gl.glDeleteProgram(record.program);
      record.program = 0;
    }
  }
  if (slot.initialised == 1) {
    if (slot.context) {
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(slot.context);
      slot.context = nullptr;
    }
    if (slot.dc) ReleaseDC(DcWindow(slot), slot.dc);
    slot.dc = nullptr;
    // Destroys the frame window that MakeSlotCurrent just made and the creation window kept since
    // first use.
    for (HWND* window : {&slot.frameWindow, &slot.creationWindow}) {
      if (*window) DestroyWindow(*window);
      *window = nullptr;
    }
    slot.instance = nullptr;
  }
  // Runs whatever the value of initialised, so a never-initialised slot also ends with depthBuffer
  // 0.
  slot.depthBuffer = 0;
  slot.initialised = 0;
}
