// The bundled host's GPU devices and the frames in their memory, behind the GPU device and PPix
// suites: a test CUDA device (the test CUDA driver: device memory is host memory), an OpenCL
// device on the machine's OpenCL platform (PoCL here), and a device of the third framework,
// which the plug-ins accept but move no frames on. The Windows build's CUDA device has no driver
// and it has no OpenCL device (gpu_device_frameworks.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/gpu_filter.h"

namespace host {

struct GpuDeviceOptions {
  PrGPUDeviceFramework framework = PrGPUDeviceFramework_CUDA;
  bool meetsMinimum = true;
  // Offer an offscreen GL context (and its device context) in the device info for the
  // plug-ins' contexts to share with; without one they work on windows of their own.
  bool hostGlContext = false;
  // Spare bytes after each row of every frame made on the device (its row pitch is the packed
  // row plus these).
  int32_t rowPadding = 0;
  // What the renders on the device will take in the process besides what it holds now (their
  // frames): under an address-space limit, an OpenCL device leaves room for it.
  uint64_t renderBytes = 0;
};

// Adds a device at the next index and returns the index, or -1 when the framework cannot be
// had here: `failure` (when not null) is then left empty where the machine has none of it (no
// OpenCL platform), and says why where its device could not be made. On Linux the first CUDA
// device points the plug-ins' CUDA binding at the test CUDA driver, and each CUDA device has a
// context and a stream of its own.
int32_t AddGpuDevice(const GpuDeviceOptions& options, std::string* failure = nullptr);
// No devices and no frames; every context, queue and allocation of the devices released.
void ResetGpuDevices();

uint32_t GpuDeviceCount();
// The device info the GPU device suite answers; false for an unknown index.
bool GetGpuDeviceInfo(uint32_t index, PrGPUDeviceInfo* info);

struct ExclusiveAccessCounts {
  int acquired;  // calls of AcquireExclusiveDeviceAccess
  int held;      // acquired and not yet released
};
ExclusiveAccessCounts ExclusiveAccessOf(uint32_t index);
// Counts an AcquireExclusiveDeviceAccess (`acquire`) or a release of device `index`.
void CountExclusiveAccess(uint32_t index, bool acquire);

// Bytes per pixel of a GPU pixel format: 16 for PrPixelFormat_GPU_BGRA_4444_32f, else 8.
int32_t GpuFrameBytesPerPixel(PrPixelFormat format);

// A frame in device `index`'s memory with the device's row pitch (rowBytes 0) or the given one;
// null when it cannot be made, with the device's reason in `reason` (when not null) where it
// gives one. The host owns it until DisposeGpuFrame (or the plug-in's PPix Dispose).
PPixHand NewGpuFrame(uint32_t index, PrPixelFormat format, int32_t width, int32_t height,
                     int32_t rowBytes = 0, std::string* reason = nullptr);
void DisposeGpuFrame(PPixHand frame);
// The frames the plug-ins asked for (CreateGPUPPix) that the host could not give them since the
// process started, and the device's reason for the last where it gave one. A plug-in refused a
// frame fails its render with no more than its API's generic failure: the host says what it saw.
struct FrameRefusals {
  int count = 0;
  std::string lastReason;
};
FrameRefusals RefusedFrames();
// Counts a frame the host could not give a plug-in, with the device's reason where it gave one.
void CountRefusedFrame(const std::string& reason);
// Frames made and not disposed of.
int OutstandingGpuFrames();

// What the PPix suites answer about a frame; null for a handle that is not a live frame.
struct GpuFrameInfo {
  uint32_t deviceIndex;
  PrPixelFormat format;
  int32_t width;
  int32_t height;
  int32_t rowBytes;
  uint32_t aspectNumerator;
  uint32_t aspectDenominator;
  prFieldType fieldOrder;
  void* data;  // CUdeviceptr (test CUDA device), cl_mem (OpenCL) or host memory
  size_t size;
};
GpuFrameInfo* FindGpuFrame(PPixHand frame);

// Copies a picture of `height` rows of width x bytes-per-pixel bytes, `pictureRowBytes` apart,
// into or out of a frame's device memory. false when the device refuses, with its reason in
// `reason` (when not null) where it gives one.
bool WriteGpuFrame(PPixHand frame, const void* picture, int32_t pictureRowBytes,
                   std::string* reason = nullptr);
bool ReadGpuFrame(PPixHand frame, void* picture, int32_t pictureRowBytes,
                  std::string* reason = nullptr);

// IEEE half floats of the 16-bit GPU frames, rounded to nearest even.
uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

}  // namespace host
