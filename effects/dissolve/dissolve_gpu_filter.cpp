#include "effects/dissolve/dissolve_gpu_filter.h"

#include "effects/dissolve/dissolve_cuda.h"
#include "effects/dissolve/dissolve_opencl.h"
#include "effects/dissolve/dissolve_params.h"
#include "effects/dissolve/dissolve_timing.h"
#include "framework/host/booooost.h"
#include "framework/host/gpu_filter.h"
#include "framework/host/param_reader.h"
#include "framework/host/process_state.h"

namespace {

// One kernel per device index, built by the first instance on that device and never released.
// A kernel works only in the context it was built in: a device index whose context the host has
// replaced gets a new kernel. (A cached kernel keeps its context alive, so no new context can
// take the old one's address.)
struct CachedKernel {
  cl_context context;
  cl_kernel kernel;
};
CachedKernel DissolveOpenClKernelCache[kDissolveDeviceCount];

// The CUDA kernel per device index, loaded by the first CUDA render in that device's context and
// kept with the context. The result of the load is kept too: a device whose driver refuses the
// image fails every frame without loading it again.
struct CachedCudaKernel {
  CUcontext context;  // null: nothing loaded yet
  CUresult loaded;
  CUfunction kernel;
};
CachedCudaKernel DissolveCudaKernelCache[kDissolveDeviceCount];

// Held from a look-up in either cache to the store of a new kernel.
booooost::mutex DissolveKernelCacheMutex;

// A frame's device data with its pitch in pixels; null and 0 without a frame.
struct DeviceFrame {
  void* data = nullptr;
  int32_t pitch = 0;
};

DeviceFrame DeviceFrameOf(const PrGPUFilterBase& filter, PPixHand frame, int32_t bytesPerPixel) {
  DeviceFrame device;
  if (!frame) return device;
  int32_t rowBytes = 0;
  filter.gpuDeviceSuite->GetGPUPPixData(frame, &device.data);
  filter.ppixSuite->GetRowBytes(frame, &rowBytes);
  device.pitch = rowBytes / bytesPerPixel;
  return device;
}

// The kernels take no input sizes: they read every input at each output pixel with the output's
// format. An input of another format, smaller than the output, or whose rows are shorter than the
// output's width would be read beyond its memory.
bool CoversOutput(const PrGPUFilterBase& filter, PPixHand frame, const ReferenceFrame& output) {
  if (!frame) return true;
  const ReferenceFrame input = DescribeReferenceFrame(filter, frame);
  const DeviceFrame device = DeviceFrameOf(filter, frame, GpuBytesPerPixel(output.pixelFormat));
  return input.pixelFormat == output.pixelFormat && input.width >= output.width &&
         input.height >= output.height && device.pitch >= output.width;
}

// The device's kCrossDissolveCUDA in `context`, which is current: loaded on the first call in
// that context, or the failure of that load.
CUresult CudaKernelFor(const CudaDriverApi& cuda, uint32_t deviceIndex, CUcontext context,
                       CUfunction* kernel) {
  booooost::mutex::scoped_lock lock(DissolveKernelCacheMutex);
  CachedCudaKernel& cached = DissolveCudaKernelCache[deviceIndex];
  if (cached.context != context) {
    CUfunction loaded = nullptr;
    const CUresult result = DissolveLoadCudaKernel(cuda, &loaded);
    cached = {context, result, loaded};
  }
  *kernel = cached.kernel;
  return cached.loaded;
}

// One launch of kCrossDissolveCUDA on the host's stream, in the host's context of the device,
// which is made current on the calling thread for the launch only. A CUDA result; without a
// CUDA driver, CUDA_ERROR_NO_DEVICE.
CUresult RenderCuda(const dissolve::OrvaneGPUtransition& filter, const DeviceFrame& a,
                    const DeviceFrame& b, const DeviceFrame& out, int32_t is16f, int32_t width,
                    int32_t height, float q, int32_t type) {
  const CudaDriverApi* cuda = CudaDriver();
  if (!cuda) return CUDA_ERROR_NO_DEVICE;
  const auto context = static_cast<CUcontext>(filter.deviceInfo.outContextHandle);
  CUresult status = cuda->cuCtxPushCurrent_v2(context);
  if (status != CUDA_SUCCESS) return status;
  CUfunction kernel = nullptr;
  status = CudaKernelFor(*cuda, filter.deviceIndex, context, &kernel);
  if (status == CUDA_SUCCESS)
    status = DissolveLaunchCudaKernel(
        *cuda, kernel, static_cast<CUstream>(filter.deviceInfo.outCommandQueueHandle), a.data,
        b.data, out.data, a.pitch, b.pitch, out.pitch, is16f, width, height, q, type);
  CUcontext popped = nullptr;
  cuda->cuCtxPopCurrent_v2(&popped);
  return status;
}

}  // namespace

