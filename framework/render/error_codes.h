// RenderErrorCode: what a render worker paints into its output when a step fails. 0 is success.
// A pass returns its base plus one of PassBuildError; the other bands carry the failing system's
// own number. Every code is one row of KELDA_RENDER_ERRORS, which makes both its name and what it
// means in words (RenderErrorMeanings): the bundled host says that beside a failed frame's code.
#pragma once

#include <cstdint>

#include "framework/render/slot_count.h"

using RenderErrorCode = int32_t;

// Every code, or band of codes, with what it means, one row each:
//   CODE(name, value, meaning)                       the one code `value`
//   BAND(name, value, first, last, detail, meaning)  the codes first to last, whose last digits
//                                                    carry the detail (RenderErrorDetail);
//                                                    `name` = `value` is the band's base
// A band's first and last may name the list's codes and the constants that follow it. A code that
// no row holds is said as a failure the render engine does not name.
#define KELDA_RENDER_ERRORS(CODE, BAND) \
  CODE(GpuJobWithoutDeviceSuite, 1, "the GPU render had no GPU device suite") \
  CODE(FramebufferIncomplete, 400000, "the frame's framebuffer is not complete") \
  CODE(FrameTextureListFull, 400001, \
       "the frame asked for more textures than the render engine lists") \
  /* Allocations and transfers that GL refused, each asked once after its step: the base plus \
     GlErrorDigit of the error GL reported (5: GL_OUT_OF_MEMORY). */ \
  BAND(TextureNotMadeBase, 400010, TextureNotMadeBase, TextureNotMadeBase + 9, GlError, \
       "GL could not make a texture") /* its storage, or the mipmaps it was given */ \
  BAND(RenderbufferNotMadeBase, 400020, RenderbufferNotMadeBase, RenderbufferNotMadeBase + 9, \
       GlError, "GL could not make a renderbuffer") \
  BAND(PixelBufferNotMadeBase, 400030, PixelBufferNotMadeBase, PixelBufferNotMadeBase + 9, \
       GlError, "GL could not make a pixel buffer for the frame's transfer") \
  BAND(PixelBufferNotMappedBase, 400040, PixelBufferNotMappedBase, PixelBufferNotMappedBase + 9, \
       GlError, "GL could not map or unmap a pixel buffer of the frame's transfer") \
  BAND(ReadbackFailedBase, 400050, ReadbackFailedBase, ReadbackFailedBase + 9, GlError, \
       "GL could not read the frame back") \
  BAND(MeshBufferNotMadeBase, 400060, MeshBufferNotMadeBase, MeshBufferNotMadeBase + 9, \
       GlError, "GL could not hold the effect's mesh") \
  /* A frame larger than the slot's context can hold, refused before its first texture. */ \
  CODE(FrameAboveTextureSize, 400071, /* GL_MAX_TEXTURE_SIZE */ \
       "the frame is wider or taller than the largest texture of the GL context") \
  CODE(FrameAboveRenderbufferSize, 400072, /* GL_MAX_RENDERBUFFER_SIZE */ \
       "the frame is wider or taller than the largest renderbuffer of the GL context") \
  CODE(FrameAboveViewport, 400073, /* GL_MAX_VIEWPORT_DIMS */ \
       "the frame is wider or taller than the largest viewport of the GL context") \
  CODE(FrameAboveBufferSize, 400074, /* the GPU path */ \
       "the frame holds more bytes than a GL buffer can") \
  CODE(FrameAboveTextureMemory, 400075, \
       "the GL context can hold no texture of the frame's size and format") \
  /* Every pass's base, the framework's and the effects', lies in this band with its codes. */ \
  BAND(PassCodesFirst, 400100, PassCodesFirst, PassCodesLast, PassBuild, \
       "a shader pass could not be built") \
  /* Context creation (first use of a slot, and each later frame's window). */ \
  CODE(WindowNotCreated, 500002, "the hidden window of the GL context could not be made") \
  CODE(WindowDcNotTaken, 500003, "the hidden window gave no device context") \
  CODE(PixelFormatNotChosen, 500004, "no pixel format for the GL context") \
  CODE(PixelFormatNotSet, 500005, "the pixel format of the GL context could not be set") \
  CODE(ContextNotCreated, 500006, "the GL context could not be made") \
  CODE(ContextNotMadeCurrent, 500007, "the new GL context could not be made current") \
  CODE(GpuOwnContextNotCreated, 500008, "the GPU path's GL 2.1 context could not be made") \
  CODE(GpuOwnContextNotMadeCurrent, 500009, \
       "the GPU path's GL 2.1 context could not be made current") \
  CODE(GpuOwnAttribsEntryMissing, 500010, \
       "no GL context with attributes, or the host's GL context could not be made current") \
  CODE(GpuSharedAttribsEntryMissing, 500011, \
       "no GL context with attributes to share the host's") \
  CODE(GpuSharedContextNotCreated, 500012, "no GL context that shares the host's could be made") \
  CODE(GpuSharedContextNotMadeCurrent, 500013, \
       "the GL context that shares the host's could not be made current") \
  BAND(CudaErrorBase, 600000, CudaErrorBase, CudaErrorBase + 9999, CudaResult, \
       "a CUDA driver call failed") \
  BAND(OpenClErrorBase, 700000, OpenClErrorBase - 9999, OpenClErrorBase - 1, OpenClStatus, \
       "an OpenCL call failed") \
  /* + GetLastError() of making a frame window's context current */ \
  BAND(SystemErrorBase, 700000, SystemErrorBase, HostDcSystemErrorBase - 1, SystemError, \
       "the GL context could not be made current on its window") \
  /* + GetLastError() on the host's device context */ \
  BAND(HostDcSystemErrorBase, 700010, HostDcSystemErrorBase, SystemErrorBase + 99999, \
       SystemError, "the GL context could not be made current on the host's device context") \
  /* + trunc(100 x version), below 2.1 */ \
  BAND(GlVersionBase, 800000, GlVersionBase, GlVersionLast, GlVersion, \
       "the GL context is older than 2.1") \
  CODE(SlotWithoutContext, 818101, "the render slot has no GL context") \
  BAND(SlotWithoutDcBase, 818102, SlotWithoutDcBase, SlotWithoutDcLast, SlotIndex, \
       "the render slot has no device context") \
  CODE(MissingFramebufferObject, 900211, "GL lacks GL_EXT_framebuffer_object") \
  CODE(MissingTextureRg, 900212, "GL lacks GL_ARB_texture_rg") \
  CODE(MissingTextureFloat, 900213, "GL lacks GL_ARB_texture_float") \
  CODE(MissingHalfFloatPixel, 900214, "GL lacks GL_ARB_half_float_pixel")

