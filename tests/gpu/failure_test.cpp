// Failures on the pass-through plug-in's GPU path: failing CUDA and OpenCL calls and bad frames
// end in an error frame or an untouched output, never in a crash, a registration left behind, a
// held render mutex or held device access. Slots of several devices, and their teardown.
#include "framework/render/error_codes.h"
#include "host/lib/render.h"
#include "tests/gpu/gpu_fixture.h"

namespace gpu_testing {
namespace {

constexpr PrPixelFormat F32 = PrPixelFormat_GPU_BGRA_4444_32f;

class GpuFailureTest : public PassThroughGpuTest {
 protected:
  void Use(bool hostGlContext, PrGPUDeviceFramework framework = PrGPUDeviceFramework_CUDA,
           int32_t inputA = 0, int32_t inputB = 0) {
    host::GpuDeviceOptions options;
    options.framework = framework;
    options.hostGlContext = hostGlContext;
    device = AddDevice(options);
    ASSERT_GE(device, 0);
    ASSERT_EQ(Attach(device, inputA, inputB), suiteError_NoError);
    a = FrameWith(device, F32, W, H, picture);
  }

  // Renders clip A's half; the output's picture.
  std::vector<uint8_t> RenderA() {
    PPixHand out = nullptr;
    EXPECT_EQ(Render(a, a, ShowA, &out), suiteError_NoError) << "failures are painted";
    std::vector<uint8_t> result = PictureOf(out);
    host::DisposeGpuFrame(out);
    return result;
  }

  // After a failed frame: nothing is left registered, mapped or held, and the next frame
  // renders the picture.
  void ExpectRecovered() {
    const FakeCudaCounters counters = FakeCudaGetCounters();
    EXPECT_EQ(counters.registrations, 0u);
    EXPECT_EQ(counters.mappedResources, 0u);
    EXPECT_EQ(host::ExclusiveAccessOf(device).held, 0);
    EXPECT_EQ(RenderA(), picture);
  }

