// "CrossDissolveKernel" built from the library's stored source and run on a real OpenCL device
// (PoCL on the CPU), against the CPU band renderer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "effects/dissolve/dissolve_opencl.h"
#include "tests/dissolve/kernel_check.h"

namespace {

constexpr int kWidth = 37, kHeight = 21;
// Below the pictures' range of [-0.3, 1.4], so a pixel still holding exactly -5 was never written
// by a launch.
constexpr float kSentinel = -5.0f;

TEST(DissolveOpenClSource, StoredSourceUnscramblesToTheKernelFile) {
  // The file is opened in binary mode so line endings are not translated, and the unscrambled text
  // must match it byte for byte.
  std::ifstream file(KELDA_SOURCE_DIR "/effects/dissolve/kernels/CrossDissolveKernel.cl",
                     std::ios::binary);
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  const std::unique_ptr<char[]> source = DissolveUnscrambleKernelSource();
  // An empty pointer fails here before std::string reads it; otherwise the buffer must end in a
  // null character for the string to stop.
  ASSERT_TRUE(source);
  EXPECT_EQ(std::string(source.get()), text.str());
}

// A frame on the device in the kernel's layout, with pitch and rows beyond the picture.
struct DeviceFrame {
  // The destructor releases mem, so a DeviceFrame must not be copied or the buffer would be
  // released twice.
  cl_mem mem = nullptr;
  int pitch = 0, rows = 0, is16f = 0;
  ~DeviceFrame() {
    if (mem) clReleaseMemObject(mem);
  }
};

class OpenClKernel : public ::testing::Test {
 protected:
  // Runs once for the suite: it takes the first platform and that platform's first device of any
  // type, then builds the context, queue and kernel into the static members every test shares. A
  // failed ASSERT returns early and leaves kernel_ null.
  static void SetUpTestSuite() {
    cl_platform_id platform;
    ASSERT_EQ(clGetPlatformIDs(1, &platform, nullptr), CL_SUCCESS) << "no OpenCL platform";
    ASSERT_EQ(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device_, nullptr), CL_SUCCESS);
    cl_int status;
    context_ = clCreateContext(nullptr, 1, &device_, nullptr, nullptr, &status);
    ASSERT_EQ(status, CL_SUCCESS);
    queue_ = clCreateCommandQueue(context_, device_, 0, &status);
    ASSERT_EQ(status, CL_SUCCESS);
    api_ = OpenCl();
    ASSERT_NE(api_, nullptr);
    ASSERT_EQ(DissolveCreateOpenClKernel(*api_, context_, device_, &kernel_), CL_SUCCESS);
  }

  // Releases in reverse order of creation, each only if it was made, since setup may have stopped
  // partway.
  static void TearDownTestSuite() {
    if (kernel_) clReleaseKernel(kernel_);
    if (queue_) clReleaseCommandQueue(queue_);
    if (context_) clReleaseContext(context_);
  }

  void SetUp() override {
    // With kernel_ null every test is skipped rather than launching a null kernel.
    if (!kernel_) GTEST_SKIP() << "the kernel was not built";
  }

  // Uploads a picture (row-major, kWidth per row) into a frame of the given pitch.
  static void Upload(DeviceFrame& frame, const std::vector<DissolvePixel>& picture, int pitch,
                     int rows, int is16f, float fill = 0.0f) {
    // The picture is written kWidth pixels per row at the frame's pitch, so a wider pitch and any
    // rows past the picture keep the fill. Only one of f32 and f16 gets count elements.
    frame.pitch = pitch, frame.rows = rows, frame.is16f = is16f;
    const size_t count = size_t(4) * pitch * rows;
    std::vector<float> f32(is16f ? 0 : count, fill);
    std::vector<uint16_t> f16(is16f ? count : 0, DissolveFloatToHalf(fill));
    void* host = is16f ? static_cast<void*>(f16.data()) : f32.data();
    for (size_t i = 0; i < picture.size(); ++i)
      DissolveStorePixel(host, pitch, is16f, int(i % kWidth), int(i / kWidth), picture[i]);
    cl_int status;
    // CL_MEM_COPY_HOST_PTR copies the host vector when the buffer is created, so the vectors may
    // go out of scope when Upload returns. The size in bytes is count x 2 for half and count x 4
    // for float.
    frame.mem = clCreateBuffer(context_, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                               count * (is16f ? 2 : 4), host, &status);
    ASSERT_EQ(status, CL_SUCCESS);
  }

