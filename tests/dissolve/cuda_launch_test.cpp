// kCrossDissolveCUDA from the library's fatbin image, loaded and launched by the plug-in's CUDA
// calls on the test CUDA device (which runs the kernel's own source on the host over the launch
// grid), against the CPU band renderer; and the grid a launch asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "effects/dissolve/dissolve_cuda.h"
#include "tests/dissolve/kernel_check.h"
#include "tests/fakes/cuda_driver/fake_cuda_control.h"

namespace {

TEST(DissolveCudaLaunchGrid, RoundsTheOutputUpToWholeBlocks) {
  struct Case {
    int width, height;
    unsigned x, y;
  };
  const Case cases[] = {
      {0, 0, 0, 0},   {1, 1, 1, 1},   {15, 16, 1, 1},    {16, 17, 1, 2},
      {37, 21, 3, 2}, {96, 54, 6, 4}, {1920, 1080, 120, 68},
  };
  for (const Case& c : cases) {
    const DissolveCudaGrid grid = DissolveCudaLaunchGrid(c.width, c.height);
    EXPECT_EQ(grid.x, c.x) << c.width;
    EXPECT_EQ(grid.y, c.y) << c.height;
  }
}

// The whole image is embedded: a fatbin header (magic, version 1, 16 header bytes) whose size
// field counts the rest of the image.
TEST(DissolveCudaFatbin, TheLibraryCarriesTheWholeImage) {
  ASSERT_GT(kDissolveCudaFatbinSize, 16u);
  uint32_t magic;
  uint16_t version, headerSize;
  uint64_t size;
  std::memcpy(&magic, kDissolveCudaFatbin, 4);
  std::memcpy(&version, kDissolveCudaFatbin + 4, 2);
  std::memcpy(&headerSize, kDissolveCudaFatbin + 6, 2);
  std::memcpy(&size, kDissolveCudaFatbin + 8, 8);
  EXPECT_EQ(magic, 0xBA55ED50u);
  EXPECT_EQ(version, 1u);
  EXPECT_EQ(headerSize, 16u);
  EXPECT_EQ(size, kDissolveCudaFatbinSize - headerSize);
}

constexpr float kSentinel = -5.0f;

// A frame in the test device's memory in the kernel's layout, with pitch and rows beyond the
// picture. Device memory of the test driver is host memory.
struct DeviceFrame {
  CUdeviceptr memory = 0;
  int pitch = 0, rows = 0, is16f = 0;

  DeviceFrame(int pitchPixels, int rowCount, int half, float fill)
      : pitch(pitchPixels), rows(rowCount), is16f(half) {
    memory = FakeCudaAllocate(size_t(pitch) * rows * (half ? 8 : 16));
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < pitch; ++x) Set(x, y, {fill, fill, fill, fill});
  }
  ~DeviceFrame() { FakeCudaFree(memory); }
  void* data() const { return reinterpret_cast<void*>(uintptr_t(memory)); }
  void Set(int x, int y, const DissolvePixel& p) {
    DissolveStorePixel(data(), pitch, is16f, x, y, p);
  }
  DissolvePixel Get(int x, int y) const { return DissolveLoadPixel(data(), pitch, is16f, x, y); }
};

// The plug-in's calls on the test driver, in a context of the test's own.
class CudaKernel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(BindCudaDriver(KELDA_FAKE_CUDA_PATH, &cuda_)); }

  void SetUp() override {
    FakeCudaReset();
    context_ = FakeCudaCreateContext(0);
    ASSERT_EQ(cuda_.cuCtxPushCurrent_v2(context_), CUDA_SUCCESS);
    ASSERT_EQ(DissolveLoadCudaKernel(cuda_, &kernel_), CUDA_SUCCESS);
  }

  void TearDown() override {
    CUcontext popped;
    cuda_.cuCtxPopCurrent_v2(&popped);
    FakeCudaDestroyContext(context_);
  }

  static CudaDriverApi cuda_;
  CUcontext context_ = nullptr;
  CUfunction kernel_ = nullptr;
};

