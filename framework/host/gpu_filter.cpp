/*
 * Runs a plug-in's GPU render for a transition. Initialize checks the device and framework.
 * GetFrameDependencies hands off to InputFrameDependencies. Render sizes an output frame from the
 * reference input and fills a MyGPUThreadInData job with device pointers, pitches, completion and
 * input flags, then runs the plug-in's worker on a thread that it joins at once. GpuCompletion
 * must run before the job is filled, because it yields both the completion value and the worker
 * call. Render holds RenderMutex from the job's construction until it returns, and holds exclusive
 * CUDA device access around the worker thread.
 */
#include "framework/host/gpu_filter.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "framework/compute/cuda_driver.h"
#include "framework/compute/opencl.h"
#include "framework/host/booooost.h"
#include "framework/host/gpu_filter_params.h"
#include "framework/host/param_frame.h"
#include "framework/host/param_reader.h"
#include "framework/host/plugin.h"
#include "framework/host/process_state.h"
#include "framework/timing/progress.h"

namespace {

// The oldest CUDA driver the GPU path runs on (5.5, as cuDriverGetVersion reports it).
constexpr int MinimumCudaDriver = 5050;
// Compared in OpenClVersionAccepted against the parsed CL_DEVICE_VERSION number, widened to
// double.
constexpr double MinimumOpenClVersion = 1.1;

// Exclusive access to a CUDA device that meets the host's minimum, held while the worker runs;
// released on every way out, a thread that cannot be started included.
class ExclusiveDeviceAccess {
 public:
  // Access is taken only for a CUDA device that meets the host's acceleration minimum and only
  // when a device suite exists; otherwise suite_ stays null and the destructor releases nothing.
  explicit ExclusiveDeviceAccess(const PrGPUFilterBase& filter) {
    if (filter.deviceInfo.outDeviceFramework != PrGPUDeviceFramework_CUDA ||
        !filter.deviceInfo.outMeetsMinimumRequirementsForAcceleration || !filter.gpuDeviceSuite)
      return;
    suite_ = filter.gpuDeviceSuite;
    index_ = filter.deviceIndex;
    suite_->AcquireExclusiveDeviceAccess(index_);
  }
  // Releases the same index the constructor acquired, and only when it acquired one.
  ~ExclusiveDeviceAccess() {
    if (suite_) suite_->ReleaseExclusiveDeviceAccess(index_);
  }
  // Not copyable, so each acquire is matched by exactly one release.
  ExclusiveDeviceAccess(const ExclusiveDeviceAccess&) = delete;
  ExclusiveDeviceAccess& operator=(const ExclusiveDeviceAccess&) = delete;

 private:
  // Null means no access was taken.
  const PrSDKGPUDeviceSuite* suite_ = nullptr;
  uint32_t index_ = 0;
};

// The device data and pitch (in pixels) of one frame; both stay 0 without a frame.
void ReadFrameData(const PrGPUFilterBase& filter, PPixHand frame, int32_t bytesPerPixel,
                   void** data, int32_t* pitch) {
  if (!frame) return;
  // rowBytes stays 0 without a PPix suite, which gives pitch 0. Example: a 1920-pixel row of
  // 32-bit float BGRA is 30720 bytes, and at 16 bytes per pixel that gives pitch 1920.
  int32_t rowBytes = 0;
  if (filter.gpuDeviceSuite) filter.gpuDeviceSuite->GetGPUPPixData(frame, data);
  if (filter.ppixSuite) filter.ppixSuite->GetRowBytes(frame, &rowBytes);
  *pitch = rowBytes / bytesPerPixel;
}

// The transition node's inputs as the timeline shows them: an input that cannot be acquired is
// missing, and its frame is not read even when the host passed one; an input whose node flags
// have bit 0 set is flagged.
void WalkNodeInputs(const PrGPUFilterBase& filter, MyGPUThreadInData& job) {
  // Without the segment suite no flags are set, and the frame pointers and pitches that Render
  // read stay as they are.
  const PrSDKVideoSegmentSuite* segments = filter.videoSegmentSuite;
  if (!segments) return;
  int32_t count = 0;
  segments->GetNodeInputCount(filter.nodeId, &count);
  for (int32_t j = 0; j < count; ++j) {
    PrTime offset = 0;
    int32_t input = 0;
    // Input 0 is clip A and every later input is clip B; with more than two inputs, each later one
    // overwrites B's fields.
    const bool first = j == 0;
    // A failed acquire or a zero node ID clears that clip's pointer and pitch, so the worker sees
    // the clip as missing; the release below is skipped because nothing was acquired.
    if (segments->AcquireInputNodeID(filter.nodeId, j, &offset, &input) != suiteError_NoError ||
        input == 0) {
      (first ? job.frameA : job.frameB) = nullptr;
      (first ? job.pitchA : job.pitchB) = 0;
      job.flags |= first ? MissingA : MissingB;
      continue;
    }
    char type[kMaxNodeTypeStringSize] = {};
    prPluginID hash{};
    int32_t nodeFlags = 0;
    // Only the node flags are used here; the type and hash are filled but ignored.
    segments->GetNodeInfo(input, type, &hash, &nodeFlags);
    if (nodeFlags & 1) job.flags |= first ? FlaggedA : FlaggedB;
    // Every input node that was acquired is released after its info is read.
    segments->ReleaseVideoNodeID(input);
  }
}

}  // namespace

