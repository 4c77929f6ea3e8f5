// The frameworks of the Windows host's GPU devices. There is no test CUDA driver on Windows: a
// CUDA device is one whose driver is missing, with its frames in host memory that no plug-in can
// reach without a driver, so a plug-in's CUDA render fails as on a machine without one. There is
// no OpenCL device.
#include <cstdlib>

#include "host/lib/gpu_device_frameworks.h"

namespace host {

bool OpenDeviceFramework(PrGPUDeviceInfo* info, uint64_t, std::string*) {
  return info->outDeviceFramework != PrGPUDeviceFramework_OpenCL;
}

std::string UnloadableDriver(PrGPUDeviceFramework) { return ""; }

void ForgoOpenClDevices() {}

void CloseDeviceFramework(const PrGPUDeviceInfo&) {}

void* AllocateFrameMemory(const PrGPUDeviceInfo&, size_t bytes, std::string*) {
  return std::calloc(1, bytes);
}

void ReleaseFrameMemory(const PrGPUDeviceInfo&, void* memory) { std::free(memory); }

bool CopyDeviceRows(const PrGPUDeviceInfo&, const GpuFrameInfo& frame, void* picture,
                    int32_t pictureRowBytes, bool toFrame, std::string*) {
  return CopyHostRows(frame, picture, pictureRowBytes, toFrame);
}

}  // namespace host
