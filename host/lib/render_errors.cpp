#include "host/lib/render_errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/render/error_pattern.h"

namespace host {
namespace {

// The error frame's three colours as a world of the host holds them, blue, green, red, alpha,
// indexed by ErrorFramePaint; and whether its painter's rows run up from the world's last row.
struct ErrorFrameLook {
  float colour[3][4];
  bool bottomUp;
};

ErrorFrameLook LookOf(const World& frame, bool gpuPath) {
  if (gpuPath)  // texture red holds the device frame's blue
    return {{{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}}, true};
  if (frame.format == PrPixelFormat_BGRA_4444_32f)
    return {{{0, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 0, 1}}, false};
  // The plug-ins cap every 8-bit frame of exactly 160 x 120 at 90 %, error frames included.
  const float on = frame.def.width == 160 && frame.def.height == 120 ? 229.0f : 255.0f;
  return {{{0, 0, on, on}, {0, on, on, on}, {0, 0, 0, on}}, false};
}

bool PixelIs(const World& frame, int32_t x, int32_t row, const float (&colour)[4]) {
  const uint8_t* p = frame.Row(row) + size_t(x) * size_t(BytesPerPixel(frame.format));
  for (int i = 0; i < 4; ++i) {
    float value = p[i];
    if (frame.format == PrPixelFormat_BGRA_4444_32f) std::memcpy(&value, p + 4 * i, 4);
    if (value != colour[i]) return false;
  }
  return true;
}

// Whether the pixels of columns [x0, x1) and painter rows [y0, y1) that lie in the frame show
// what the error frame of `code` paints there.
bool Shows(const World& frame, const ErrorFrameLook& look, RenderErrorCode code, int32_t x0,
           int32_t x1, int32_t y0, int32_t y1) {
  const int32_t w = frame.def.width, h = frame.def.height;
  for (int32_t y = std::max(y0, 0); y < std::min(y1, h); ++y) {
    const int32_t row = look.bottomUp ? h - 1 - y : y;
    for (int32_t x = std::max(x0, 0); x < std::min(x1, w); ++x) {
      const ErrorFramePaint paint = ErrorFramePaintAt(w, h, code, x, y);
      if (!PixelIs(frame, x, row, look.colour[int(paint)])) return false;
    }
  }
  return true;
}

// What a GL error's digit at the end of an allocation's or transfer's code names.
const char* GlErrorName(RenderErrorCode digit) {
  switch (digit) {
    case 0: return "invalid enum";
    case 1: return "invalid value";
    case 2: return "invalid operation";
    case 5: return "out of memory";
    case 6: return "invalid framebuffer operation";
    default: return "an error GL did not name";
  }
}

// What a pass's build failure (its error base + this digit) means.
const char* PassBuildFailure(RenderErrorCode digit) {
  switch (digit) {
    case VertexShaderNotCompiled: return "its vertex shader did not compile";
    case FragmentShaderNotCompiled: return "its fragment shader did not compile";
    case ProgramNotLinked: return "its program did not link";
    default: return "no memory for its shader text";
  }
}

// One code, or a band of codes whose last digits carry a number (`detail`).
struct CodeMeaning {
  RenderErrorCode first, last;
  const char* text;
  enum Detail { None, GlError, PassBuild, CudaResult, OpenClStatus, SystemError, GlVersion } detail;
};

constexpr CodeMeaning kCodeMeanings[] = {
    {GpuJobWithoutDeviceSuite, GpuJobWithoutDeviceSuite, "the GPU render had no GPU device suite", CodeMeaning::None},
    {FramebufferIncomplete, FramebufferIncomplete, "the frame's framebuffer is not complete", CodeMeaning::None},
    {FrameTextureListFull, FrameTextureListFull, "the frame asked for more textures than the render engine lists", CodeMeaning::None},
    {TextureNotMadeBase, TextureNotMadeBase + 9, "GL could not make a texture", CodeMeaning::GlError},
    {RenderbufferNotMadeBase, RenderbufferNotMadeBase + 9, "GL could not make a renderbuffer", CodeMeaning::GlError},
    {PixelBufferNotMadeBase, PixelBufferNotMadeBase + 9, "GL could not make a pixel buffer for the frame's transfer", CodeMeaning::GlError},
    {PixelBufferNotMappedBase, PixelBufferNotMappedBase + 9, "GL could not map or unmap a pixel buffer of the frame's transfer", CodeMeaning::GlError},
    {ReadbackFailedBase, ReadbackFailedBase + 9, "GL could not read the frame back", CodeMeaning::GlError},
    {MeshBufferNotMadeBase, MeshBufferNotMadeBase + 9, "GL could not hold the effect's mesh", CodeMeaning::GlError},
    {FrameAboveTextureSize, FrameAboveTextureSize, "the frame is wider or taller than the largest texture of the GL context", CodeMeaning::None},
    {FrameAboveRenderbufferSize, FrameAboveRenderbufferSize, "the frame is wider or taller than the largest renderbuffer of the GL context", CodeMeaning::None},
    {FrameAboveViewport, FrameAboveViewport, "the frame is wider or taller than the largest viewport of the GL context", CodeMeaning::None},
    {FrameAboveBufferSize, FrameAboveBufferSize, "the frame holds more bytes than a GL buffer can", CodeMeaning::None},
    {FrameAboveTextureMemory, FrameAboveTextureMemory, "the GL context can hold no texture of the frame's size and format", CodeMeaning::None},
    {400100, 400999, "a shader pass could not be built", CodeMeaning::PassBuild},
    {WindowNotCreated, WindowNotCreated, "the hidden window of the GL context could not be made", CodeMeaning::None},
    {WindowDcNotTaken, WindowDcNotTaken, "the hidden window gave no device context", CodeMeaning::None},
    {PixelFormatNotChosen, PixelFormatNotChosen, "no pixel format for the GL context", CodeMeaning::None},
    {PixelFormatNotSet, PixelFormatNotSet, "the pixel format of the GL context could not be set", CodeMeaning::None},
    {ContextNotCreated, ContextNotCreated, "the GL context could not be made", CodeMeaning::None},
    {ContextNotMadeCurrent, ContextNotMadeCurrent, "the new GL context could not be made current", CodeMeaning::None},
    {GpuOwnContextNotCreated, GpuOwnContextNotCreated, "the GPU path's GL 2.1 context could not be made", CodeMeaning::None},
    {GpuOwnContextNotMadeCurrent, GpuOwnContextNotMadeCurrent, "the GPU path's GL 2.1 context could not be made current", CodeMeaning::None},
    {GpuOwnAttribsEntryMissing, GpuOwnAttribsEntryMissing, "no GL context with attributes, or the host's GL context could not be made current", CodeMeaning::None},
    {GpuSharedAttribsEntryMissing, GpuSharedAttribsEntryMissing, "no GL context with attributes to share the host's", CodeMeaning::None},
    {GpuSharedContextNotCreated, GpuSharedContextNotCreated, "no GL context that shares the host's could be made", CodeMeaning::None},
    {GpuSharedContextNotMadeCurrent, GpuSharedContextNotMadeCurrent, "the GL context that shares the host's could not be made current", CodeMeaning::None},
    {CudaErrorBase, CudaErrorBase + 9999, "a CUDA driver call failed", CodeMeaning::CudaResult},
    {OpenClErrorBase - 9999, OpenClErrorBase - 1, "an OpenCL call failed", CodeMeaning::OpenClStatus},
    {SystemErrorBase, HostDcSystemErrorBase - 1, "the GL context could not be made current on its window", CodeMeaning::SystemError},
    {HostDcSystemErrorBase, SystemErrorBase + 99999, "the GL context could not be made current on the host's device context", CodeMeaning::SystemError},
    {GlVersionBase, GlVersionBase + 209, "the GL context is older than 2.1", CodeMeaning::GlVersion},
    {SlotWithoutContext, SlotWithoutContext, "the render slot has no GL context", CodeMeaning::None},
    {MissingFramebufferObject, MissingFramebufferObject, "GL lacks GL_EXT_framebuffer_object", CodeMeaning::None},
    {MissingTextureRg, MissingTextureRg, "GL lacks GL_ARB_texture_rg", CodeMeaning::None},
    {MissingTextureFloat, MissingTextureFloat, "GL lacks GL_ARB_texture_float", CodeMeaning::None},
    {MissingHalfFloatPixel, MissingHalfFloatPixel, "GL lacks GL_ARB_half_float_pixel", CodeMeaning::None},
};

}  // namespace

FrameReading ReadErrorFrame(const World& frame, bool gpuPath, RenderErrorCode* code) {
  const int32_t w = frame.def.width, h = frame.def.height;
  if (w < 1 || h < 1 ||
      (frame.format != PrPixelFormat_BGRA_4444_8u && frame.format != PrPixelFormat_BGRA_4444_32f))
    return FrameReading::Picture;
  const ErrorFrameLook look = LookOf(frame, gpuPath);
  const int32_t midX = w / 2, midY = h / 2;
  // Each digit is read from its own 10 x 9 cell: a picture matches no digit there. A cell that
  // lies partly outside the frame may show too little to tell two digits apart; the code then
  // does not show in full.
  RenderErrorCode read = 0, place = 100000;
  bool legible = true;
  for (int k = 0; k < 6; ++k, place /= 10) {
    const int32_t x0 = midX - 1 + 10 * k;
    int matches = 0, digit = 0;
    for (int d = 0; d < 10; ++d)
      if (Shows(frame, look, read + d * place, x0, x0 + 10, midY - 4, midY + 5)) ++matches, digit = d;
    if (matches == 0) return FrameReading::Picture;
    legible = legible && matches == 1;
    read += digit * place;
  }
  // The rest of the frame: the band with the text, the rows just outside it, the first and the
  // last row (a frame of any size is one colour in every other row, which these stand for).
  const int32_t rows[][2] = {{midY - 9, midY + 9}, {0, 1}, {h - 1, h}};
  for (const auto& r : rows)
    if (!Shows(frame, look, read, 0, w, r[0], r[1])) return FrameReading::Picture;
  *code = read;
  return legible ? FrameReading::ErrorFrame : FrameReading::IllegibleCode;
}

std::string RenderErrorMeaning(RenderErrorCode code) {
  if (code >= SlotWithoutDcBase && (code - SlotWithoutDcBase) % 10000 == 0 &&
      code < SlotWithoutDcBase + 10000 * 13)
    return "the render slot has no device context";
  for (const CodeMeaning& m : kCodeMeanings) {
    if (code < m.first || code > m.last) continue;
    const RenderErrorCode rest = code - m.first;
    std::string text = m.text;
    switch (m.detail) {
      case CodeMeaning::None: break;
      case CodeMeaning::GlError: text += std::string(": ") + GlErrorName(rest); break;
      case CodeMeaning::PassBuild:
        text += " (pass " + std::to_string(code - code % 10) + "): " + PassBuildFailure(code % 10);
        break;
      case CodeMeaning::CudaResult: text += " (CUDA result " + std::to_string(rest) + ")"; break;
      case CodeMeaning::OpenClStatus:
        text += " (OpenCL status " + std::to_string(code - OpenClErrorBase) + ")";
        break;
      case CodeMeaning::SystemError: text += " (system error " + std::to_string(rest) + ")"; break;
      case CodeMeaning::GlVersion: {
        char version[32];
        std::snprintf(version, sizeof version, " (version %d.%02d)", rest / 100, rest % 100);
        text += version;
        break;
      }
    }
    return text;
  }
  return "a failure the render engine does not name";
}

}  // namespace host