enum : RenderErrorCode {
  RenderOk = 0,
#define KELDA_RENDER_ERROR_NAME(name, value, ...) name = value,
  KELDA_RENDER_ERRORS(KELDA_RENDER_ERROR_NAME, KELDA_RENDER_ERROR_NAME)
#undef KELDA_RENDER_ERROR_NAME
};

// GpuOwnAttribsEntryMissing's code, on the branch that shares the host's context (its row says
// both).
constexpr RenderErrorCode GpuHostContextNotMadeCurrent = GpuOwnAttribsEntryMissing;
constexpr RenderErrorCode PassCodesLast = 400999;
// The last code of the GL version band: version 2.09, the highest below 2.1.
constexpr RenderErrorCode GlVersionLast = GlVersionBase + 209;
// A slot without a device context paints SlotWithoutDcBase + SlotWithoutDcStep x its index: the
// last code is the last GPU slot's.
constexpr RenderErrorCode SlotWithoutDcStep = 10000;
constexpr RenderErrorCode SlotWithoutDcLast =
    SlotWithoutDcBase + SlotWithoutDcStep * (GpuSlotCount - 1);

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

// The rows of KELDA_RENDER_ERRORS, in its order: a code is said with the first row that holds it.
inline constexpr RenderErrorBand RenderErrorMeanings[] = {
#define KELDA_RENDER_ERROR_CODE_ROW(name, value, meaning) \
  {name, name, RenderErrorDetail::None, meaning},
#define KELDA_RENDER_ERROR_BAND_ROW(name, value, first, last, detail, meaning) \
  {first, last, RenderErrorDetail::detail, meaning},
    KELDA_RENDER_ERRORS(KELDA_RENDER_ERROR_CODE_ROW, KELDA_RENDER_ERROR_BAND_ROW)
#undef KELDA_RENDER_ERROR_CODE_ROW
#undef KELDA_RENDER_ERROR_BAND_ROW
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
