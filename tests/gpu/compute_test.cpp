// The CUDA driver and OpenCL bindings, bound at first use and sound without their libraries, and
// the test CUDA driver's own checks that the GPU tests rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/compute/cuda_driver.h"
#include "framework/compute/opencl.h"
#include "tests/fakes/cuda_driver/fake_cuda_control.h"

// The test driver's registration call (cudaGL.h's declaration needs the GL headers).
extern "C" CUresult cuGraphicsGLRegisterBuffer(CUgraphicsResource* resource, unsigned int buffer,
                                               unsigned int flags);

namespace {

// Filling the table with 0xAB means a null member afterwards proves the binder cleared it on
// failure.
TEST(CudaBinding, MissingOrIncompleteLibrariesBindNothing) {
  CudaDriverApi api;
  std::memset(&api, 0xAB, sizeof api);
  EXPECT_FALSE(BindCudaDriver("libkelda-no-such-driver.so", &api));
  EXPECT_EQ(api.cuMemcpy2D_v2, nullptr);
  // A library that loads but is no CUDA driver.
  EXPECT_FALSE(BindCudaDriver("libOpenCL.so.1", &api));
  EXPECT_EQ(api.cuDriverGetVersion, nullptr);
}

// The table is bound from the driver at KELDA_FAKE_CUDA_PATH, and the FakeCuda control calls then
// steer that same driver. A call count of 1 shows the bound entry point reached the driver's own
// counted call.
TEST(CudaBinding, BindsEveryCallOfTheTestDriver) {
  CudaDriverApi api{};
  ASSERT_TRUE(BindCudaDriver(KELDA_FAKE_CUDA_PATH, &api));
  FakeCudaReset();
  FakeCudaSetDriverVersion(5050);
  int version = 0;
  EXPECT_EQ(api.cuDriverGetVersion(&version), CUDA_SUCCESS);
  EXPECT_EQ(version, 5050);
  FakeCudaSetDeviceCount(2);
  int count = 0;
  EXPECT_EQ(api.cuDeviceGetCount(&count), CUDA_SUCCESS);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(FakeCudaCallCount("cuDeviceGetCount"), 1u);
}

// Passes only where the host has a system OpenCL loader named libOpenCL.so.1.
TEST(OpenClBinding, MissingLoaderBindsNothingAndTheSystemLoaderBindsAll) {
  OpenClApi api;
  std::memset(&api, 0xAB, sizeof api);
  EXPECT_FALSE(BindOpenCl("libkelda-no-such-opencl.so", &api));
  EXPECT_EQ(api.Finish, nullptr);
  ASSERT_TRUE(BindOpenCl("libOpenCL.so.1", &api));
  EXPECT_NE(api.CreateFromGLTexture2D, nullptr);
  EXPECT_NE(api.EnqueueReadBufferRect, nullptr);
  EXPECT_NE(OpenCl(), nullptr);
}

// Each test starts from a reset driver with a fresh context current on this thread. TearDown
// clears the current context before destroying it.
class TestCudaDriver : public testing::Test {
 protected:
  void SetUp() override {
    FakeCudaReset();
    context = FakeCudaCreateContext(0);
    ASSERT_EQ(cuCtxSetCurrent(context), CUDA_SUCCESS);
  }
  void TearDown() override {
    cuCtxSetCurrent(nullptr);
    FakeCudaDestroyContext(context);
  }

  // A 2-D copy of `rows` rows of `width` bytes from host memory to device memory.
  static CUDA_MEMCPY2D HostToDevice(const void* host, size_t hostPitch, CUdeviceptr device,
                                    size_t devicePitch, size_t width, size_t rows) {
    // Value-initialized, so fields not set below, such as source and destination offsets, are
    // zero.
    CUDA_MEMCPY2D c{};
    c.srcMemoryType = CU_MEMORYTYPE_HOST;
    c.srcHost = host;
    c.srcPitch = hostPitch;
    c.dstMemoryType = CU_MEMORYTYPE_DEVICE;
    c.dstDevice = device;
    c.dstPitch = devicePitch;
    c.WidthInBytes = width;
    c.Height = rows;
    return c;
  }

