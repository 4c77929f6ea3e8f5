/*
 * Helpers for GPU tests of the pass-through plug-in: a full host reset, deterministic pictures,
 * device frames written from and read back into packed byte vectors, and the expected error
 * picture in the same packed layout. PassThroughGpuTest loads the effect and sends global and
 * params setup in SetUp; Attach replaces the transition's filter instance with one on a new node,
 * and Render hands it frames A and B. TearDown disposes the instance before sending global setdown
 * and resetting the host again.
 */
#include "tests/gpu/gpu_fixture.h"

#include "framework/render/error_frame.h"

namespace gpu_testing {

void ResetGpuHost() {
  host::ResetHost();
  CompatReset();
  CompatGlReset();
  host::ResetTimeline();
  host::ClearGpuTransitionNodes();
  host::ResetGpuDevices();
  FakeCudaReset();
}

// Each of width x height x 4 channels gets ((seed + i x 7919) mod 2001) / 1000 - 0.3, which lies
// in -0.3..1.7; with seed 0, channel 1 gets 1916 / 1000 - 0.3 = 1.616. 16 bytes per pixel store it
// as a float, and any other size stores it as a half.
std::vector<uint8_t> Pattern(PrPixelFormat format, int32_t width, int32_t height, uint32_t seed) {
  const int32_t bpp = host::GpuFrameBytesPerPixel(format);
  std::vector<uint8_t> picture(size_t(width) * height * bpp);
  const size_t channels = size_t(width) * height * 4;
  for (size_t i = 0; i < channels; ++i) {
    const float value = float((seed + i * 7919u) % 2001u) / 1000.0f - 0.3f;
    if (bpp == 16) {
      std::memcpy(&picture[i * 4], &value, 4);
    } else {
      const uint16_t half = host::FloatToHalf(value);
      std::memcpy(&picture[i * 2], &half, 2);
    }
  }
  return picture;
}

// Writes the picture with packed rows of width x bytes-per-pixel, whatever pitch the frame has; a
// null frame is reported through EXPECT and returned as is.
PPixHand FrameWith(uint32_t device, PrPixelFormat format, int32_t width, int32_t height,
                   const std::vector<uint8_t>& picture, int32_t rowBytes) {
  PPixHand frame = host::NewGpuFrame(device, format, width, height, rowBytes);
  EXPECT_NE(frame, nullptr);
  if (frame) {
    EXPECT_TRUE(host::WriteGpuFrame(frame, picture.data(),
                                    width * host::GpuFrameBytesPerPixel(format)));
  }
  return frame;
}

// An unknown frame gives an empty vector; rows are read packed, dropping any pitch padding, so
// results compare directly with Pattern and ErrorPicture.
std::vector<uint8_t> PictureOf(PPixHand frame) {
  const host::GpuFrameInfo* info = host::FindGpuFrame(frame);
  if (!info) return {};
  const int32_t rowLength = info->width * host::GpuFrameBytesPerPixel(info->format);
  std::vector<uint8_t> picture(size_t(rowLength) * info->height);
  EXPECT_TRUE(host::ReadGpuFrame(frame, picture.data(), rowLength));
  return picture;
}

// Painted into a packed buffer with the same layout that PictureOf returns.
std::vector<uint8_t> ErrorPicture(PrPixelFormat format, int32_t width, int32_t height,
                                  int32_t code) {
  const int32_t bpp = host::GpuFrameBytesPerPixel(format);
  std::vector<uint8_t> picture(size_t(width) * height * bpp);
  PaintErrorFrameGpu(picture.data(), width * bpp, bpp, width, height, code);
  return picture;
}

void PassThroughGpuTest::SetUp() {
  ResetGpuHost();
  effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Passthrough");
  ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
  ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
}

// The filter instance goes before global setdown, and the host is reset again so the next test
// starts from nothing.
void PassThroughGpuTest::TearDown() {
  host::DisposeGpuInstance(&transition);
  Setdown();
  ResetGpuHost();
}

int32_t PassThroughGpuTest::AddDevice(const host::GpuDeviceOptions& options) {
  return host::AddGpuDevice(options);
}

// Any earlier instance is disposed first, and the new node gets Duration 1000 and the given input
// flags.
prSuiteError PassThroughGpuTest::Attach(uint32_t device, int32_t inputA, int32_t inputB) {
  host::DisposeGpuInstance(&transition);
  const int32_t node = host::AddGpuTransitionNode(Instance(), Duration, inputA, inputB);
  return host::CreateGpuInstance(&transition, Instance(), node, device);
}

prSuiteError PassThroughGpuTest::Render(PPixHand a, PPixHand b, PrTime clipTime, PPixHand* out) {
  const PPixHand frames[2] = {a, b};
  return host::RenderGpuFrame(transition, clipTime, frames, 2, out);
}

}  // namespace gpu_testing
