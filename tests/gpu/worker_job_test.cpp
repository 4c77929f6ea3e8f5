// The GPU worker on jobs made by hand, as no host would send them: a job without the GPU device
// suite, jobs the worker cannot render, frames larger than the context holds, and the teardown
// without a job.
#include <gtest/gtest.h>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "framework/compute/cuda_driver.h"
#include "framework/host/booooost.h"
#include "framework/render/worker_gpu.h"
#include "tests/gpu/gpu_fixture.h"

namespace {

struct NoParams {};

constexpr SlotProgram kPrograms[] = {KELDA_GPU_FRAMEWORK_PROGRAMS};

// The channel order of the last frame drawn.
ChannelOrder drawnChannels;

RenderErrorCode CopyA(ChainFrame& frame, const NoParams&) {
  drawnChannels = frame.channels;
  uint32_t result = 0;
  CreateChainTexture(frame, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  return CopyPass(frame.slots, frame.slotIndex,
                  &frame.slots[frame.slotIndex].records[GpuCopyRecord], PassDraw, frame.inputA,
                  result, frame.width, frame.height);
}

constexpr RenderChain<NoParams> kChain = {
    ProgramList(kPrograms), GpuFrameworkPrepass, [](const ParamReader&, NoParams&) {},
    [](const NoParams&) { return InputStage{GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, false}; },
    CopyA};

constexpr int32_t W = 24, H = 24;
constexpr PrPixelFormat F32 = PrPixelFormat_GPU_BGRA_4444_32f;

class WorkerJobTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv(CudaDriverLibraryVariable, KELDA_FAKE_CUDA_PATH, 1);
    gpu_testing::ResetGpuHost();
    device = host::AddGpuDevice({PrGPUDeviceFramework_CUDA, true, false, 0});
    ASSERT_TRUE(host::GetGpuDeviceInfo(uint32_t(device), &info));
    a = gpu_testing::FrameWith(device, F32, W, H, picture);
    out = gpu_testing::FrameWith(device, F32, W, H, before);
    job.glInternalFormat = GlRgba32f;
    job.renderParams = &params;
    job.deviceIndex = device;
    job.deviceInfo = &info;
    job.bytesPerPixel = 16;
    job.frameA = host::FindGpuFrame(a)->data;
    job.frameOut = host::FindGpuFrame(out)->data;
    job.width = W;
    job.height = H;
    job.pitchA = job.pitchOut = W;
    job.gpuDeviceSuite = reinterpret_cast<const PrSDKGPUDeviceSuite*>(&info);  // only tested
  }
  void TearDown() override {
    RunInThread(nullptr);
    gpu_testing::ResetGpuHost();
  }

  // The worker on its own thread, as the filter starts it.
  void RunInThread(MyGPUThreadInData* j) {
    booooost::thread([&] { RunRenderWorkerGpu(kChain, j); }).join();
  }

  const std::vector<uint8_t> picture = gpu_testing::Pattern(F32, W, H, 21);
  const std::vector<uint8_t> before = gpu_testing::Pattern(F32, W, H, 22);
  int32_t device = -1;
  PrGPUDeviceInfo info{};
  PrGPUFilterRenderParams params{};
  PPixHand a = nullptr, out = nullptr;
  MyGPUThreadInData job{};
};

TEST_F(WorkerJobTest, HandMadeJobRendersClipA) {
  RunInThread(&job);
  EXPECT_EQ(gpu_testing::PictureOf(out), picture);
}

TEST_F(WorkerJobTest, FramesHoldTheDeviceFramesBlueInTextureRed) {
  drawnChannels = ChannelOrder::RedInRed;
  RunInThread(&job);
  EXPECT_EQ(gpu_testing::PictureOf(out), picture);
  EXPECT_EQ(drawnChannels, ChannelOrder::BlueInRed) << "BGRA device frames uploaded as RGBA";
}

TEST_F(WorkerJobTest, JobWithoutTheGpuDeviceSuitePaintsCode1) {
  job.gpuDeviceSuite = nullptr;
  RunInThread(&job);
  EXPECT_EQ(gpu_testing::PictureOf(out), gpu_testing::ErrorPicture(F32, W, H, 1));
}

TEST_F(WorkerJobTest, JobsItCannotRenderLeaveOutputAndSlotsAlone) {
  struct Broken {
    const char* name;
    void (*breakJob)(MyGPUThreadInData&);
  } cases[] = {
      {"no width", [](MyGPUThreadInData& j) { j.width = 0; }},
      {"negative height", [](MyGPUThreadInData& j) { j.height = -3; }},
      {"4 bytes per pixel", [](MyGPUThreadInData& j) { j.bytesPerPixel = 4; }},
      {"device index 12", [](MyGPUThreadInData& j) { j.deviceIndex = 12; }},
      {"no device info", [](MyGPUThreadInData& j) { j.deviceInfo = nullptr; }},
  };
  const CompatWindowObjects objects = CompatCountWindowObjects();
  for (const Broken& c : cases) {
    MyGPUThreadInData broken = job;
    c.breakJob(broken);
    RunInThread(&broken);
    EXPECT_EQ(gpu_testing::PictureOf(out), before) << c.name;
    EXPECT_EQ(CompatCountWindowObjects().glContexts, objects.glContexts) << c.name;
  }
}

// A frame whose side is beyond what the slot's context holds is refused before the frame's first
// texture, with the code of the first limit it passes. The limits are read at the slot's first
// use.
TEST_F(WorkerJobTest, FramesTheContextCannotHoldPaintTheirCodeAndMakeNoTexture) {
  const struct {
    unsigned limit;
    RenderErrorCode code;
  } cases[] = {
      {GL_MAX_TEXTURE_SIZE, FrameAboveTextureSize},
      {GL_MAX_RENDERBUFFER_SIZE_EXT, FrameAboveRenderbufferSize},
      {GL_MAX_VIEWPORT_DIMS, FrameAboveViewport},
  };
  for (const auto& c : cases) {
    RunInThread(nullptr);
    ASSERT_EQ(CompatGlSetLimit(c.limit, W - 1), 0);
    RunInThread(&job);  // the slot's first use reads the limits and makes its probe texture
    CompatResetCallCounts();
    RunInThread(&job);
    EXPECT_EQ(gpu_testing::PictureOf(out), gpu_testing::ErrorPicture(F32, W, H, c.code));
    EXPECT_EQ(CompatCallCount("glTexImage2D"), 0u) << "a texture of the frame was made";
    CompatGlReset();
    RunInThread(nullptr);
    RunInThread(&job);
    EXPECT_EQ(gpu_testing::PictureOf(out), picture) << "at the driver's own limits";
  }
}

TEST_F(WorkerJobTest, TeardownWithoutAJobEmptiesEveryGpuSlot) {
  const CompatWindowObjects objects = CompatCountWindowObjects();
  RunInThread(&job);
  MyGPUThreadInData onFive = job;
  onFive.deviceIndex = 5;
  RunInThread(&onFive);
  EXPECT_EQ(GpuContextSlots[0].initialised, 1u);
  EXPECT_EQ(GpuContextSlots[5].initialised, 1u);
  EXPECT_EQ(CompatCountWindowObjects().glContexts, objects.glContexts + 2);
  RunInThread(nullptr);
  for (const GlContextSlot& slot : GpuContextSlots) EXPECT_EQ(slot.initialised, 0u);
  EXPECT_EQ(CompatCountWindowObjects().glContexts, objects.glContexts);
  EXPECT_EQ(CompatCountWindowObjects().windows, objects.windows);
}

}  // namespace
