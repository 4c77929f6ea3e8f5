// RenderErrorCode: what a render worker paints into its output when a step fails. 0 is success.
// A pass returns its base plus one of PassBuildError; the other bands carry the failing system's
// own number. What each code means, in words, is the table RenderErrorMeanings at the end: the
// bundled host says it beside a failed frame's code.
#pragma once

#include <cstdint>

using RenderErrorCode = int32_t;

enum : RenderErrorCode {
  RenderOk = 0,
  GpuJobWithoutDeviceSuite = 1,
  FramebufferIncomplete = 400000,
  FrameTextureListFull = 400001,
  // Allocations and transfers that GL refused, each asked once after its step: the base plus
  // GlErrorDigit of the error GL reported (5: GL_OUT_OF_MEMORY).
  TextureNotMadeBase = 400010,       // a texture's storage, or the mipmaps it was given
  RenderbufferNotMadeBase = 400020,  // a renderbuffer's storage
  PixelBufferNotMadeBase = 400030,   // a pixel buffer of the GPU path's transfers
  PixelBufferNotMappedBase = 400040, // mapping or unmapping such a buffer
  ReadbackFailedBase = 400050,       // reading a frame back out of GL
  MeshBufferNotMadeBase = 400060,    // a mesh's vertex or index buffer
  // A frame larger than the slot's context can hold, refused before its first texture.
  FrameAboveTextureSize = 400071,       // a side above GL_MAX_TEXTURE_SIZE
  FrameAboveRenderbufferSize = 400072,  // a side above GL_MAX_RENDERBUFFER_SIZE
  FrameAboveViewport = 400073,          // a side above GL_MAX_VIEWPORT_DIMS
  FrameAboveBufferSize = 400074,        // more bytes than a GL buffer size holds (GPU path)
  FrameAboveTextureMemory = 400075,     // GL can hold no texture of the frame's size and format
  // Context creation (first use of a slot, and each later frame's window).
  WindowNotCreated = 500002,
  WindowDcNotTaken = 500003,
  PixelFormatNotChosen = 500004,
  PixelFormatNotSet = 500005,
  ContextNotCreated = 500006,
  ContextNotMadeCurrent = 500007,
  GpuOwnContextNotCreated = 500008,
  GpuOwnContextNotMadeCurrent = 500009,
  GpuOwnAttribsEntryMissing = 500010,
  GpuHostContextNotMadeCurrent = 500010,  // the same code, on the shared branch
  GpuSharedAttribsEntryMissing = 500011,
  GpuSharedContextNotCreated = 500012,
  GpuSharedContextNotMadeCurrent = 500013,
  CudaErrorBase = 600000,             // + the CUDA result
  SystemErrorBase = 700000,           // + GetLastError() of making a frame window's context current
  HostDcSystemErrorBase = 700010,     // + GetLastError() on the host's device context
  OpenClErrorBase = 700000,           // + the (negative) OpenCL status
  GlVersionBase = 800000,             // + trunc(100 x version) below 2.1
  SlotWithoutContext = 818101,
  SlotWithoutDcBase = 818102,         // + SlotWithoutDcStep x slot index
  MissingFramebufferObject = 900211,  // GL_EXT_framebuffer_object
  MissingTextureRg = 900212,          // GL_ARB_texture_rg
  MissingTextureFloat = 900213,       // GL_ARB_texture_float
  MissingHalfFloatPixel = 900214,     // GL_ARB_half_float_pixel
};

// The last code of the GL version band: version 2.09, the highest below 2.1.
constexpr RenderErrorCode GlVersionLast = GlVersionBase + 209;
// One code per slot, this far apart; the last is the last GPU slot's (slot.h, GpuSlotCount).
constexpr RenderErrorCode SlotWithoutDcStep = 10000;
constexpr RenderErrorCode SlotWithoutDcLast = SlotWithoutDcBase + SlotWithoutDcStep * 11;

// Added to a pass's error base by a failed PassBuild.
enum PassBuildError : RenderErrorCode {
  VertexShaderNotCompiled = 0,
  FragmentShaderNotCompiled = 1,
  ProgramNotLinked = 2,
  NoMemoryForFragmentText = 3,
  NoMemoryForVertexText = 4,
};

