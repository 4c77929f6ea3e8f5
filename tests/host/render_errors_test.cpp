// The host reads a failed frame back as the error frame the plug-ins paint, and says what its
// code means: in 8-bit and float frames of the effect-API path (an 8-bit frame of 160 x 120
// capped at 90 % as the plug-ins cap it), in the float worlds of the GPU path (bottom-up, blue
// with a cyan band), at sizes odd and even; a frame too narrow for its digits is still a failed
// frame; a picture, even one an error frame with one pixel changed, is not.
#include <gtest/gtest.h>

#include <string>

#include "framework/render/error_frame.h"
#include "host/lib/render_errors.h"

namespace {

enum class Painter { Bgra8, Bgra32f, Gpu };

struct ReadCase {
  Painter painter;
  int32_t width, height;
  RenderErrorCode code;
};

// A world of the case's size and format holding the error frame of `code`, painted by the
// plug-ins' own painters.
void PaintErrorWorld(const ReadCase& c, host::World* world) {
  host::MakeWorld(world, c.width, c.height,
                  c.painter == Painter::Bgra8 ? PrPixelFormat_BGRA_4444_8u
                                              : PrPixelFormat_BGRA_4444_32f);
  MyThreadInData job{};
  job.width = c.width, job.height = c.height, job.rowBytesOut = world->def.rowbytes;
  job.dataOut = world->def.data;
  switch (c.painter) {
    case Painter::Bgra8: PaintErrorFrameBgra8(job, c.code); break;
    case Painter::Bgra32f: PaintErrorFrameBgra32f(job, c.code); break;
    case Painter::Gpu:
      PaintErrorFrameGpu(world->def.data, world->def.rowbytes, 16, c.width, c.height, c.code);
      break;
  }
  // The plug-ins cap an 8-bit frame of exactly 160 x 120, error frames included, at 90 %.
  if (c.painter == Painter::Bgra8 && c.width == 160 && c.height == 120)
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t i = 0; i < c.width * 4; ++i)
        if (i % 4 != 0 && world->Row(y)[i] > 229) world->Row(y)[i] = 229;
}

TEST(RenderErrors, ErrorFramesReadBackWithTheirCode) {
  const ReadCase cases[] = {
      {Painter::Bgra8, 128, 72, TextureNotMadeBase + 5},
      {Painter::Bgra8, 160, 120, 600999},
      {Painter::Bgra8, 131, 61, GpuJobWithoutDeviceSuite},
      {Painter::Bgra32f, 128, 72, OpenClErrorBase - 30},
      {Painter::Bgra32f, 400, 9, MissingHalfFloatPixel},
      {Painter::Gpu, 128, 72, FrameAboveTextureMemory},
      {Painter::Gpu, 301, 200, 818102 + 20000},
  };
  for (const ReadCase& c : cases) {
    host::World world;
    PaintErrorWorld(c, &world);
    RenderErrorCode read = -1;
    const std::string what = std::to_string(c.code) + " at " + std::to_string(c.width) + "x" +
                             std::to_string(c.height);
    EXPECT_EQ(host::ReadErrorFrame(world, c.painter == Painter::Gpu, &read),
              host::FrameReading::ErrorFrame)
        << what;
    EXPECT_EQ(read, c.code) << what;
    // Each path's error frame is its own: the other path's reading sees a picture.
    EXPECT_EQ(host::ReadErrorFrame(world, c.painter != Painter::Gpu, &read),
              host::FrameReading::Picture)
        << what;
  }
}

TEST(RenderErrors, AFrameTooNarrowForItsDigitsIsStillAFailedFrame) {
  host::World world;
  PaintErrorWorld({Painter::Bgra8, 64, 36, ReadbackFailedBase + 5}, &world);
  RenderErrorCode read = 0;
  EXPECT_EQ(host::ReadErrorFrame(world, false, &read), host::FrameReading::IllegibleCode);
}

TEST(RenderErrors, PicturesAreNotErrorFrames) {
  RenderErrorCode read = 0;
  for (const PrPixelFormat format : {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}) {
    host::World sample;
    host::MakeWorld(&sample, 128, 72, format);
    host::FillSampleFrame(&sample, 0);
    EXPECT_EQ(host::ReadErrorFrame(sample, false, &read), host::FrameReading::Picture);
  }
  // An error frame with one pixel of its band changed: the digits read, the rest does not match.
  host::World almost;
  PaintErrorWorld({Painter::Bgra8, 128, 72, 400280}, &almost);
  almost.Row(36 + 7)[0] = 1;
  EXPECT_EQ(host::ReadErrorFrame(almost, false, &read), host::FrameReading::Picture);
}

TEST(RenderErrors, MeaningsNameTheStepAndItsNumber) {
  const struct {
    RenderErrorCode code;
    const char* says;
  } cases[] = {
      {TextureNotMadeBase + 5, "GL could not make a texture: out of memory"},
      {ReadbackFailedBase + 1, "read the frame back: invalid value"},
      {FrameAboveViewport, "largest viewport"},
      {400281, "(pass 400280): its fragment shader did not compile"},
      {600700, "a CUDA driver call failed (CUDA result 700)"},
      {OpenClErrorBase - 30, "an OpenCL call failed (OpenCL status -30)"},
      {SystemErrorBase + 5, "current on its window (system error 5)"},
      {GlVersionBase + 140, "older than 2.1 (version 1.40)"},
      {SlotWithoutDcBase + 30000, "no device context"},
      {MissingTextureRg, "GL_ARB_texture_rg"},
      {123, "does not name"},
  };
  for (const auto& c : cases)
    EXPECT_NE(host::RenderErrorMeaning(c.code).find(c.says), std::string::npos)
        << c.code << ": " << host::RenderErrorMeaning(c.code);
}

}  // namespace