namespace dissolve {

prSuiteError OrvaneGPUtransition::Initialize(PrGPUFilterInstance* instance) {
  PrGPUFilterBase::Initialize(instance);
  if (GpuDisabledFlag) return suiteError_Fail;
  if (deviceIndex >= kDissolveDeviceCount) return suiteError_Fail;
  instance->outIsRealtime = 1;
  if (!transitionSuite) return suiteError_Fail;
  switch (deviceInfo.outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA:
      return suiteError_NoError;
    case PrGPUDeviceFramework_OpenCL:
      return DissolveBuildOpenClKernel(*this);
    default:
      // Metal included: there is no kernel for it, and a refusal sends the host to the CPU path.
      return suiteError_Fail;
  }
}

prSuiteError OrvaneGPUtransition::GetFrameDependencies(const PrGPUFilterRenderParams* renderParams,
                                                       int32_t* queryIndex,
                                                       PrGPUFilterFrameDependency* dependency) {
  return InputFrameDependencies(*this, renderParams, queryIndex, dependency, DissolveInput - 1);
}

prSuiteError OrvaneGPUtransition::Render(const PrGPUFilterRenderParams* renderParams,
                                         const PPixHand* frames, size_t frameCount,
                                         PPixHand* outFrame) {
  if (frameCount < 2 || !frames || (!frames[0] && !frames[1]) || !renderParams || !outFrame ||
      !gpuDeviceSuite || !ppixSuite)
    return suiteError_Fail;

  int64_t duration = 0;
  GetProperty(transitionSuite ? kVideoSegmentProperty_Transition_TransitionDuration
                              : kVideoSegmentProperty_Effect_EffectDuration,
              &duration);
  const float progress = DissolveProgress(renderParams->inClipTime, duration);
  DissolveParams p{};
  DissolveReadParams(GpuReader({videoSegmentSuite, nodeId, renderParams->inClipTime}), p);
  const float q = DissolveEasedCompletion(progress, p.start, p.end, p.easeIn, p.easeOut);

  const ReferenceFrame ref = DescribeReferenceFrame(*this, frames[0] ? frames[0] : frames[1]);
  if (!CoversOutput(*this, frames[0], ref) || !CoversOutput(*this, frames[1], ref))
    return suiteError_Fail;
  PPixHand output = nullptr;
  gpuDeviceSuite->CreateGPUPPix(ref.deviceIndex, ref.pixelFormat, ref.width, ref.height,
                                int32_t(ref.aspectNumerator), int32_t(ref.aspectDenominator),
                                ref.fieldOrder, &output);
  if (!output) return suiteError_Fail;

  const int32_t bytesPerPixel = GpuBytesPerPixel(ref.pixelFormat);
  const int32_t is16f = ref.pixelFormat == PrPixelFormat_GPU_BGRA_4444_32f ? 0 : 1;
  const DeviceFrame a = DeviceFrameOf(*this, frames[0], bytesPerPixel);
  const DeviceFrame b = DeviceFrameOf(*this, frames[1], bytesPerPixel);
  const DeviceFrame out = DeviceFrameOf(*this, output, bytesPerPixel);

  int status;
  if (deviceInfo.outDeviceFramework == PrGPUDeviceFramework_CUDA) {
    status = RenderCuda(*this, a, b, out, is16f, ref.width, ref.height, q, p.type);
  } else {
    const OpenClApi* cl = OpenCl();
    status = cl && openClKernel
                 ? DissolveEnqueueOpenClKernel(
                       *cl, openClQueue, openClKernel, static_cast<cl_mem>(a.data), a.pitch,
                       static_cast<cl_mem>(b.data), b.pitch, static_cast<cl_mem>(out.data),
                       out.pitch, is16f, ref.width, ref.height, q, p.type)
                 : CL_INVALID_KERNEL;
  }
  if (status != 0) {
    // A frame that was never drawn goes back to the host unseen.
    ppixSuite->Dispose(output);
    return suiteError_Fail;
  }
  *outFrame = output;
  return suiteError_NoError;
}

}  // namespace dissolve

PrGPUFilterBase* CreateDissolveGpuFilter() { return new dissolve::OrvaneGPUtransition; }

prSuiteError DissolveBuildOpenClKernel(dissolve::OrvaneGPUtransition& filter) {
  if (CheckOpenClVersion(filter) != suiteError_NoError) return suiteError_Fail;
  if (filter.deviceIndex >= kDissolveDeviceCount) return suiteError_Fail;
  filter.openClQueue = static_cast<cl_command_queue>(filter.deviceInfo.outCommandQueueHandle);

  const auto context = static_cast<cl_context>(filter.deviceInfo.outContextHandle);
  booooost::mutex::scoped_lock lock(DissolveKernelCacheMutex);
  CachedKernel& cached = DissolveOpenClKernelCache[filter.deviceIndex];
  if (!cached.kernel || cached.context != context) {
    // The version check above bound OpenCL.
    cl_kernel kernel = nullptr;
    if (DissolveCreateOpenClKernel(*OpenCl(), context,
                                   static_cast<cl_device_id>(filter.deviceInfo.outDeviceHandle),
                                   &kernel) != CL_SUCCESS)
      return suiteError_Fail;
    cached = {context, kernel};
  }
  filter.openClKernel = cached.kernel;
  return suiteError_NoError;
}