// Allocates with plain new; the caller owns the result.
PrGPUFilterBase* CreateOrvaneGPUtransition() { return new OrvaneGPUtransition; }

prSuiteError CheckCudaDriverVersion(const PrGPUFilterBase&) {
  int version = 0;
  // Without a driver API, or when the call leaves version untouched, version stays 0 and the check
  // fails. CUDA reports major*1000 + minor*10, so 5050 is 5.5 and, for example, 11020 passes.
  if (const CudaDriverApi* cuda = CudaDriver()) cuda->cuDriverGetVersion(&version);
  return version < MinimumCudaDriver ? suiteError_Fail : suiteError_NoError;
}

prSuiteError CheckOpenClVersion(const PrGPUFilterBase& filter) {
  const OpenClApi* cl = OpenCl();
  if (!cl) return suiteError_Fail;
  const auto device = static_cast<cl_device_id>(filter.deviceInfo.outDeviceHandle);
  size_t size = 0;
  // This first query asks only for the text's size; if it fails, size stays 0 and the buffer is a
  // single zero byte, which parses as version 0.
  cl->GetDeviceInfo(device, CL_DEVICE_VERSION, 0, nullptr, &size);
  // One byte more than the text and zero-filled, so that the parse always ends inside the
  // buffer, even when the device does not answer or answers without a terminator.
  std::vector<char> text;
  try {
    // A failed allocation becomes a failed check rather than an exception reaching the host.
    text.assign(size + 1, '\0');
  } catch (const std::bad_alloc&) {
    return suiteError_Fail;
  }
  // The second query writes at most size bytes, which leaves the extra byte for the terminator.
  cl->GetDeviceInfo(device, CL_DEVICE_VERSION, size, text.data(), nullptr);
  text[size] = '\0';
  return OpenClVersionAccepted(text.data()) ? suiteError_NoError : suiteError_Fail;
}

bool OpenClVersionAccepted(const char* text) {
  float version = 0.0f;
  // The "OpenCL " prefix must match, or version stays 0.0 and the device is refused. "OpenCL 2.0
  // CUDA" reads 2.0 and passes; "OpenCL 1.0" reads 1.0 and fails.
  std::sscanf(text, "OpenCL %f ", &version);
  // The float read is widened before the comparison: "OpenCL 1.1" reads as 1.10000002.
  return double(version) >= MinimumOpenClVersion;
}

prSuiteError OrvaneGPUtransition::Initialize(PrGPUFilterInstance* instance) {
  // The base call acquires the suites and device info first; every check below reads them.
  PrGPUFilterBase::Initialize(instance);
  // A disabled GPU path is refused before outIsRealtime is set.
  if (GpuDisabledFlag) return suiteError_Fail;
  // Set on every instance that passes the disable check, including one that is refused below.
  instance->outIsRealtime = RealtimeRenderFlag;
  if (deviceIndex >= GpuDeviceLimit) return suiteError_Fail;
  // Without the transition suite the filter is not applied as a transition, and it is refused.
  if (!transitionSuite) return suiteError_Fail;
  // Metal needs no version check; any other framework value falls through to the final failure.
  switch (deviceInfo.outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA:
      return CheckCudaDriverVersion(*this);
    case PrGPUDeviceFramework_OpenCL:
      return CheckOpenClVersion(*this);
    case PrGPUDeviceFramework_Metal:
      return suiteError_NoError;
  }
  return suiteError_Fail;
}