CudaDriverApi CudaKernel::cuda_{};

// One launch over pictures of one size; the frames' pitches run beyond the picture, and the
// output has rows beyond it too.
struct LaunchCase {
  const char* name;
  int type;  // 1 Film, 0 Cross
  int is16f;
  int width, height;
  int padA, padB, padOut;  // pixels after each row of the picture
  bool absentA, absentB;
  float q;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class CudaKernelLaunch : public CudaKernel, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(CudaKernelLaunch, MatchesTheCpuRendererAndWritesNothingBeyondTheOutput) {
  const LaunchCase& c = GetParam();
  const int w = c.width, h = c.height;
  // Cross holds for any colour; the kernel's Film meets the CPU's only within [0, 1].
  const float lo = c.type == 1 ? 0.0f : -0.3f, hi = c.type == 1 ? 1.0f : 1.4f;
  std::vector<DissolvePixel> a = RandomPixels(w * h, lo, hi, 41),
                             b = RandomPixels(w * h, lo, hi, 42);
  if (c.is16f)
    for (std::vector<DissolvePixel>* picture : {&a, &b})
      for (DissolvePixel& p : *picture) p = RoundedToHalf(p);  // what a half frame holds
  DeviceFrame da(w + c.padA, h, c.is16f, 0.0f), db(w + c.padB, h, c.is16f, 0.0f),
      out(w + c.padOut, h + 3, c.is16f, kSentinel);
  for (int i = 0; i < w * h; ++i) {
    da.Set(i % w, i / w, a[i]);
    db.Set(i % w, i / w, b[i]);
  }
  const std::vector<DissolvePixel> none(w * h, DissolvePixel{0, 0, 0, 0});
  if (c.absentA) a = none;
  if (c.absentB) b = none;

  ASSERT_EQ(DissolveLaunchCudaKernel(cuda_, kernel_, nullptr, c.absentA ? nullptr : da.data(),
                                     c.absentB ? nullptr : db.data(), out.data(),
                                     c.absentA ? 0 : da.pitch, c.absentB ? 0 : db.pitch, out.pitch,
                                     c.is16f, w, h, c.q, c.type),
            CUDA_SUCCESS);

  const std::vector<DissolvePixel> cpu = RenderOnCpu(a, b, w, h, c.q, c.type);
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.pitch; ++x) {
      SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y);
      const DissolvePixel p = out.Get(x, y);
      if (x >= w || y >= h) {
        ASSERT_TRUE(PixelsNear(p, {kSentinel, kSentinel, kSentinel, kSentinel}, 0.0f));
        continue;
      }
      const int i = y * w + x;
      if (c.is16f)
        ASSERT_TRUE(PixelsNear(p, RoundedToHalf(cpu[i]), kHalfTolerance));
      else if (c.type == 1)
        ASSERT_TRUE(PixelsNear(p, cpu[i], kFilmTolerance));
      else
        ASSERT_TRUE(CrossClose(p, cpu[i], a[i], b[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CudaKernelLaunch,
    ::testing::Values(
        LaunchCase{"CrossFloat", 0, 0, 37, 21, 3, 0, 8, false, false, 0.37f},
        LaunchCase{"CrossHalf", 0, 1, 19, 7, 0, 5, 2, false, false, 0.6f},
        LaunchCase{"FilmFloat", 1, 0, 23, 9, 1, 0, 2, false, false, 0.6f},
        LaunchCase{"FilmHalf", 1, 1, 17, 33, 2, 2, 1, false, false, 0.45f},
        LaunchCase{"CrossWholeBlocks", 0, 0, 32, 16, 0, 0, 0, false, false, 0.5f},
        LaunchCase{"CrossWithoutClipA", 0, 0, 20, 5, 0, 1, 3, true, false, 0.3f},
        LaunchCase{"FilmWithoutClipB", 1, 1, 8, 18, 4, 0, 0, false, true, 0.3f}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

// The argument buffer must be the kernel's eleven parameters, 56 bytes: with one 4-byte value
// too few or too many the driver refuses the launch before anything runs.
TEST_F(CudaKernel, ALaunchWithAWrongArgumentCountFails) {
  DeviceFrame out(16, 16, 0, kSentinel);
  // No clips, so Cross writes transparent black; the last value is one more than the kernel takes.
  struct {
    CUdeviceptr frames[3];
    int32_t values[9];
  } arguments = {{0, 0, out.memory}, {0, 0, 16, 0, 16, 16, 0, 0, 0}};
  auto launch = [&](size_t size) {
    void* config[] = {CU_LAUNCH_PARAM_BUFFER_POINTER, &arguments, CU_LAUNCH_PARAM_BUFFER_SIZE,
                      &size, CU_LAUNCH_PARAM_END};
    return cuda_.cuLaunchKernel(kernel_, 1, 1, 1, 16, 16, 1, 0, nullptr, nullptr, config);
  };
  EXPECT_EQ(launch(52), CUDA_ERROR_INVALID_VALUE);
  EXPECT_EQ(launch(60), CUDA_ERROR_INVALID_VALUE);
  EXPECT_TRUE(PixelsNear(out.Get(15, 15), {kSentinel, kSentinel, kSentinel, kSentinel}, 0.0f));
  EXPECT_EQ(launch(56), CUDA_SUCCESS);
  EXPECT_TRUE(PixelsNear(out.Get(15, 15), {0, 0, 0, 0}, 0.0f));
}

// A launch the driver refuses is still waited for, and its own failure is the one reported.
TEST_F(CudaKernel, AFailedLaunchIsWaitedForAndReported) {
  DeviceFrame out(4, 4, 0, kSentinel);
  ASSERT_EQ(FakeCudaFailCall("cuLaunchKernel", CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES, 0, 1), 0);
  EXPECT_EQ(DissolveLaunchCudaKernel(cuda_, kernel_, nullptr, nullptr, nullptr, out.data(), 0, 0,
                                     out.pitch, 0, 4, 4, 0.5f, 0),
            CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES);
  EXPECT_EQ(FakeCudaCallCount("cuStreamSynchronize"), 1u);
  // A launch that ran but whose wait fails reports the wait.
  ASSERT_EQ(FakeCudaFailCall("cuStreamSynchronize", CUDA_ERROR_LAUNCH_FAILED, 0, 1), 0);
  EXPECT_EQ(DissolveLaunchCudaKernel(cuda_, kernel_, nullptr, nullptr, nullptr, out.data(), 0, 0,
                                     out.pitch, 0, 4, 4, 0.5f, 0),
            CUDA_ERROR_LAUNCH_FAILED);
}

// The image loads into one context; its kernel does not launch in another.
TEST_F(CudaKernel, TheKernelBelongsToTheContextItWasLoadedIn) {
  DeviceFrame out(4, 4, 0, kSentinel);
  const CUcontext other = FakeCudaCreateContext(1);
  ASSERT_EQ(cuda_.cuCtxPushCurrent_v2(other), CUDA_SUCCESS);
  EXPECT_EQ(DissolveLaunchCudaKernel(cuda_, kernel_, nullptr, nullptr, nullptr, out.data(), 0, 0,
                                     out.pitch, 0, 4, 4, 0.5f, 0),
            CUDA_ERROR_INVALID_CONTEXT);
  CUcontext popped = nullptr;
  ASSERT_EQ(cuda_.cuCtxPopCurrent_v2(&popped), CUDA_SUCCESS);
  EXPECT_EQ(popped, other);
  EXPECT_EQ(FakeCudaCurrentContext(), context_);
  FakeCudaDestroyContext(other);
}

}  // namespace
