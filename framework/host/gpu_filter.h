// The GPU filter of the OpenGL plug-ins: the render job that OrvaneGPUtransition hands to the
// plug-in's GPU render worker, the class itself, and the steps of its render that other GPU
// filters of the system share.
#pragma once

#include <cstdint>

#include "framework/host/plugin.h"
#include "framework/host/render_job.h"
#include "sdk/gpu_filter.h"

// The GL internal formats a GPU job's frames are handled as.
constexpr uint32_t GlRgba32f = 0x8814;  // GL_RGBA32F: PrPixelFormat_GPU_BGRA_4444_32f frames
constexpr uint32_t GlRgba16f = 0x881A;  // GL_RGBA16F: every other GPU format (16-bit float)

// Device slots of the GPU path: device indices 0 to 11.
constexpr uint32_t GpuDeviceLimit = 12;

// The GPU render job. Built zero-filled on OrvaneGPUtransition::Render's stack; the worker copies
// it whole at its start. All three frames share width, height and bytesPerPixel; pitches are in
// pixels.
struct MyGPUThreadInData {
  uint32_t glInternalFormat;  // GlRgba32f or GlRgba16f
  const PrGPUFilterRenderParams* renderParams;  // the worker reads parameters at inClipTime
  const PrSDKVideoSegmentSuite* videoSegmentSuite;
  int32_t nodeId;
  float progress;     // completion, inside the Start-End window
  float pixelAspect;  // of the reference frame; not halved for fields
  int32_t deviceIndex;  // the GPU context slot
  const PrGPUDeviceInfo* deviceInfo;
  int32_t bytesPerPixel;  // 16 or 8
  void* frameA;    // device data of clip A; null when absent or missing
  void* frameB;    // device data of clip B; null when absent or missing
  void* frameOut;  // device data of the output frame
  int32_t width;
  int32_t height;
  uint32_t flags;  // TransitionInputFlags
  int32_t pitchB;  // 0 when clip B is absent or missing
  int32_t pitchA;  // 0 when clip A is absent or missing
  int32_t pitchOut;
  const PrSDKGPUDeviceSuite* gpuDeviceSuite;  // null: the worker paints error 1
  // Set by the worker when the frame failed and not even its error frame reached the output
  // frame, which then holds no picture.
  bool errorFrameLost;
};

// The GPU filter of the OpenGL plug-ins. It adds no members to the base.
class OrvaneGPUtransition : public PrGPUFilterBase {
 public:
  // Refuses (suiteError_Fail) a disabled GPU path, a device index of 12 or more, a use outside a
  // transition, a CUDA driver below 5050, an OpenCL device below 1.1 and any framework but CUDA,
  // OpenCL or Metal; accepts otherwise.
  prSuiteError Initialize(PrGPUFilterInstance* instance) override;
  prSuiteError GetFrameDependencies(const PrGPUFilterRenderParams* renderParams,
                                    int32_t* queryIndex,
                                    PrGPUFilterFrameDependency* dependency) override;
  // Builds the job and runs the plug-in's GPU worker on its own thread under RenderMutex.
  // suiteError_Fail, with the output untouched, for fewer than two frames, no frame present or
  // no output frame; suiteError_Fail, with no output frame handed back, when the worker could
  // neither render the frame nor paint its error frame into it; otherwise 0, whatever the
  // worker painted.
  prSuiteError Render(const PrGPUFilterRenderParams* renderParams, const PPixHand* frames,
                      size_t frameCount, PPixHand* outFrame) override;
};

// The driver check of Initialize on CUDA devices: 0 from driver version 5050 on, else
// suiteError_Fail (also without a driver).
prSuiteError CheckCudaDriverVersion(const PrGPUFilterBase& filter);
// The version check of Initialize on OpenCL devices: 0 for a device whose version text reads
// "OpenCL 1.1" or later, else suiteError_Fail (also when the text cannot be read).
prSuiteError CheckOpenClVersion(const PrGPUFilterBase& filter);
// Whether a CL_DEVICE_VERSION text ("OpenCL <major>.<minor> <vendor text>") names 1.1 or later;
// a text that does not parse reads as version 0.
bool OpenClVersionAccepted(const char* text);

// --- Render steps shared by the system's GPU filters ------------------------------------------

// The answer to GetFrameDependencies: not implemented inside a transition; outside one, one
// input frame of the track that the "Input" layer (GPU index inputGpuIndex) names, at the
// sequence time.
prSuiteError InputFrameDependencies(const PrGPUFilterBase& filter,
                                    const PrGPUFilterRenderParams* renderParams,
                                    int32_t* queryIndex, PrGPUFilterFrameDependency* dependency,
                                    int32_t inputGpuIndex);

// The completion of the render: clip time over the node's duration (or the plug-in's gpuTiming
// of them), clamped to 0..1 and mapped into the Start-End window (Start lowered to End when
// above it). `worker`, when given, receives the worker call of the frame: the one the plug-in's
// gpuTiming names, else its renderWorkerGpu.
float GpuCompletion(const PrGPUFilterBase& filter, const PrGPUFilterRenderParams& renderParams,
                    GpuWorkerCall* worker = nullptr);

// What the output frame takes from the reference frame (frame 0, else frame 1).
struct ReferenceFrame {
  uint32_t deviceIndex;
  PrPixelFormat pixelFormat;  // PrPixelFormat_Invalid when the host gives none
  int32_t width;
  int32_t height;
  uint32_t aspectNumerator;
  uint32_t aspectDenominator;
  prFieldType fieldOrder;
};
ReferenceFrame DescribeReferenceFrame(const PrGPUFilterBase& filter, PPixHand reference);

// 16 for PrPixelFormat_GPU_BGRA_4444_32f, 8 for every other format.
int32_t GpuBytesPerPixel(PrPixelFormat format);