prSuiteError OrvaneGPUtransition::GetFrameDependencies(const PrGPUFilterRenderParams* renderParams,
                                                       int32_t* queryIndex,
                                                       PrGPUFilterFrameDependency* dependency) {
  // Passes the Input layer's effect-API index minus 1; InputFrameDependencies adds the 1 back
  // before reading it.
  return InputFrameDependencies(*this, renderParams, queryIndex, dependency,
                                ThisPlugin.inputParam - 1);
}

prSuiteError OrvaneGPUtransition::Render(const PrGPUFilterRenderParams* renderParams,
                                         const PPixHand* frames, size_t frameCount,
                                         PPixHand* outFrame) {
  // Needs at least two frame slots with at least one frame present; a single missing clip is
  // allowed.
  if (frameCount < 2 || !frames || (!frames[0] && !frames[1]) || !renderParams)
    return suiteError_Fail;
  GpuWorkerCall worker;
  // Computed before the lock; it also chooses the worker call.
  const float progress = GpuCompletion(*this, *renderParams, &worker);
  // The output's format, size, aspect and field order come from frame 0, or from frame 1 when
  // frame 0 is absent.
  const PPixHand reference = frames[0] ? frames[0] : frames[1];
  const ReferenceFrame ref = DescribeReferenceFrame(*this, reference);
  // Derived from the reference frame's format, this sets the pitch of every frame, inputs and
  // output alike.
  const int32_t bytesPerPixel = GpuBytesPerPixel(ref.pixelFormat);

  PPixHand output = nullptr;
  // The output is created on the reference frame's device, which is read from the frame and not
  // taken from deviceIndex.
  if (outFrame && gpuDeviceSuite)
    gpuDeviceSuite->CreateGPUPPix(ref.deviceIndex, ref.pixelFormat, ref.width, ref.height,
                                  int32_t(ref.aspectNumerator), int32_t(ref.aspectDenominator),
                                  ref.fieldOrder, &output);
  // Returns before the handle is written when no output could be created.
  if (!outFrame || !output) return suiteError_Fail;
  *outFrame = output;

  void* dataA = nullptr;
  void* dataB = nullptr;
  void* dataOut = nullptr;
  int32_t pitchA = 0, pitchB = 0, pitchOut = 0;
  ReadFrameData(*this, frames[0], bytesPerPixel, &dataA, &pitchA);
  ReadFrameData(*this, frames[1], bytesPerPixel, &dataB, &pitchB);
  ReadFrameData(*this, output, bytesPerPixel, &dataOut, &pitchOut);

  booooost::mutex::scoped_lock lock(RenderMutex);
  MyGPUThreadInData job;
  // Zero-filling clears every field not set below, errorFrameLost included, so the worker starts
  // with it false.
  std::memset(&job, 0, sizeof job);
  // 32-bit float frames are handled as GL_RGBA32F and all other formats as GL_RGBA16F.
  job.glInternalFormat =
      ref.pixelFormat == PrPixelFormat_GPU_BGRA_4444_32f ? GlRgba32f : GlRgba16f;
  job.renderParams = renderParams;
  job.videoSegmentSuite = videoSegmentSuite;
  job.nodeId = nodeId;
  job.progress = progress;
  // Example: a 10:11 aspect gives about 0.909.
  job.pixelAspect = float(ref.aspectNumerator) / float(ref.aspectDenominator);
  job.deviceIndex = int32_t(deviceIndex);
  job.deviceInfo = &deviceInfo;
  job.bytesPerPixel = bytesPerPixel;
  job.frameA = dataA;
  job.frameB = dataB;
  job.frameOut = dataOut;
  job.width = ref.width;
  job.height = ref.height;
  // Flags start empty; WalkNodeInputs adds the missing and flagged bits.
  job.flags = 0;
  job.pitchB = pitchB;
  job.pitchA = pitchA;
  job.pitchOut = pitchOut;
  job.gpuDeviceSuite = gpuDeviceSuite;
  // Runs after the frame pointers are set, because a missing input clears them.
  WalkNodeInputs(*this, job);

  // Taken after the job is built and held until Render returns, which covers both the worker
  // thread and the disposal of a failed output.
  ExclusiveDeviceAccess access(*this);
  bool painted = false;
  // If the thread cannot be started, painted stays false and the output is disposed below.
  try {
    if (worker) {
      // The thread is joined at once, so the job on this stack stays valid for the worker's whole
      // run.
      booooost::thread(worker, &job).join();
      // Success means the worker got either a picture or an error frame into the output.
      painted = !job.errorFrameLost;
    }
  } catch (const booooost::thread_resource_error&) {
  }
  if (painted) return suiteError_NoError;
  // Without a worker nothing is rendered, and a frame that holds neither its picture nor its
  // error frame shows nothing: the new frame goes back to the host unseen.
  if (ppixSuite) ppixSuite->Dispose(output);
  *outFrame = nullptr;
  return suiteError_Fail;
}