  const std::vector<uint8_t> picture = Pattern(F32, W, H, 11);
  int32_t device = -1;
  PPixHand a = nullptr;
};

struct CudaFault {
  const char* call;
  CUresult result;
  unsigned skip;
  bool interop;
  int32_t painted;
};

constexpr CudaFault CudaFaults[] = {
    {"cuGraphicsResourceSetMapFlags", CUDA_ERROR_INVALID_HANDLE, 0, true, 600400},
    {"cuGraphicsMapResources", CUDA_ERROR_MAP_FAILED, 0, true, 600205},
    {"cuGraphicsResourceGetMappedPointer_v2", CUDA_ERROR_NOT_MAPPED, 0, true, 600211},
    {"cuMemcpy2DAsync_v2", CUDA_ERROR_ILLEGAL_ADDRESS, 0, true, 600700},
    {"cuGraphicsUnmapResources", CUDA_ERROR_UNKNOWN, 0, true, 600999},
    {"cuMemcpy2D_v2", CUDA_ERROR_ILLEGAL_ADDRESS, 0, true, 600700},  // the output's copy
    {"cuMemcpy2D_v2", CUDA_ERROR_INVALID_VALUE, 0, false, 600001},   // clip A's host copy
    {"cuMemcpy2D_v2", CUDA_ERROR_LAUNCH_FAILED, 2, false, 600719},   // the output's host copy
};

class CudaFaultTest : public GpuFailureTest, public testing::WithParamInterface<CudaFault> {};

TEST_P(CudaFaultTest, PaintsTheErrorFrameAndRecovers) {
  const CudaFault& f = GetParam();
  Use(f.interop);
  ASSERT_EQ(FakeCudaFailCall(f.call, f.result, f.skip, 1), 0);
  EXPECT_EQ(RenderA(), ErrorPicture(F32, W, H, f.painted));
  ExpectRecovered();
}

INSTANTIATE_TEST_SUITE_P(Calls, CudaFaultTest, testing::ValuesIn(CudaFaults));

TEST_F(GpuFailureTest, ErrorFrameIsBlueWithACyanBand) {
  Use(true);
  FakeCudaFailCall("cuMemcpy2DAsync_v2", CUDA_ERROR_ILLEGAL_ADDRESS, 0, 1);
  const std::vector<uint8_t> out = RenderA();
  auto pixel = [&](int32_t x, int32_t y) {
    std::vector<float> bgra(4);
    std::memcpy(bgra.data(), &out[(size_t(y) * W + x) * 16], 16);
    return bgra;
  };
  // The painter works bottom-up: its row p is buffer row H - 1 - p. Painter row H / 2 - 7 lies
  // in the band, below the text.
  EXPECT_EQ(pixel(0, 0), (std::vector<float>{1, 0, 0, 1})) << "blue";
  EXPECT_EQ(pixel(0, H - 1 - (H / 2 - 7)), (std::vector<float>{1, 1, 0, 1})) << "cyan band";
}

// A frame whose error frame cannot reach the device either holds no picture at all: the render
// fails and hands no frame back.
TEST_F(GpuFailureTest, FrameWithoutEvenItsErrorFrameFailsTheRender) {
  const struct {
    const char* what;
    void (*fault)();
  } cases[] = {
      // Without the device's context no copy reaches the device, the error frame's neither.
      {"no CUDA context",
       [] { FakeCudaFailCall("cuCtxSetCurrent", CUDA_ERROR_INVALID_CONTEXT, 0, 1); }},
      {"no device data", [] { host::FailCall("GetGPUPPixData", suiteError_Fail); }},
  };
  Use(true);
  for (const auto& c : cases) {
    c.fault();
    PPixHand out = reinterpret_cast<PPixHand>(1);
    EXPECT_EQ(Render(a, a, ShowA, &out), suiteError_Fail) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
    host::ClearFaults();
    ExpectRecovered();
  }
}

TEST_F(GpuFailureTest, ZeroPitchFailsTheCopy) {
  Use(false);
  host::FindGpuFrame(a)->rowBytes = 0;
  EXPECT_EQ(RenderA(), ErrorPicture(F32, W, H, 600000 + CUDA_ERROR_INVALID_VALUE));
}

TEST_F(GpuFailureTest, OpenClPitchBelowTheWidthFailsTheRead) {
  Use(false, PrGPUDeviceFramework_OpenCL);
  host::FindGpuFrame(a)->rowBytes = (W - 1) * 16;
  EXPECT_EQ(RenderA(), ErrorPicture(F32, W, H, 700000 - 30 /* CL_INVALID_VALUE */));
  host::FindGpuFrame(a)->rowBytes = W * 16;
  ExpectRecovered();
}

TEST_F(GpuFailureTest, FailedOpenClSharingOfTheOutputPaintsItsStatus) {
  // Both inputs missing: nothing is uploaded, so the slot still shares when the output is
  // shared, and PoCL refuses it.
  Use(true, PrGPUDeviceFramework_OpenCL, -1, -1);
  const std::vector<uint8_t> out = RenderA();
  int32_t painted = 0;
  for (int32_t status = -1; status >= -100 && !painted; --status)
    if (out == ErrorPicture(F32, W, H, 700000 + status)) painted = 700000 + status;
  EXPECT_NE(painted, 0) << "an OpenCL status just below 700000";
}

TEST_F(GpuFailureTest, ExclusiveAccessOnlyForCudaDevicesMeetingTheMinimum) {
  Use(false);
  RenderA();
  EXPECT_EQ(host::ExclusiveAccessOf(device).acquired, 1);
  EXPECT_EQ(host::ExclusiveAccessOf(device).held, 0);
  const int32_t slow = AddDevice({PrGPUDeviceFramework_CUDA, false, false, 0});
  ASSERT_EQ(Attach(slow), suiteError_NoError);
  PPixHand b = FrameWith(slow, F32, W, H, picture);
  PPixHand out = nullptr;
  ASSERT_EQ(Render(b, b, ShowA, &out), suiteError_NoError);
  EXPECT_EQ(host::ExclusiveAccessOf(slow).acquired, 0);
  EXPECT_EQ(PictureOf(out), picture);
}

TEST_F(GpuFailureTest, DevicesHaveIndependentSlotsBesideTheEffectApiSlotAndSetdownEndsAll) {
  const CompatWindowObjects before = CompatCountWindowObjects();
  Use(false);
  const int32_t second = AddDevice({PrGPUDeviceFramework_CUDA, true, false, 0});
  PPixHand b = FrameWith(second, F32, W, H, picture);
  EXPECT_EQ(RenderA(), picture);

  // First use fails on the second device only; its frame shows the code, the first renders on.
  host::GpuTransition other;
  const int32_t node = host::AddGpuTransitionNode(Instance(), Duration);
  ASSERT_EQ(host::CreateGpuInstance(&other, Instance(), node, second), suiteError_NoError);
  CompatFailCall("wglCreateContextAttribsARB", 8, 0, 1);
  const PPixHand frames[2] = {b, b};
  PPixHand out = nullptr;
  ASSERT_EQ(host::RenderGpuFrame(other, ShowA, frames, 2, &out), suiteError_NoError);
  EXPECT_EQ(PictureOf(out), ErrorPicture(F32, W, H, GpuOwnContextNotCreated));
  EXPECT_EQ(RenderA(), picture);
  ASSERT_EQ(host::RenderGpuFrame(other, ShowA, frames, 2, &out), suiteError_NoError);
  EXPECT_EQ(PictureOf(out), picture);
  host::DisposeGpuInstance(&other);

  // The effect-API slot lives beside the GPU slots.
  host::World clip, output;
  host::MakeWorld(&clip, W, H, PrPixelFormat_BGRA_4444_32f);
  host::FillSampleFrame(&clip, 0);
  host::MakeWorld(&output, W, H, PrPixelFormat_BGRA_4444_32f);
  host::AddTransitionSegment(Instance().instanceId);
  ASSERT_EQ(host::RenderEffectFrame(Instance(), &clip, &clip, &output, host::TimeAtProgress(0.5)),
            PF_Err_NONE);
  EXPECT_EQ(std::memcmp(output.Row(0), clip.Row(0), size_t(W) * 16), 0);
  EXPECT_EQ(CompatCountWindowObjects().glContexts, before.glContexts + 3);

  ASSERT_EQ(Setdown(), PF_Err_NONE);
  const CompatWindowObjects after = CompatCountWindowObjects();
  EXPECT_EQ(after.glContexts, before.glContexts);
  EXPECT_EQ(after.windows, before.windows);
  EXPECT_EQ(after.deviceContexts, before.deviceContexts);
}

}  // namespace
}  // namespace gpu_testing
