// The frameworks of the Linux host's GPU devices: the test CUDA driver and the machine's OpenCL
// platform (PoCL here).
#include "host/lib/gpu_device_frameworks.h"

// Before the other OpenCL headers: it sets the version they declare.
#include "framework/compute/opencl.h"

#include <CL/cl_ext.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "compat_process.h"
#include "framework/compute/cuda_driver.h"
#include "host/lib/error_names.h"
#include "host/lib/printable.h"
#include "tests/fakes/cuda_driver/fake_cuda_control.h"

namespace host {
namespace {

// The plug-ins bind the CUDA driver on first use and must then find the test driver; a driver
// the user chose is kept. PoCL sets HWLOC_PLUGINS_PATH as its device is first made (to keep
// hwloc's plug-ins out), with the value named here, and so only replaces it.
[[maybe_unused]] const int kTestCudaDriverNamed =
    CompatNameVariable("KELDA_CUDA_DRIVER", KELDA_FAKE_CUDA_PATH);
[[maybe_unused]] const int kPoclHwlocNamed = CompatNameVariable("HWLOC_PLUGINS_PATH", "/dev/null");

// An OpenCL status as the host's messages give it: its name, else its number.
std::string StatusReason(cl_int status) {
  const char* name = OpenClStatusName(status);
  return name ? name : "OpenCL status " + std::to_string(status);
}

// Why PoCL's device is not to be made, as CompatFitOpenClWorkers found; empty where it may be.
std::string WorkersUnfit(CompatOpenClFit fit, unsigned workers) {
  switch (fit) {
    case CompatOpenClFits:
      return "";
    case CompatOpenClNoRoom:
      return "no OpenCL device could be made: the address-space limit leaves no room for the "
             "OpenCL runtime and a worker thread";
    case CompatOpenClWorkersCannotStart:
      return "no OpenCL device could be made: its " + std::to_string(workers) +
             " worker threads (" COMPAT_OPENCL_WORKERS_VARIABLE ") cannot start";
    case CompatOpenClCountRefused: {
      const char* value = std::getenv(COMPAT_OPENCL_WORKERS_VARIABLE);
      return COMPAT_OPENCL_WORKERS_VARIABLE "=\"" + std::string(value ? value : "") +
             "\" is not a count of worker threads: set " COMPAT_OPENCL_WORKERS_RULE
             ", or unset it";
    }
  }
  return "CompatFitOpenClWorkers answered " + std::to_string(int(fit));
}

bool MakeOpenClDevice(PrGPUDeviceInfo* info, uint64_t renderBytes, std::string* failure) {
  // PoCL starts its worker threads as its device is first made, and aborts where one does not
  // start: under an address-space limit they are fitted first, and they are tried.
  unsigned workers = 0;
  const CompatOpenClFit fit = CompatFitOpenClWorkers(renderBytes, &workers);
  const std::string unfit = WorkersUnfit(fit, workers);
  if (!unfit.empty()) {
    *failure = unfit;
    return false;
  }
  const auto refused = [failure](const char* call, cl_int status) {
    *failure = std::string("the OpenCL device could not be made: ") + call + " answered " +
               StatusReason(status);
    return false;
  };
  cl_platform_id platform = nullptr;
  cl_uint platforms = 0;
  cl_int status = clGetPlatformIDs(1, &platform, &platforms);
  if (status == CL_PLATFORM_NOT_FOUND_KHR || (status == CL_SUCCESS && platforms == 0))
    return false;
  if (status != CL_SUCCESS) return refused("clGetPlatformIDs", status);
  cl_device_id clDevice = nullptr;
  status = clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &clDevice, nullptr);
  if (status == CL_DEVICE_NOT_FOUND) return false;
  if (status != CL_SUCCESS) return refused("clGetDeviceIDs", status);
  cl_context context = clCreateContext(nullptr, 1, &clDevice, nullptr, nullptr, &status);
  if (status != CL_SUCCESS) return refused("clCreateContext", status);
  cl_command_queue queue = clCreateCommandQueue(context, clDevice, 0, &status);
  if (status != CL_SUCCESS) {
    clReleaseContext(context);
    return refused("clCreateCommandQueue", status);
  }
  info->outPlatformHandle = platform;
  info->outDeviceHandle = clDevice;
  info->outContextHandle = context;
  info->outCommandQueueHandle = queue;
  return true;
}

}  // namespace

bool OpenDeviceFramework(PrGPUDeviceInfo* info, uint64_t renderBytes, std::string* failure) {
  switch (info->outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA: {
      const CUcontext context = FakeCudaCreateContext(int(GpuDeviceCount()));
      info->outContextHandle = context;
      info->outCommandQueueHandle = FakeCudaCreateStream(context);
      return true;
    }
    case PrGPUDeviceFramework_OpenCL:
      return MakeOpenClDevice(info, renderBytes, failure);
    default:
      return true;
  }
}

std::string UnloadableDriver(PrGPUDeviceFramework framework) {
  const char* variable = framework == PrGPUDeviceFramework_CUDA     ? CudaDriverLibraryVariable
                         : framework == PrGPUDeviceFramework_OpenCL ? OpenClLibraryVariable
                                                                    : nullptr;
  const char* file = variable ? std::getenv(variable) : nullptr;
  if (!file || !*file) return "";
  // With the plug-ins' flags (framework/compute/library.cpp), so that the loader answers as it
  // answered them; a file that loads is let go again.
  if (void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
    dlclose(library);
    return "";
  }
  // The loader's reason may quote the names of the libraries the file needs, bytes of the file.
  const char* reason = dlerror();
  return std::string(variable) + " names " + file + ", which cannot be loaded: " +
         (reason ? PrintableBytes(reason) : "the loader gives no reason");
}

void ForgoOpenClDevices() { CompatMakesNoOpenClDevice(); }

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

void* AllocateFrameMemory(const PrGPUDeviceInfo& info, size_t bytes, std::string* reason) {
  switch (info.outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA:
      return reinterpret_cast<void*>(uintptr_t(FakeCudaAllocate(bytes)));
    case PrGPUDeviceFramework_OpenCL: {
      // Allocated as the buffer is made, where a failure is answered: PoCL otherwise allocates a
      // buffer at its first use, and asserts where that fails.
      cl_int status = CL_SUCCESS;
      cl_mem memory =
          clCreateBuffer(static_cast<cl_context>(info.outContextHandle),
                         CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR, bytes, nullptr, &status);
      if (status == CL_SUCCESS) return memory;
      if (reason) *reason = StatusReason(status);
      return nullptr;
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
                    int32_t pictureRowBytes, bool toFrame, std::string* reason) {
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
  if (status != CL_SUCCESS && reason) *reason = StatusReason(status);
  return status == CL_SUCCESS;
}

}  // namespace host