prSuiteError InputFrameDependencies(const PrGPUFilterBase& filter,
                                    const PrGPUFilterRenderParams* renderParams,
                                    int32_t* queryIndex, PrGPUFilterFrameDependency* dependency,
                                    int32_t inputGpuIndex) {
  // Inside a transition the answer is not implemented, before any argument is checked; outside
  // one, a null renderParams or dependency is invalid.
  if (filter.transitionSuite) return suiteError_NotImplemented;
  if (!renderParams || !dependency) return suiteError_InvalidParms;
  // Outside a transition the "Input" layer names a track of the sequence.
  const GpuParamSource source{filter.videoSegmentSuite, filter.nodeId, renderParams->inClipTime};
  dependency->outDependencyType = PrGPUDependency_InputFrame;
  // GetGpuParam subtracts the 1 again, so the record read is at GPU index inputGpuIndex; its
  // mInt32 is taken as the track ID.
  dependency->outTrackID = GetGpuParam(source, inputGpuIndex + 1).mInt32;
  dependency->outSequenceTime = renderParams->inSequenceTime;
  // queryIndex is optional and is set to 0 when given.
  if (queryIndex) *queryIndex = 0;
  return suiteError_NoError;
}

float GpuCompletion(const PrGPUFilterBase& filter, const PrGPUFilterRenderParams& renderParams,
                    GpuWorkerCall* worker) {
  // Stays 0 when the property cannot be read.
  int64_t duration = 0;
  const bool transition = filter.transitionSuite != nullptr;
  // The transition's duration inside a transition, the effect's duration otherwise.
  filter.GetProperty(transition ? kVideoSegmentProperty_Transition_TransitionDuration
                                : kVideoSegmentProperty_Effect_EffectDuration,
                     &duration);
  const ParamReader reader =
      GpuReader({filter.videoSegmentSuite, filter.nodeId, renderParams.inClipTime});
  GpuFrameTiming timing;
  // When the plug-in has gpuTiming, it decides both the progress and the worker; otherwise
  // progress is clip time over duration.
  if (ThisPlugin.gpuTiming)
    timing = ThisPlugin.gpuTiming(reader, renderParams, duration, transition);
  else
    timing.progress = TransitionProgress(renderParams.inClipTime, duration);
  // renderWorkerGpu is the fallback whenever gpuTiming supplied no worker.
  if (!timing.worker && ThisPlugin.renderWorkerGpu) timing.worker = ThisPlugin.renderWorkerGpu;
  if (worker) *worker = std::move(timing.worker);
  float start = ReadPercent(reader, StartParam);
  const float end = ReadPercent(reader, EndParam);
  // Lowering Start to End keeps the window from running backwards. Example: start 0.2, end 0.8 and
  // progress 0.5 give 0.2 + 0.6 * 0.5 = 0.5.
  if (start > end) start = end;
  return start + (end - start) * timing.progress;
}

ReferenceFrame DescribeReferenceFrame(const PrGPUFilterBase& filter, PPixHand reference) {
  // These defaults hold for any suite that is missing: invalid format, 1:1 aspect and zero bounds,
  // which give a 0x0 frame.
  ReferenceFrame ref{};
  ref.pixelFormat = PrPixelFormat_Invalid;
  ref.aspectNumerator = ref.aspectDenominator = 1;
  if (filter.gpuDeviceSuite)
    filter.gpuDeviceSuite->GetGPUPPixDeviceIndex(reference, &ref.deviceIndex);
  prRect bounds{};
  if (filter.ppixSuite) {
    filter.ppixSuite->GetPixelFormat(reference, &ref.pixelFormat);
    filter.ppixSuite->GetBounds(reference, &bounds);
    filter.ppixSuite->GetPixelAspectRatio(reference, &ref.aspectNumerator,
                                          &ref.aspectDenominator);
  }
  if (filter.ppix2Suite) filter.ppix2Suite->GetFieldOrder(reference, &ref.fieldOrder);
  // Right minus left; for example, left 0 and right 1920 give width 1920.
  ref.width = bounds.right - bounds.left;
  ref.height = bounds.bottom - bounds.top;
  return ref;
}

int32_t GpuBytesPerPixel(PrPixelFormat format) {
  return format == PrPixelFormat_GPU_BGRA_4444_32f ? 16 : 8;
}