  static cl_int Launch(cl_mem a, int pitchA, cl_mem b, int pitchB, const DeviceFrame& out, float q,
                       int type) {
    // Every launch goes on the suite's one queue and kernel and covers kWidth x kHeight; the
    // output's pitch and format come from the DeviceFrame.
    return DissolveEnqueueOpenClKernel(*api_, queue_, kernel_, a, pitchA, b, pitchB, out.mem,
                                       out.pitch, out.is16f, kWidth, kHeight, q, type);
  }

  // The whole frame, pitch and extra rows included, as float pixels.
  static std::vector<DissolvePixel> Download(const DeviceFrame& frame) {
    const size_t count = size_t(4) * frame.pitch * frame.rows;
    std::vector<uint8_t> bytes(count * (frame.is16f ? 2 : 4));
    // CL_TRUE makes the read blocking, and on this in-order queue it also waits for the launch
    // queued before it.
    EXPECT_EQ(clEnqueueReadBuffer(queue_, frame.mem, CL_TRUE, 0, bytes.size(), bytes.data(), 0,
                                  nullptr, nullptr),
              CL_SUCCESS);
    std::vector<DissolvePixel> pixels;
    // Loads every pixel, including the pitch and the extra rows, so y * pitch + x indexes the
    // result.
    for (int y = 0; y < frame.rows; ++y)
      for (int x = 0; x < frame.pitch; ++x)
        pixels.push_back(DissolveLoadPixel(bytes.data(), frame.pitch, frame.is16f, x, y));
    return pixels;
  }

  // Set only in SetUpTestSuite and read by every test, including the worker threads of the
  // concurrent test.
  static cl_device_id device_;
  static cl_context context_;
  static cl_command_queue queue_;
  static cl_kernel kernel_;
  static const OpenClApi* api_;
};

cl_device_id OpenClKernel::device_ = nullptr;
cl_context OpenClKernel::context_ = nullptr;
cl_command_queue OpenClKernel::queue_ = nullptr;
cl_kernel OpenClKernel::kernel_ = nullptr;
const OpenClApi* OpenClKernel::api_ = nullptr;

// The range [-0.3, 1.4] goes past [0, 1] at both ends, so out-of-range colours are among the
// inputs.
std::vector<DissolvePixel> PictureA() { return RandomPixels(kWidth * kHeight, -0.3f, 1.4f, 41); }
std::vector<DissolvePixel> PictureB() { return RandomPixels(kWidth * kHeight, -0.3f, 1.4f, 42); }

TEST_F(OpenClKernel, CrossMatchesTheCpuRendererAndWritesNothingBeyondTheOutput) {
  const std::vector<DissolvePixel> a = PictureA(), b = PictureB();
  DeviceFrame da, db, out;
  // Input pitches of 40 and 37 and a 45 x 24 output filled with the sentinel make a wrong pitch or
  // a stray write show up.
  Upload(da, a, kWidth + 3, kHeight, 0);
  Upload(db, b, kWidth, kHeight, 0);
  Upload(out, {}, kWidth + 8, kHeight + 3, 0, kSentinel);
  // All three q values reuse one output buffer, so the sentinel outside the picture must survive
  // every launch.
  for (float q : {0.0f, 0.37f, 1.0f}) {
    ASSERT_EQ(Launch(da.mem, da.pitch, db.mem, db.pitch, out, q, 0), CL_SUCCESS);
    const std::vector<DissolvePixel> gpu = Download(out),
                                     cpu = RenderOnCpu(a, b, kWidth, kHeight, q, 0);
    for (int y = 0; y < out.rows; ++y)
      for (int x = 0; x < out.pitch; ++x) {
        const DissolvePixel& p = gpu[y * out.pitch + x];
        if (x >= kWidth || y >= kHeight) {
          ASSERT_TRUE(PixelsNear(p, {kSentinel, kSentinel, kSentinel, kSentinel}, 0.0f))
              << x << " " << y;
          continue;
        }
        const int i = y * kWidth + x;
        ASSERT_TRUE(CrossClose(p, cpu[i], a[i], b[i])) << "q " << q << " x " << x << " y " << y;
      }
  }
}

