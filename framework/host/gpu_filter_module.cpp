/*
 * Registers one GPU filter with the host and routes its five callbacks to a PrGPUFilterBase kept
 * in each instance's ioPrivatePluginData. CreateInstance builds the filter through
 * ThisPlugin.createGpuFilter and calls Initialize, which acquires the host suites and the device
 * info. DisposeInstance deletes the filter, and the base destructor releases each suite that was
 * acquired. Each callback that reaches a filter method catches every exception and turns it into
 * suiteError_Fail. The base class answers GetFrameDependencies and Precompute as not implemented
 * and reads integer node properties for derived filters.
 */
#include "framework/host/gpu_filter_module.h"

#include <cstdlib>
#include <new>

#include "framework/host/plugin.h"

namespace {

// Returns null when the basic suite or its AcquireSuite is absent, or when the acquire returns
// non-zero; ReleaseKept must later be given the same name and version.
template <typename Suite>
const Suite* AcquireKept(SPBasicSuite* basic, const char* name, int32_t version) {
  const void* suite = nullptr;
  if (!basic || !basic->AcquireSuite || basic->AcquireSuite(name, version, &suite) != 0)
    return nullptr;
  return static_cast<const Suite*>(suite);
}

// A null pointer means the suite was never acquired, so nothing is released.
void ReleaseKept(SPBasicSuite* basic, const void* suite, const char* name, int32_t version) {
  if (suite && basic && basic->ReleaseSuite) basic->ReleaseSuite(name, version);
}

// Null for a null instance, and also before CreateInstance has stored a filter or after
// DisposeInstance has cleared it.
PrGPUFilterBase* FilterOf(const PrGPUFilterInstance* instance) {
  return instance ? static_cast<PrGPUFilterBase*>(instance->ioPrivatePluginData) : nullptr;
}

// No C++ exception may cross into the host: a filter whose construction, or a render whose
// thread, fails for want of resources ends the callback with a failure.
prSuiteError CreateInstance(PrGPUFilterInstance* instance) {
  if (!instance || !ThisPlugin.createGpuFilter) return suiteError_Fail;
  PrGPUFilterBase* filter = nullptr;
  prSuiteError result = suiteError_Fail;
  try {
    filter = ThisPlugin.createGpuFilter();
    // Initialize runs inside the try, so a throw from it also ends in failure.
    if (filter) result = filter->Initialize(instance);
  } catch (...) {
    result = suiteError_Fail;
  }
  // A filter that failed is deleted here and never stored; its destructor releases whatever
  // Initialize acquired.
  if (!filter || result < 0) {
    delete filter;
    // Initialize's own negative code is passed through; a null factory result gives
    // suiteError_Fail.
    return result < 0 ? result : suiteError_Fail;
  }
  instance->ioPrivatePluginData = filter;
  return result;
}

prSuiteError DisposeInstance(PrGPUFilterInstance* instance) {
  if (!instance) return suiteError_InvalidParms;
  // A second dispose finds null and deletes nothing.
  delete FilterOf(instance);
  instance->ioPrivatePluginData = nullptr;
  return suiteError_NoError;
}

prSuiteError GetFrameDependencies(PrGPUFilterInstance* instance,
                                  const PrGPUFilterRenderParams* renderParams,
                                  int32_t* queryIndex, PrGPUFilterFrameDependency* dependency) {
  PrGPUFilterBase* filter = FilterOf(instance);
  if (!filter) return suiteError_InvalidParms;
  try {
    return filter->GetFrameDependencies(renderParams, queryIndex, dependency);
  } catch (...) {
    return suiteError_Fail;
  }
}

prSuiteError Precompute(PrGPUFilterInstance* instance,
                        const PrGPUFilterRenderParams* renderParams, int32_t index,
                        PPixHand frame) {
  PrGPUFilterBase* filter = FilterOf(instance);
  if (!filter) return suiteError_InvalidParms;
  try {
    return filter->Precompute(renderParams, index, frame);
  } catch (...) {
    return suiteError_Fail;
  }
}

prSuiteError Render(PrGPUFilterInstance* instance, const PrGPUFilterRenderParams* renderParams,
                    const PPixHand* frames, size_t frameCount, PPixHand* outFrame) {
  PrGPUFilterBase* filter = FilterOf(instance);
  if (!filter) return suiteError_InvalidParms;
  try {
    return filter->Render(renderParams, frames, frameCount, outFrame);
  } catch (...) {
    return suiteError_Fail;
  }
}

}  // namespace

