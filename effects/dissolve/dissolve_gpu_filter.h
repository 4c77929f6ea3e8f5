// The Dissolve plug-in's GPU filter: instead of OpenGL, each frame is one launch of its own
// kernel on the host's device frames, kCrossDissolveCUDA on CUDA devices and
// "CrossDissolveKernel" on OpenCL devices.
#pragma once

#include <cstdint>

#include "framework/compute/opencl.h"
#include "sdk/gpu_filter.h"

// Devices 0 to 12 are accepted (the OpenGL plug-ins stop at 11).
constexpr uint32_t kDissolveDeviceCount = 13;

// The framework's OpenGL filter class has the same name; Dissolve's lives in a namespace of its
// own so that both can be compiled into this plug-in.
namespace dissolve {

class OrvaneGPUtransition : public PrGPUFilterBase {
 public:
  // Refuses (suiteError_Fail) a disabled GPU path, a device index above 12, a use outside a
  // transition, an OpenCL device below 1.1 or whose kernel cannot be built, and every framework
  // but CUDA and OpenCL; accepts otherwise, as a realtime filter.
  prSuiteError Initialize(PrGPUFilterInstance* instance) override;
  // Not implemented in a transition; outside one, the "Input" layer's track.
  prSuiteError GetFrameDependencies(const PrGPUFilterRenderParams* renderParams,
                                    int32_t* queryIndex,
                                    PrGPUFilterFrameDependency* dependency) override;
  // Creates the output like the first present frame and launches the device's kernel on it.
  // suiteError_Fail for fewer than two frames, none present, an input that does not cover the
  // output in the output's format, no output frame, or a launch that fails (the new frame is
  // then disposed of); 0 otherwise. CUDA frames are complete on return, OpenCL ones are queued.
  // The CUDA kernel is loaded from the library's image at the first render in the device's
  // context; a CUDA device without a driver, or whose driver refuses the image, fails each frame.
  prSuiteError Render(const PrGPUFilterRenderParams* renderParams, const PPixHand* frames,
                      size_t frameCount, PPixHand* outFrame) override;

  cl_command_queue openClQueue = nullptr;  // the device's queue, on OpenCL devices
  cl_kernel openClKernel = nullptr;        // the device's kernel from the cache, shared
};

}  // namespace dissolve

// The factory that xGPUFilterEntry's create-instance callback calls.
PrGPUFilterBase* CreateDissolveGpuFilter();

// Sets the filter's OpenCL queue and kernel: the kernel cached for its device, or one built now
// from the stored source and cached for the life of the process. Instances that initialise on
// one device at the same time get one kernel. suiteError_Fail for a device below OpenCL 1.1 (or
// whose version cannot be read), a device index above 12, or a kernel that cannot be built.
prSuiteError DissolveBuildOpenClKernel(dissolve::OrvaneGPUtransition& filter);