TEST_F(OpenClKernel, FilmMatchesTheCpuRendererOnInRangeColours) {
  // Inputs stay in [0, 1] only, since outside it the kernel scales the pair where the CPU clamps.
  const std::vector<DissolvePixel> a = RandomPixels(kWidth * kHeight, 0.0f, 1.0f, 43);
  const std::vector<DissolvePixel> b = RandomPixels(kWidth * kHeight, 0.0f, 1.0f, 44);
  DeviceFrame da, db, out;
  Upload(da, a, kWidth, kHeight, 0);
  Upload(db, b, kWidth + 1, kHeight, 0);
  Upload(out, {}, kWidth + 2, kHeight, 0);
  for (float q : {0.0f, 0.6f}) {
    ASSERT_EQ(Launch(da.mem, da.pitch, db.mem, db.pitch, out, q, 1), CL_SUCCESS);
    const std::vector<DissolvePixel> gpu = Download(out),
                                     cpu = RenderOnCpu(a, b, kWidth, kHeight, q, 1);
    // gpu is laid out at the output's pitch of 39 while cpu is packed at kWidth, hence the two
    // indexings.
    for (int i = 0; i < kWidth * kHeight; ++i)
      ASSERT_TRUE(PixelsNear(gpu[(i / kWidth) * out.pitch + i % kWidth], cpu[i], kFilmTolerance))
          << "q " << q << " pixel " << i;
  }
}

// Out of range the kernel scales the pair instead of clamping: it keeps the CPU's alpha and
// returns identical clips unchanged, values above 1 and below 0 included.
TEST_F(OpenClKernel, FilmKeepsOutOfRangeColoursOfIdenticalClips) {
  const std::vector<DissolvePixel> a = PictureA();
  DeviceFrame da, db, out;
  Upload(da, a, kWidth, kHeight, 0);
  // Both sources are the same picture, so the blend at q 0.5 should give the picture back.
  Upload(db, a, kWidth, kHeight, 0);
  Upload(out, {}, kWidth, kHeight, 0);
  ASSERT_EQ(Launch(da.mem, da.pitch, db.mem, db.pitch, out, 0.5f, 1), CL_SUCCESS);
  const std::vector<DissolvePixel> gpu = Download(out);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    if (a[i].w < 0.01f) continue;  // a transparent pair has no colour to keep
    ASSERT_TRUE(PixelsNear(gpu[i], a[i], 3 * kFilmTolerance)) << "pixel " << i;
  }
}

TEST_F(OpenClKernel, AbsentClipAReadsAsTransparentBlack) {
  const std::vector<DissolvePixel> b = RandomPixels(kWidth * kHeight, 0.0f, 1.0f, 45);
  const std::vector<DissolvePixel> none(kWidth * kHeight, DissolvePixel{0, 0, 0, 0});
  DeviceFrame db, out;
  Upload(db, b, kWidth, kHeight, 0);
  Upload(out, {}, kWidth, kHeight, 0);
  for (int type : {0, 1}) {
    // The absent clip is passed as nullptr with pitch 0, and the CPU side gets a transparent black
    // picture in its place.
    ASSERT_EQ(Launch(nullptr, 0, db.mem, db.pitch, out, 0.3f, type), CL_SUCCESS);
    const std::vector<DissolvePixel> gpu = Download(out),
                                     cpu = RenderOnCpu(none, b, kWidth, kHeight, 0.3f, type);
    for (int i = 0; i < kWidth * kHeight; ++i)
      ASSERT_TRUE(PixelsNear(gpu[i], cpu[i], type == 1 ? kFilmTolerance : 1e-6f))
          << "type " << type << " pixel " << i;
  }
}

