// RenderErrorCode: what a render worker paints into its output when a step fails. 0 is success.
// A pass returns its base plus one of PassBuildError; the other bands carry the failing system's
// own number.
#pragma once

#include <cstdint>

using RenderErrorCode = int32_t;

enum : RenderErrorCode {
  RenderOk = 0,
  GpuJobWithoutDeviceSuite = 1,
  FramebufferIncomplete = 400000,
  FrameTextureListFull = 400001,  // a frame asked for more textures than its list holds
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
  SlotWithoutDcBase = 818102,         // + 10000 x slot index
  MissingFramebufferObject = 900211,  // GL_EXT_framebuffer_object
  MissingTextureRg = 900212,          // GL_ARB_texture_rg
  MissingTextureFloat = 900213,       // GL_ARB_texture_float
  MissingHalfFloatPixel = 900214,     // GL_ARB_half_float_pixel
};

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