// Releases in the reverse of the order Initialize acquires in.
PrGPUFilterBase::~PrGPUFilterBase() {
  ReleaseKept(suites, videoSegmentSuite, kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion6);
  ReleaseKept(suites, transitionSuite, kPFTransitionSuite, kPFTransitionSuiteVersion1);
  ReleaseKept(suites, ppix2Suite, kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion3);
  ReleaseKept(suites, ppixSuite, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion1);
  ReleaseKept(suites, memoryManagerSuite, kPrSDKMemoryManagerSuite,
              kPrSDKMemoryManagerSuiteVersion4);
  ReleaseKept(suites, gpuImageProcessingSuite, kPrSDKGPUImageProcessingSuite,
              kPrSDKGPUImageProcessingSuiteVersion1);
  ReleaseKept(suites, gpuDeviceSuite, kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion2);
}

prSuiteError PrGPUFilterBase::Initialize(PrGPUFilterInstance* instance) {
  // Kept for the destructor, which releases each suite through it.
  suites = instance->piSuites;
  timelineId = instance->inTimelineID;
  nodeId = instance->inNodeID;
  deviceIndex = instance->inDeviceIndex;
  gpuDeviceSuite = AcquireKept<PrSDKGPUDeviceSuite>(suites, kPrSDKGPUDeviceSuite,
                                                    kPrSDKGPUDeviceSuiteVersion2);
  gpuImageProcessingSuite = AcquireKept<PrSDKGPUImageProcessingSuite>(
      suites, kPrSDKGPUImageProcessingSuite, kPrSDKGPUImageProcessingSuiteVersion1);
  memoryManagerSuite = AcquireKept<PrSDKMemoryManagerSuite>(suites, kPrSDKMemoryManagerSuite,
                                                            kPrSDKMemoryManagerSuiteVersion4);
  ppixSuite = AcquireKept<PrSDKPPixSuite>(suites, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion1);
  ppix2Suite = AcquireKept<PrSDKPPix2Suite>(suites, kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion3);
  // Offered only while the filter is applied as a transition.
  transitionSuite = AcquireKept<PF_TransitionSuite1>(suites, kPFTransitionSuite,
                                                     kPFTransitionSuiteVersion1);
  videoSegmentSuite = AcquireKept<PrSDKVideoSegmentSuite>(suites, kPrSDKVideoSegmentSuite,
                                                          kPrSDKVideoSegmentSuiteVersion6);
  // Without a device suite, deviceInfo keeps its prior contents; derived Initialize methods read
  // it.
  if (gpuDeviceSuite)
    gpuDeviceSuite->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion2, deviceIndex, &deviceInfo);
  // Always succeeds; each missing suite is left null for its users to check.
  return suiteError_NoError;
}

prSuiteError PrGPUFilterBase::GetFrameDependencies(const PrGPUFilterRenderParams*, int32_t*,
                                                   PrGPUFilterFrameDependency*) {
  return suiteError_NotImplemented;
}

prSuiteError PrGPUFilterBase::Precompute(const PrGPUFilterRenderParams*, int32_t, PPixHand) {
  return suiteError_NotImplemented;
}

prSuiteError PrGPUFilterBase::GetProperty(const char* key, int64_t* value) const {
  if (!videoSegmentSuite || !videoSegmentSuite->GetNodeProperty) return suiteError_Fail;
  PrMemoryPtr text = nullptr;
  const prSuiteError result = videoSegmentSuite->GetNodeProperty(nodeId, key, &text);
  // The text is parsed as a base-10 integer; value is written only on success with text.
  if (result == suiteError_NoError && text) *value = std::strtoll(text, nullptr, 10);
  // The host's text is freed through the memory manager, when one was acquired.
  if (text && memoryManagerSuite) memoryManagerSuite->PrDisposePtr(text);
  // A call that returns no text is a failure, even if the suite reported success.
  return text ? result : suiteError_Fail;
}

prSuiteError GpuFilterEntry(uint32_t, int32_t* ioIndex, int32_t startup, SPBasicSuite*,
                            PrGPUFilter* outFilter, PrGPUFilterInfo* outFilterInfo) {
  // Shutdown calls do nothing.
  if (!startup) return suiteError_NoError;
  if (!ioIndex || !outFilter || !outFilterInfo) return suiteError_InvalidParms;
  // One filter per library.
  if (*ioIndex != 0) return suiteError_InvalidParms;
  outFilter->CreateInstance = CreateInstance;
  outFilter->DisposeInstance = DisposeInstance;
  outFilter->GetFrameDependencies = GetFrameDependencies;
  outFilter->Precompute = Precompute;
  outFilter->Render = Render;
  outFilterInfo->outInterfaceVersion = PrSDKGPUFilterInterfaceVersion;
  // The match name is empty.
  outFilterInfo->outMatchName = "";
  return suiteError_NoError;
}
