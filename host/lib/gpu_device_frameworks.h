// What the bundled host's GPU devices (gpu_devices.cpp) ask of a device's framework: its context
// and queue, and the memory of its frames. On Linux (gpu_device_frameworks.cpp) a CUDA device
// runs on the test CUDA driver and an OpenCL device on the machine's OpenCL platform. The Windows
// build (gpu_device_frameworks_windows.cpp) has neither: its CUDA device is one without a driver,
// and it has no OpenCL device. Devices of the third framework keep frames in host memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/lib/gpu_devices.h"

namespace host {

// Fills the device info's context and queue for its framework (outDeviceFramework), leaving room
// for `renderBytes` of the renders on it (GpuDeviceOptions). false when the framework cannot be
// had here: `failure` is left empty where the machine has no device of it, and says why where a
// device could not be made.
bool OpenDeviceFramework(PrGPUDeviceInfo* info, uint64_t renderBytes, std::string* failure);
void CloseDeviceFramework(const PrGPUDeviceInfo& info);

// Where the environment names the driver library that the plug-ins bind for `framework`
// (KELDA_CUDA_DRIVER, KELDA_OPENCL_LIBRARY) and that file cannot be loaded: "KELDA_CUDA_DRIVER
// names <file>, which cannot be loaded: <the loader's reason>", each byte of the reason that is
// not printable written as \xNN (PrintableBytes). Empty otherwise, and in the Windows build,
// which does not look. Asked only once a plug-in has failed on a device: the file is then
// loaded as the plug-ins load it.
std::string UnloadableDriver(PrGPUDeviceFramework framework);

// Says that the process will make no OpenCL device, before the plug-ins' first GL context: under
// an address-space limit the GL driver's threads then keep no room for the OpenCL runtime's.
void ForgoOpenClDevices();

// Where a device refuses an allocation or a copy below, `reason` (when not null) receives the
// framework's reason where it gives one: an OpenCL status's name.

// `bytes` of a device's memory (at least one byte), or null.
void* AllocateFrameMemory(const PrGPUDeviceInfo& info, size_t bytes, std::string* reason);
void ReleaseFrameMemory(const PrGPUDeviceInfo& info, void* memory);

// Copies a frame's rows between its device memory and a picture, in the direction `toFrame`;
// false when the device refuses or the frame's rows are shorter than its width.
bool CopyDeviceRows(const PrGPUDeviceInfo& info, const GpuFrameInfo& frame, void* picture,
                    int32_t pictureRowBytes, bool toFrame, std::string* reason);

// The copy for frames in host memory.
bool CopyHostRows(const GpuFrameInfo& frame, void* picture, int32_t pictureRowBytes, bool toFrame);

}  // namespace host