// Error bases of the framework's passes; an effect's passes keep theirs beside their code.
enum : RenderErrorCode {
  MotionBlurResolvePassBase = 400830,
  InputPrepassWithRatioBase = 400850,
  EmptinessQueryPassBase = 400910,
  ContentBoundsPassBase = 400920,
  CopyPassBase = 400960,
  InputPrepassBase = 400980,
};
// Every pass's base, the framework's and the effects', lies in this band with its codes.
constexpr RenderErrorCode PassCodesFirst = 400100, PassCodesLast = 400999;

// --- What the codes mean ----------------------------------------------------------------------

// What a band's last digits carry, and so what follows its words.
enum class RenderErrorDetail : uint8_t {
  None,          // one code
  GlError,       // the last digit is GlErrorDigit: GlErrorDigitMeanings
  PassBuild,     // the last digit is a PassBuildError: PassBuildErrorMeanings; the rest the base
  CudaResult,    // the code less the band's first
  OpenClStatus,  // the code less OpenClErrorBase, negative
  SystemError,   // the code less the band's first
  GlVersion,     // the code less the band's first: 100 x the version
  SlotIndex,     // SlotWithoutDcStep x the slot index past the band's first; no other code
};

// Codes from `first` to `last` (the same for one code) and what they mean.
struct RenderErrorBand {
  RenderErrorCode first, last;
  RenderErrorDetail detail;
  const char* meaning;
};