// Half frames compute in float: the output is the float frames' output rounded to half.
TEST_F(OpenClKernel, HalfFramesGiveTheFloatResultRoundedToHalf) {
  std::vector<DissolvePixel> a = PictureA(), b = PictureB();
  for (std::vector<DissolvePixel>* picture : {&a, &b})
    for (DissolvePixel& p : *picture) p = RoundedToHalf(p);  // values a half holds exactly
  for (int type : {0, 1}) {
    DeviceFrame a32, b32, out32, a16, b16, out16;
    Upload(a32, a, kWidth, kHeight, 0);
    Upload(b32, b, kWidth, kHeight, 0);
    Upload(out32, {}, kWidth, kHeight, 0);
    // The half frames have pitches 42, 37 and 39 against 37 for the float frames.
    Upload(a16, a, kWidth + 5, kHeight, 1);
    Upload(b16, b, kWidth, kHeight, 1);
    Upload(out16, {}, kWidth + 2, kHeight, 1);
    ASSERT_EQ(Launch(a32.mem, a32.pitch, b32.mem, b32.pitch, out32, 0.45f, type), CL_SUCCESS);
    ASSERT_EQ(Launch(a16.mem, a16.pitch, b16.mem, b16.pitch, out16, 0.45f, type), CL_SUCCESS);
    const std::vector<DissolvePixel> f = Download(out32), h = Download(out16);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Tolerance 0: each half channel must equal the float result rounded to the nearest half.
        ASSERT_TRUE(PixelsNear(h[y * out16.pitch + x], RoundedToHalf(f[y * out32.pitch + x]), 0.0f))
            << "type " << type << " x " << x << " y " << y;
      }
  }
}

// Renders on several threads share the one kernel object: each launch must run with its own
// arguments (each thread has its own progress, output and output pitch).
TEST_F(OpenClKernel, ConcurrentLaunchesKeepTheirOwnArguments) {
  // The inputs are shared read-only. Each thread has its own q (0.1, 0.3, 0.5, 0.7) and output
  // pitch (37 to 40), so arguments left by another thread's launch would show as wrong values or a
  // wrong layout.
  const std::vector<DissolvePixel> a = PictureA(), b = PictureB();
  DeviceFrame da, db;
  Upload(da, a, kWidth, kHeight, 0);
  Upload(db, b, kWidth, kHeight, 0);
  constexpr int kThreads = 4, kLaunches = 12;
  std::vector<std::vector<DissolvePixel>> expected;
  for (int t = 0; t < kThreads; ++t)
    expected.push_back(RenderOnCpu(a, b, kWidth, kHeight, 0.2f * t + 0.1f, 0));

  // One counter per thread, each written only by its own thread until the join.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      DeviceFrame out;
      Upload(out, {}, kWidth + t, kHeight, 0);
      for (int n = 0; n < kLaunches; ++n) {
        // A failed launch is counted and skips the read-back; a wrong picture is counted once per
        // launch and stops that launch's check.
        if (Launch(da.mem, da.pitch, db.mem, db.pitch, out, 0.2f * t + 0.1f, 0) != CL_SUCCESS) {
          ++failures[t];
          continue;
        }
        const std::vector<DissolvePixel> gpu = Download(out);
        for (int i = 0; i < kWidth * kHeight; ++i)
          if (!CrossClose(gpu[(i / kWidth) * out.pitch + i % kWidth], expected[t][i], a[i], b[i])) {
            ++failures[t];
            break;
          }
      }
    });
  }
  // The join comes before reading failures, so every count is final.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
