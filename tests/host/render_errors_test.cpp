// The host reads a failed frame back as the error frame the plug-ins paint, and says what its
// code means: in 8-bit and float frames of the effect-API path (an 8-bit frame of the small-frame
// cap's size capped as the plug-ins cap it), in the float worlds of the GPU path (bottom-up, blue
// with a cyan band), at sizes odd and even; a frame too narrow for its digits is still a failed
// frame, and one too small for any of its text cannot be told from a picture; a picture, even one
// an error frame with one pixel changed, is not a failed frame. Every code of
// error_codes.h's list is said with its own meaning.
#include <gtest/gtest.h>

#include <string>

#include "framework/render/error_frame.h"
#include "framework/render/small_frame_cap.h"
#include "framework/render/worker_ae.h"
#include "host/lib/error_names.h"
#include "host/lib/render_errors.h"
#include "sdk/premiere_types.h"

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
  job.dataOut = world->def.data, job.pixelFormat = world->format;
  switch (c.painter) {
    case Painter::Bgra8: PaintErrorFrameBgra8(job, c.code); break;
    case Painter::Bgra32f: PaintErrorFrameBgra32f(job, c.code); break;
    case Painter::Gpu:
      PaintErrorFrameGpu(world->def.data, world->def.rowbytes, 16, c.width, c.height, c.code);
      return;
  }
  // As the effect-API worker finishes every frame.
  CapSmallFrame(job);
}

TEST(RenderErrors, ErrorFramesReadBackWithTheirCode) {
  const ReadCase cases[] = {
      {Painter::Bgra8, 128, 72, TextureNotMadeBase + 5},
      {Painter::Bgra8, SmallFrameWidth, SmallFrameHeight, 600999},
      {Painter::Bgra8, 131, 61, GpuJobWithoutDeviceSuite},
      {Painter::Bgra32f, 128, 72, OpenClErrorBase - 30},
      {Painter::Bgra32f, 400, 9, MissingHalfFloatPixel},
      {Painter::Gpu, 128, 72, FrameAboveTextureMemory},
      {Painter::Gpu, 301, 200, SlotWithoutDcBase + 2 * SlotWithoutDcStep},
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

// Too small to show any of its text, the error frame is red and yellow only, as a picture may be:
// at 1 x 1 each path's is one pixel of its band, and a yellow picture of 4 x 4 is what the error
// frame is at that size. Neither is read as a failed frame or as a picture.
TEST(RenderErrors, AFrameTooSmallForAnyTextCannotBeToldFromAPicture) {
  for (const Painter painter : {Painter::Bgra8, Painter::Bgra32f, Painter::Gpu}) {
    host::World world;
    PaintErrorWorld({painter, 1, 1, FrameAboveTextureMemory}, &world);
    RenderErrorCode read = 0;
    EXPECT_EQ(host::ReadErrorFrame(world, painter == Painter::Gpu, &read),
              host::FrameReading::ErrorColoursOnly)
        << int(painter);
  }
  host::World yellow;
  host::MakeWorld(&yellow, 4, 4, PrPixelFormat_BGRA_4444_8u);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      uint8_t* p = yellow.Row(y) + 4 * x;
      p[0] = 0, p[1] = p[2] = p[3] = 255;
    }
  RenderErrorCode read = 0;
  EXPECT_EQ(host::ReadErrorFrame(yellow, false, &read), host::FrameReading::ErrorColoursOnly);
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

// Each row of error_codes.h's list, at its first and at its last code, is said with its own
// words: a row without words fails, and so does one whose codes an earlier row holds (a band that
// reaches into the next, or two codes of one value).
TEST(RenderErrors, EveryListedCodeIsSaidWithItsOwnMeaning) {
  for (const RenderErrorBand& row : RenderErrorMeanings) {
    ASSERT_NE(row.meaning, nullptr) << row.first;
    EXPECT_STRNE(row.meaning, "") << row.first;
    for (const RenderErrorCode code : {row.first, row.last}) {
      const std::string said = host::RenderErrorMeaning(code);
      EXPECT_EQ(said.rfind(row.meaning, 0), 0u) << code << " is said as: " << said;
    }
  }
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
      {400284, "(pass 400280): no memory for its vertex shader text"},
      {600700, "a CUDA driver call failed (CUDA result 700)"},
      {OpenClErrorBase - 30, "an OpenCL call failed (OpenCL status -30, CL_INVALID_VALUE)"},
      {OpenClErrorBase - 6, "(OpenCL status -6, CL_OUT_OF_HOST_MEMORY)"},
      {OpenClErrorBase - 9999, "(OpenCL status -9999)"},
      {SystemErrorBase + 5, "current on its window (system error 5)"},
      {GlVersionBase + 140, "older than 2.1 (version 1.40)"},
      {SlotWithoutDcBase + 3 * SlotWithoutDcStep, "no device context"},
      {SlotWithoutDcLast, "no device context"},
      {SlotWithoutDcBase + 5, "does not name"},
      {SlotWithoutDcLast + SlotWithoutDcStep, "does not name"},
      {MissingTextureRg, "GL_ARB_texture_rg"},
      {123, "does not name"},
  };
  for (const auto& c : cases)
    EXPECT_NE(host::RenderErrorMeaning(c.code).find(c.says), std::string::npos)
        << c.code << ": " << host::RenderErrorMeaning(c.code);
}

// A render call's failure, of either API the host speaks, by its name and meaning.
TEST(RenderErrors, ApiResultsAreNamed) {
  EXPECT_EQ(host::ApiResultText(PF_Err_OUT_OF_MEMORY), "PF_Err_OUT_OF_MEMORY (4), out of memory");
  EXPECT_EQ(host::ApiResultText(suiteError_Fail),
            "suiteError_Fail (-2147483648), the GPU filter API's generic failure");
  EXPECT_EQ(host::ApiResultText(12345), "error 12345, which neither API names");
}

}  // namespace