// One row per code of the enumeration above, or per band, in its order. A failure that no row
// names is said as one the render engine does not name.
inline constexpr RenderErrorBand RenderErrorMeanings[] = {
    {GpuJobWithoutDeviceSuite, GpuJobWithoutDeviceSuite, RenderErrorDetail::None,
     "the GPU render had no GPU device suite"},
    {FramebufferIncomplete, FramebufferIncomplete, RenderErrorDetail::None,
     "the frame's framebuffer is not complete"},
    {FrameTextureListFull, FrameTextureListFull, RenderErrorDetail::None,
     "the frame asked for more textures than the render engine lists"},
    {TextureNotMadeBase, TextureNotMadeBase + 9, RenderErrorDetail::GlError,
     "GL could not make a texture"},
    {RenderbufferNotMadeBase, RenderbufferNotMadeBase + 9, RenderErrorDetail::GlError,
     "GL could not make a renderbuffer"},
    {PixelBufferNotMadeBase, PixelBufferNotMadeBase + 9, RenderErrorDetail::GlError,
     "GL could not make a pixel buffer for the frame's transfer"},
    {PixelBufferNotMappedBase, PixelBufferNotMappedBase + 9, RenderErrorDetail::GlError,
     "GL could not map or unmap a pixel buffer of the frame's transfer"},
    {ReadbackFailedBase, ReadbackFailedBase + 9, RenderErrorDetail::GlError,
     "GL could not read the frame back"},
    {MeshBufferNotMadeBase, MeshBufferNotMadeBase + 9, RenderErrorDetail::GlError,
     "GL could not hold the effect's mesh"},
    {FrameAboveTextureSize, FrameAboveTextureSize, RenderErrorDetail::None,
     "the frame is wider or taller than the largest texture of the GL context"},
    {FrameAboveRenderbufferSize, FrameAboveRenderbufferSize, RenderErrorDetail::None,
     "the frame is wider or taller than the largest renderbuffer of the GL context"},
    {FrameAboveViewport, FrameAboveViewport, RenderErrorDetail::None,
     "the frame is wider or taller than the largest viewport of the GL context"},
    {FrameAboveBufferSize, FrameAboveBufferSize, RenderErrorDetail::None,
     "the frame holds more bytes than a GL buffer can"},
    {FrameAboveTextureMemory, FrameAboveTextureMemory, RenderErrorDetail::None,
     "the GL context can hold no texture of the frame's size and format"},
    {PassCodesFirst, PassCodesLast, RenderErrorDetail::PassBuild,
     "a shader pass could not be built"},
    {WindowNotCreated, WindowNotCreated, RenderErrorDetail::None,
     "the hidden window of the GL context could not be made"},
    {WindowDcNotTaken, WindowDcNotTaken, RenderErrorDetail::None,
     "the hidden window gave no device context"},
    {PixelFormatNotChosen, PixelFormatNotChosen, RenderErrorDetail::None,
     "no pixel format for the GL context"},
    {PixelFormatNotSet, PixelFormatNotSet, RenderErrorDetail::None,
     "the pixel format of the GL context could not be set"},
    {ContextNotCreated, ContextNotCreated, RenderErrorDetail::None,
     "the GL context could not be made"},
    {ContextNotMadeCurrent, ContextNotMadeCurrent, RenderErrorDetail::None,
     "the new GL context could not be made current"},
    {GpuOwnContextNotCreated, GpuOwnContextNotCreated, RenderErrorDetail::None,
     "the GPU path's GL 2.1 context could not be made"},
    {GpuOwnContextNotMadeCurrent, GpuOwnContextNotMadeCurrent, RenderErrorDetail::None,
     "the GPU path's GL 2.1 context could not be made current"},
    {GpuOwnAttribsEntryMissing, GpuOwnAttribsEntryMissing, RenderErrorDetail::None,
     "no GL context with attributes, or the host's GL context could not be made current"},
    {GpuSharedAttribsEntryMissing, GpuSharedAttribsEntryMissing, RenderErrorDetail::None,
     "no GL context with attributes to share the host's"},
    {GpuSharedContextNotCreated, GpuSharedContextNotCreated, RenderErrorDetail::None,
     "no GL context that shares the host's could be made"},
    {GpuSharedContextNotMadeCurrent, GpuSharedContextNotMadeCurrent, RenderErrorDetail::None,
     "the GL context that shares the host's could not be made current"},
    {CudaErrorBase, CudaErrorBase + 9999, RenderErrorDetail::CudaResult,
     "a CUDA driver call failed"},
    {OpenClErrorBase - 9999, OpenClErrorBase - 1, RenderErrorDetail::OpenClStatus,
     "an OpenCL call failed"},
    {SystemErrorBase, HostDcSystemErrorBase - 1, RenderErrorDetail::SystemError,
     "the GL context could not be made current on its window"},
    {HostDcSystemErrorBase, SystemErrorBase + 99999, RenderErrorDetail::SystemError,
     "the GL context could not be made current on the host's device context"},
    {GlVersionBase, GlVersionLast, RenderErrorDetail::GlVersion,
     "the GL context is older than 2.1"},
    {SlotWithoutContext, SlotWithoutContext, RenderErrorDetail::None,
     "the render slot has no GL context"},
    {SlotWithoutDcBase, SlotWithoutDcLast, RenderErrorDetail::SlotIndex,
     "the render slot has no device context"},
    {MissingFramebufferObject, MissingFramebufferObject, RenderErrorDetail::None,
     "GL lacks GL_EXT_framebuffer_object"},
    {MissingTextureRg, MissingTextureRg, RenderErrorDetail::None,
     "GL lacks GL_ARB_texture_rg"},
    {MissingTextureFloat, MissingTextureFloat, RenderErrorDetail::None,
     "GL lacks GL_ARB_texture_float"},
    {MissingHalfFloatPixel, MissingHalfFloatPixel, RenderErrorDetail::None,
     "GL lacks GL_ARB_half_float_pixel"},
};

// What each GlErrorDigit names: the GL error that far from GL_INVALID_ENUM, 9 any other.
inline constexpr const char* GlErrorDigitMeanings[10] = {
    "invalid enum",                   // GL_INVALID_ENUM
    "invalid value",                  // GL_INVALID_VALUE
    "invalid operation",              // GL_INVALID_OPERATION
    "stack overflow",                 // GL_STACK_OVERFLOW
    "stack underflow",                // GL_STACK_UNDERFLOW
    "out of memory",                  // GL_OUT_OF_MEMORY
    "invalid framebuffer operation",  // GL_INVALID_FRAMEBUFFER_OPERATION_EXT
    "an error GL did not name",
    "an error GL did not name",
    "an error GL did not name",
};

// What each PassBuildError means, in its order.
inline constexpr const char* PassBuildErrorMeanings[] = {
    "its vertex shader did not compile",
    "its fragment shader did not compile",
    "its program did not link",
    "no memory for its fragment shader text",
    "no memory for its vertex shader text",
};