  CUcontext context = nullptr;
};

TEST_F(TestCudaDriver, CopiesStayInsideDeviceMemory) {
  // 96 bytes: three rows at a pitch of 32. The test reads the returned device pointer directly as
  // a host address.
  const CUdeviceptr device = FakeCudaAllocate(3 * 32);
  std::vector<uint8_t> host(3 * 24, 7);
  // Three rows of 24 bytes into rows 32 bytes apart fit; a fourth row would not.
  CUDA_MEMCPY2D fits = HostToDevice(host.data(), 24, device, 32, 24, 3);
  EXPECT_EQ(cuMemcpy2D_v2(&fits), CUDA_SUCCESS);
  // Row 2 starts at byte 64, and byte 23 is the last of its 24 copied bytes.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(uintptr_t(device))[64 + 23], 7);
  std::vector<uint8_t> more(4 * 24, 9);
  // Four rows need 3 × 32 + 24 = 120 bytes, more than 96, so the whole copy is refused. Byte 0
  // still holding 7 shows nothing was written.
  CUDA_MEMCPY2D past = HostToDevice(more.data(), 24, device, 32, 24, 4);
  EXPECT_EQ(cuMemcpy2D_v2(&past), CUDA_ERROR_INVALID_VALUE);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(uintptr_t(device))[0], 7) << "nothing written";
  // A pitch of 16 is narrower than the 24-byte row.
  CUDA_MEMCPY2D narrow = HostToDevice(host.data(), 24, device, 16, 24, 1);
  EXPECT_EQ(cuMemcpy2D_v2(&narrow), CUDA_ERROR_INVALID_VALUE) << "pitch below the row";
  // 4096 bytes past a 96-byte allocation lies in no memory the driver handed out.
  CUDA_MEMCPY2D unknown = HostToDevice(host.data(), 24, device + 4096, 32, 24, 1);
  EXPECT_EQ(cuMemcpy2D_v2(&unknown), CUDA_ERROR_INVALID_VALUE);
  // Only the successful copy counts; refused copies are not counted.
  EXPECT_EQ(FakeCudaGetCounters().hostToDevice, 1u);
  FakeCudaFree(device);
}

TEST_F(TestCudaDriver, CopiesAndFillsNeedACurrentContext) {
  const CUdeviceptr device = FakeCudaAllocate(64);
  ASSERT_EQ(cuCtxSetCurrent(nullptr), CUDA_SUCCESS);
  // With no context current, the fill is refused before it touches memory.
  EXPECT_EQ(cuMemsetD2D32_v2(device, 64, 0, 16, 1), CUDA_ERROR_INVALID_CONTEXT);
  ASSERT_EQ(cuCtxSetCurrent(context), CUDA_SUCCESS);
  // A pitch of 32 bytes holds 8 words per row, so two rows fill words 0–15, and word 15 is the
  // last word of row 1.
  EXPECT_EQ(cuMemsetD2D32_v2(device, 32, 0x01020304, 8, 2), CUDA_SUCCESS);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(uintptr_t(device))[15], 0x01020304u);
  EXPECT_EQ(cuCtxSetCurrent(reinterpret_cast<CUcontext>(uintptr_t(0x1000))),
            CUDA_ERROR_INVALID_CONTEXT)
      << "not a context of the driver";
  FakeCudaFree(device);
}

TEST_F(TestCudaDriver, CallsFailOnDemand) {
  // An unknown call name is refused with -1. The results below show the two numbers at work: one
  // call passes, the next two fail, then calls pass again.
  EXPECT_EQ(FakeCudaFailCall("cuNoSuchCall", CUDA_ERROR_UNKNOWN, 0, 1), -1);
  ASSERT_EQ(FakeCudaFailCall("cuDeviceGetCount", CUDA_ERROR_NOT_INITIALIZED, 1, 2), 0);
  int count = 0;
  EXPECT_EQ(cuDeviceGetCount(&count), CUDA_SUCCESS);
  EXPECT_EQ(cuDeviceGetCount(&count), CUDA_ERROR_NOT_INITIALIZED);
  EXPECT_EQ(cuDeviceGetCount(&count), CUDA_ERROR_NOT_INITIALIZED);
  EXPECT_EQ(cuDeviceGetCount(&count), CUDA_SUCCESS);
  // Failed calls are counted too.
  EXPECT_EQ(FakeCudaCallCount("cuDeviceGetCount"), 4u);
}

TEST_F(TestCudaDriver, RegistrationNeedsACurrentGlContext) {
  CUgraphicsResource resource = nullptr;
  // No GL context is current in this test, so registration is refused and leaves nothing
  // registered.
  EXPECT_EQ(cuGraphicsGLRegisterBuffer(&resource, 1, 0), CUDA_ERROR_INVALID_GRAPHICS_CONTEXT);
  EXPECT_EQ(FakeCudaGetCounters().registrations, 0u);
}

}  // namespace
