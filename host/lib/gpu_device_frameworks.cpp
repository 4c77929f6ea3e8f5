// The frameworks of the Linux host's GPU devices: the test CUDA driver and the machine's OpenCL
// platform (PoCL here).
#include "host/lib/gpu_device_frameworks.h"

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <cstdlib>

#include "tests/fakes/cuda_driver/fake_cuda_control.h"

namespace host {
namespace {

// The plug-ins bind the CUDA driver on first use and must then find the test driver. The variable
// is named before main, while the process has one thread: each plug-in's background update check
// reads the environment from a thread of its own (its HTTP client looks for proxy settings), and
// adding a variable while another thread reads the environment can crash that thread. A value
// already set (another driver chosen by the user) is kept.
[[maybe_unused]] const int kTestCudaDriverNamed =
    setenv("KELDA_CUDA_DRIVER", KELDA_FAKE_CUDA_PATH, 0);
// For the same reason, the variable that PoCL sets as the OpenCL device is first made (to keep
// hwloc's plug-ins out) is named here with the value PoCL gives it: PoCL then replaces a value,
// which leaves the environment's array where the other threads read it.
[[maybe_unused]] const int kPoclHwlocNamed = setenv("HWLOC_PLUGINS_PATH", "/dev/null", 0);

bool MakeOpenClDevice(PrGPUDeviceInfo* info) {
  cl_platform_id platform = nullptr;
  cl_uint platforms = 0;
  if (clGetPlatformIDs(1, &platform, &platforms) != CL_SUCCESS || platforms == 0) return false;
  cl_device_id clDevice = nullptr;
  if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &clDevice, nullptr) != CL_SUCCESS)
    return false;
  cl_int status = CL_SUCCESS;
  cl_context context = clCreateContext(nullptr, 1, &clDevice, nullptr, nullptr, &status);
  if (status != CL_SUCCESS) return false;
  cl_command_queue queue = clCreateCommandQueue(context, clDevice, 0, &status);
  if (status != CL_SUCCESS) {
    clReleaseContext(context);
    return false;
  }
  info->outPlatformHandle = platform;
  info->outDeviceHandle = clDevice;
  info->outContextHandle = context;
  info->outCommandQueueHandle = queue;
  return true;
}

}  // namespace

bool OpenDeviceFramework(PrGPUDeviceInfo* info) {
  switch (info->outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA: {
      const CUcontext context = FakeCudaCreateContext(int(GpuDeviceCount()));
      info->outContextHandle = context;
      info->outCommandQueueHandle = FakeCudaCreateStream(context);
      return true;
    }
    case PrGPUDeviceFramework_OpenCL:
      return MakeOpenClDevice(info);
    default:
      return true;
  }
}

void CloseDeviceFramework(const PrGPUDeviceInfo& info) {
  switch (info.outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA:
      FakeCudaDestroyStream(static_cast<CUstream>(info.outCommandQueueHandle));
      FakeCudaDestroyContext(static_cast<CUcontext>(info.outContextHandle));
      break;
    case PrGPUDeviceFramework_OpenCL:
      clReleaseCommandQueue(static_cast<cl_command_queue>(info.outCommandQueueHandle));
      clReleaseContext(static_cast<cl_context>(info.outContextHandle));
      break;
    default:
      break;
  }
}

void* AllocateFrameMemory(const PrGPUDeviceInfo& info, size_t bytes) {
  switch (info.outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA:
      return reinterpret_cast<void*>(uintptr_t(FakeCudaAllocate(bytes)));
    case PrGPUDeviceFramework_OpenCL: {
      cl_int status = CL_SUCCESS;
      cl_mem memory = clCreateBuffer(static_cast<cl_context>(info.outContextHandle),
                                     CL_MEM_READ_WRITE, bytes, nullptr, &status);
      return status == CL_SUCCESS ? memory : nullptr;
    }
    default:
      return std::calloc(1, bytes);
  }
}

void ReleaseFrameMemory(const PrGPUDeviceInfo& info, void* memory) {
  switch (info.outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA:
      FakeCudaFree(CUdeviceptr(reinterpret_cast<uintptr_t>(memory)));
      break;
    case PrGPUDeviceFramework_OpenCL:
      clReleaseMemObject(static_cast<cl_mem>(memory));
      break;
    default:
      std::free(memory);
      break;
  }
}

bool CopyDeviceRows(const PrGPUDeviceInfo& info, const GpuFrameInfo& frame, void* picture,
                    int32_t pictureRowBytes, bool toFrame) {
  // The test CUDA device and the third framework keep frames in host memory.
  if (info.outDeviceFramework != PrGPUDeviceFramework_OpenCL)
    return CopyHostRows(frame, picture, pictureRowBytes, toFrame);
  const size_t rowLength = size_t(frame.width) * GpuFrameBytesPerPixel(frame.format);
  const size_t origin[3] = {0, 0, 0};
  const size_t region[3] = {rowLength, size_t(frame.height), 1};
  auto queue = static_cast<cl_command_queue>(info.outCommandQueueHandle);
  auto buffer = static_cast<cl_mem>(frame.data);
  const cl_int status =
      toFrame ? clEnqueueWriteBufferRect(queue, buffer, CL_TRUE, origin, origin, region,
                                         size_t(frame.rowBytes), 0, size_t(pictureRowBytes), 0,
                                         picture, 0, nullptr, nullptr)
              : clEnqueueReadBufferRect(queue, buffer, CL_TRUE, origin, origin, region,
                                        size_t(frame.rowBytes), 0, size_t(pictureRowBytes), 0,
                                        picture, 0, nullptr, nullptr);
  return status == CL_SUCCESS;
}

}  // namespace host
