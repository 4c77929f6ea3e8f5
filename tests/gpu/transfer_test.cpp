// Frames through the pass-through plug-in's GPU path on the test CUDA device and on PoCL: each
// transfer way returns the frame unchanged, and the fallbacks of the interoperation.
#include "tests/gpu/gpu_fixture.h"

namespace gpu_testing {
namespace {

enum class Way { CudaInterop, CudaHostCopy, OpenClHostCopy };

struct RoundTripCase {
  const char* name;
  Way way;
  PrPixelFormat format;
  int32_t width, height;
  int32_t rowPadding;  // bytes after each row of every frame on the device
};

// 1920-wide half-float frames with 15872 row bytes: pitch 1984 pixels, 15360 bytes packed.
constexpr RoundTripCase RoundTripCases[] = {
    {"CudaInterop32f", Way::CudaInterop, PrPixelFormat_GPU_BGRA_4444_32f, 24, 10, 0},
    {"CudaInterop16f", Way::CudaInterop, PrPixelFormat_GPU_BGRA_4444_16f, 24, 10, 0},
    {"CudaInteropPitch", Way::CudaInterop, PrPixelFormat_GPU_BGRA_4444_16f, 1920, 3, 512},
    {"CudaHostCopy32f", Way::CudaHostCopy, PrPixelFormat_GPU_BGRA_4444_32f, 24, 10, 0},
    {"CudaHostCopy16f", Way::CudaHostCopy, PrPixelFormat_GPU_BGRA_4444_16f, 24, 10, 0},
    {"CudaHostCopyPitch", Way::CudaHostCopy, PrPixelFormat_GPU_BGRA_4444_16f, 1920, 3, 512},
    {"OpenClHostCopy32f", Way::OpenClHostCopy, PrPixelFormat_GPU_BGRA_4444_32f, 24, 10, 0},
    {"OpenClHostCopy16f", Way::OpenClHostCopy, PrPixelFormat_GPU_BGRA_4444_16f, 24, 10, 0},
    {"OpenClHostCopyPitch", Way::OpenClHostCopy, PrPixelFormat_GPU_BGRA_4444_16f, 1920, 3, 512},
};

class RoundTripTest : public PassThroughGpuTest,
                      public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, BothClipsReturnUnchanged) {
  const RoundTripCase& c = GetParam();
  host::GpuDeviceOptions options;
  options.framework =
      c.way == Way::OpenClHostCopy ? PrGPUDeviceFramework_OpenCL : PrGPUDeviceFramework_CUDA;
  // PoCL shares nothing with GL: its slot tries, fails and falls back to host copies.
  options.hostGlContext = c.way != Way::CudaHostCopy;
  options.rowPadding = c.rowPadding;
  const int32_t device = AddDevice(options);
  ASSERT_GE(device, 0);
  ASSERT_EQ(Attach(device), suiteError_NoError);

  const auto pictureA = Pattern(c.format, c.width, c.height, 1);
  const auto pictureB = Pattern(c.format, c.width, c.height, 2);
  PPixHand a = FrameWith(device, c.format, c.width, c.height, pictureA);
  PPixHand b = FrameWith(device, c.format, c.width, c.height, pictureB);
  ASSERT_EQ(host::FindGpuFrame(a)->rowBytes,
            c.width * host::GpuFrameBytesPerPixel(c.format) + c.rowPadding);

  for (int pass = 0; pass < 2; ++pass) {  // the second frame reuses the slot
    FakeCudaReset();
    PPixHand out = nullptr;
    ASSERT_EQ(Render(a, b, ShowA, &out), suiteError_NoError);
    EXPECT_EQ(PictureOf(out), pictureA) << "pass " << pass;
    host::DisposeGpuFrame(out);
    ASSERT_EQ(Render(a, b, ShowB, &out), suiteError_NoError);
    EXPECT_EQ(PictureOf(out), pictureB) << "pass " << pass;
    host::DisposeGpuFrame(out);

    const FakeCudaCounters copies = FakeCudaGetCounters();
    EXPECT_EQ(copies.registrations, 0u) << "every registration ends with its frame";
    EXPECT_EQ(copies.mappedResources, 0u);
    if (c.way == Way::CudaInterop) {
      // Per frame: both clips on the device into their buffers, the output out of one.
      EXPECT_EQ(copies.deviceToDevice, 6u);
      EXPECT_EQ(copies.asyncCopies, 4u);
      EXPECT_EQ(copies.deviceToHost + copies.hostToDevice, 0u);
    } else if (c.way == Way::CudaHostCopy) {
      EXPECT_EQ(copies.deviceToHost, 4u);
      EXPECT_EQ(copies.hostToDevice, 2u);
      EXPECT_EQ(copies.deviceToDevice, 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, RoundTripTest, testing::ValuesIn(RoundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                           return std::string(info.param.name);
                         });

class FallbackTest : public PassThroughGpuTest {
 protected:
  void SetUpDevice(bool hostGlContext,
                   PrGPUDeviceFramework framework = PrGPUDeviceFramework_CUDA) {
    host::GpuDeviceOptions options;
    options.framework = framework;
    options.hostGlContext = hostGlContext;
    device = AddDevice(options);
    ASSERT_GE(device, 0);
    ASSERT_EQ(Attach(device), suiteError_NoError);
    a = FrameWith(device, Format, W, H, pictureA);
    b = FrameWith(device, Format, W, H, pictureB);
  }
  // The output of a frame at `clipTime`.
  std::vector<uint8_t> RenderPicture(PrTime clipTime) {
    PPixHand out = nullptr;
    EXPECT_EQ(Render(a, b, clipTime, &out), suiteError_NoError);
    std::vector<uint8_t> picture = PictureOf(out);
    host::DisposeGpuFrame(out);
    return picture;
  }
  // Renders clip A's half and checks the picture; returns the copies the frame made.
  FakeCudaCounters RenderAndCheckA() {
    const FakeCudaCounters before = FakeCudaGetCounters();
    PPixHand out = nullptr;
    EXPECT_EQ(Render(a, b, ShowA, &out), suiteError_NoError);
    EXPECT_EQ(PictureOf(out), pictureA);
    host::DisposeGpuFrame(out);
    FakeCudaCounters after = FakeCudaGetCounters();
    after.deviceToHost -= before.deviceToHost;
    after.hostToDevice -= before.hostToDevice;
    after.deviceToDevice -= before.deviceToDevice;
    return after;
  }

  static constexpr PrPixelFormat Format = PrPixelFormat_GPU_BGRA_4444_32f;
  const std::vector<uint8_t> pictureA = Pattern(Format, W, H, 3);
  const std::vector<uint8_t> pictureB = Pattern(Format, W, H, 4);
  int32_t device = -1;
  PPixHand a = nullptr, b = nullptr;
};

TEST_F(FallbackTest, FailedRegistrationRendersByHostCopyAndStaysThere) {
  SetUpDevice(true);
  FakeCudaFailCall("cuGraphicsGLRegisterBuffer", CUDA_ERROR_UNKNOWN, 0, 1);
  const FakeCudaCounters first = RenderAndCheckA();
  EXPECT_EQ(first.deviceToHost, 2u);
  EXPECT_EQ(first.hostToDevice, 1u);
  EXPECT_EQ(FakeCudaGetCounters().registrations, 0u);

  const unsigned registrations = FakeCudaCallCount("cuGraphicsGLRegisterBuffer");
  const FakeCudaCounters second = RenderAndCheckA();
  EXPECT_EQ(second.deviceToHost, 2u) << "the slot stays on host copies";
  EXPECT_EQ(FakeCudaCallCount("cuGraphicsGLRegisterBuffer"), registrations);
}

// PoCL shares no GL object: a slot on the host's GL context tries to share the first present
// input, fails and moves the present inputs by host copies. The frame shows them, and the slot
// stays on host copies: a later frame with no input to move reads its output back by host copy
// too, where sharing the output would fail and paint the error frame.
TEST_F(FallbackTest, FailedOpenClSharingRendersByHostCopyAndStaysThere) {
  struct Case {
    const char* what;
    int32_t inputA, inputB;  // the timeline's input nodes, -1: absent
  };
  const Case cases[] = {{"both inputs", 0, 0}, {"clip A only", 0, -1}, {"clip B only", -1, 0}};
  const std::vector<uint8_t> transparent(pictureA.size(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUpDevice(true, PrGPUDeviceFramework_OpenCL);  // a device of its own: a new slot
    ASSERT_EQ(Attach(device, c.inputA, c.inputB), suiteError_NoError);
    EXPECT_EQ(RenderPicture(ShowA), c.inputA == 0 ? pictureA : transparent);
    EXPECT_EQ(RenderPicture(ShowB), c.inputB == 0 ? pictureB : transparent);
    ASSERT_EQ(Attach(device, -1, -1), suiteError_NoError);
    EXPECT_EQ(RenderPicture(ShowA), transparent);
  }
}

TEST_F(FallbackTest, TwoCudaDevicesNeverUseInteroperation) {
  SetUpDevice(true);
  FakeCudaSetDeviceCount(2);
  const FakeCudaCounters copies = RenderAndCheckA();
  EXPECT_EQ(copies.deviceToDevice, 0u);
  EXPECT_EQ(FakeCudaCallCount("cuGraphicsGLRegisterBuffer"), 0u);
}

TEST_F(FallbackTest, OwnWindowSlotsUseHostCopies) {
  SetUpDevice(false);
  const FakeCudaCounters copies = RenderAndCheckA();
  EXPECT_EQ(copies.deviceToHost, 2u);
  EXPECT_EQ(FakeCudaCallCount("cuGraphicsGLRegisterBuffer"), 0u);
}

TEST_F(PassThroughGpuTest, InteroperationWithoutRegisteredInputFillsTheOutputWithZeros) {
  host::GpuDeviceOptions options;
  options.hostGlContext = true;
  const int32_t device = AddDevice(options);
  // The timeline lacks both inputs: neither frame is read, so nothing is registered.
  ASSERT_EQ(Attach(device, -1, -1), suiteError_NoError);
  const PrPixelFormat format = PrPixelFormat_GPU_BGRA_4444_32f;
  PPixHand a = FrameWith(device, format, W, H, Pattern(format, W, H, 5));
  PPixHand out = nullptr;
  ASSERT_EQ(Render(a, a, ShowA, &out), suiteError_NoError);
  EXPECT_EQ(FakeCudaGetCounters().fills, 1u);
  EXPECT_EQ(FakeCudaCallCount("cuGraphicsGLRegisterBuffer"), 0u);
  EXPECT_EQ(PictureOf(out), std::vector<uint8_t>(size_t(W) * H * 16, 0));
}

TEST_F(PassThroughGpuTest, MissingInputsShowTransparentBlack) {
  const int32_t device = AddDevice({PrGPUDeviceFramework_OpenCL, true, false, 0});
  ASSERT_GE(device, 0);
  ASSERT_EQ(Attach(device, 0, -1), suiteError_NoError);
  const PrPixelFormat format = PrPixelFormat_GPU_BGRA_4444_16f;
  PPixHand a = FrameWith(device, format, W, H, Pattern(format, W, H, 6));
  PPixHand out = nullptr;
  // Clip B's node is missing on the timeline: its frame is not read although the host gave one.
  ASSERT_EQ(Render(a, a, ShowB, &out), suiteError_NoError);
  EXPECT_EQ(PictureOf(out), std::vector<uint8_t>(size_t(W) * H * 8, 0));
}

TEST_F(PassThroughGpuTest, InputFilterPopupIsReadFromZero) {
  host::GpuDeviceOptions options;
  const int32_t device = AddDevice(options);
  ASSERT_EQ(Attach(device), suiteError_NoError);
  // "Linear Mipmaps", the second item: 2 on the effect-API path, 1 on the GPU path. llvmpipe's
  // linear filter at texel centres is off by a few units in the last place, which shows that the
  // filter was chosen; "Nearest" (the first item, 0) returns every texel exactly.
  Instance().params[5].u.pd.value = 2;
  const PrPixelFormat format = PrPixelFormat_GPU_BGRA_4444_32f;
  const auto picture = Pattern(format, W, H, 7);
  PPixHand a = FrameWith(device, format, W, H, picture);
  PPixHand out = nullptr;
  ASSERT_EQ(Render(a, a, ShowA, &out), suiteError_NoError);
  const auto linear = PictureOf(out);
  ASSERT_EQ(linear.size(), picture.size());
  EXPECT_NE(linear, picture);
  for (size_t i = 0; i < picture.size(); i += 4) {
    float expected, got;
    std::memcpy(&expected, &picture[i], 4);
    std::memcpy(&got, &linear[i], 4);
    ASSERT_NEAR(got, expected, 1e-3f) << "float " << i / 4;
  }
  host::DisposeGpuFrame(out);
  Instance().params[5].u.pd.value = 1;
  ASSERT_EQ(Render(a, a, ShowA, &out), suiteError_NoError);
  EXPECT_EQ(PictureOf(out), picture);
}

TEST_F(PassThroughGpuTest, ThirdFrameworkMovesNoFrames) {
  const int32_t device = AddDevice({PrGPUDeviceFramework_Metal, true, false, 0});
  ASSERT_EQ(Attach(device), suiteError_NoError);
  const PrPixelFormat format = PrPixelFormat_GPU_BGRA_4444_32f;
  PPixHand a = FrameWith(device, format, W, H, Pattern(format, W, H, 8));
  PPixHand out = nullptr;
  ASSERT_EQ(Render(a, a, ShowA, &out), suiteError_NoError);
  EXPECT_EQ(PictureOf(out), std::vector<uint8_t>(size_t(W) * H * 16, 0)) << "never written";
}

}  // namespace
}  // namespace gpu_testing

namespace gpu_testing {
namespace {

// The render command's GPU path: float worlds in, through 16-bit or 32-bit device frames, and
// back as float worlds.
TEST_F(PassThroughGpuTest, RenderCommandMovesWorldsThroughDeviceFrames) {
  for (const bool float32 : {false, true}) {
    for (const PrGPUDeviceFramework framework :
         {PrGPUDeviceFramework_CUDA, PrGPUDeviceFramework_OpenCL}) {
      host::GpuRenderSession session;
      std::string error;
      ASSERT_TRUE(host::OpenGpuRenderSession(Instance(), framework, float32, &session, &error))
          << error;
      host::World clipA, clipB, output;
      for (host::World* w : {&clipA, &clipB, &output})
        host::MakeWorld(w, 16, 8, PrPixelFormat_BGRA_4444_32f);
      host::FillSampleFrame(&clipA, 0);
      host::FillSampleFrame(&clipB, 1);
      for (const auto& shown : {std::make_pair(0.25, &clipA), std::make_pair(0.75, &clipB)}) {
        ASSERT_EQ(host::RenderGpuWorlds(session, &clipA, &clipB, &output, shown.first),
                  suiteError_NoError);
        for (int32_t y = 0; y < 8; ++y) {
          const auto* got = reinterpret_cast<const float*>(output.Row(y));
          const auto* want = reinterpret_cast<const float*>(shown.second->Row(y));
          for (int32_t i = 0; i < 16 * 4; ++i) {
            const float expected =
                float32 ? want[i] : host::HalfToFloat(host::FloatToHalf(want[i]));
            ASSERT_EQ(got[i], expected) << "row " << y << " float " << i;
          }
        }
      }
      host::CloseGpuRenderSession(&session);
    }
  }
  EXPECT_EQ(host::OutstandingGpuFrames(), 0);
}

}  // namespace
}  // namespace gpu_testing

namespace gpu_testing {
namespace {

TEST(HalfFloats, RoundToNearestEvenBothWays) {
  const struct {
    float value;
    uint16_t half;
    bool exact;  // the half is the value itself
  } cases[] = {
      {1.0f, 0x3C00, true},          {-2.0f, 0xC000, true},
      {0.1f, 0x2E66, false},         {65504.0f, 0x7BFF, true},
      {65520.0f, 0x7C00, false},     {5.9604645e-8f, 0x0001, true},  // 2^-24
      {6.1035156e-5f, 0x0400, true},                                 // 2^-14
      {1.00048828f, 0x3C00, false},  // 1 + 2^-11: the tie goes to the even 0x3C00
      {1.00146484f, 0x3C02, false},  // 1 + 3 x 2^-11: the tie goes to the even 0x3C02
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::FloatToHalf(c.value), c.half) << c.value;
    if (c.exact) {
      EXPECT_EQ(host::HalfToFloat(c.half), c.value) << c.value;
    }
  }
}

}  // namespace
}  // namespace gpu_testing
