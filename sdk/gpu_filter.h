// Our declarations of the video editor's GPU filter API: the entry a plug-in exports, the
// callbacks record it fills, the filter base class its instances derive from, the render
// parameters, frames (PPixHand) and the suites a GPU filter uses. Names and values are the host
// API's; layouts are this project's own, shared with the bundled host. The device info
// (PrGPUDeviceInfo) and the video segment suite are in premiere_types.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_effect.h"
#include "ae_suites.h"
#include "premiere_types.h"

extern "C" {

// A frame of the host: in host memory or, for the GPU filter API, in device memory.
struct PPix;
using PPixHand = PPix*;

struct prRect {
  int32_t left, top, right, bottom;
};

using prFieldType = int32_t;
enum : prFieldType {
  prFieldsNone = 0,
  prFieldsUpperFirst = 1,
  prFieldsLowerFirst = 2,
};

// --- MediaCore GPU Device Suite ---------------------------------------------------------------
constexpr const char* kPrSDKGPUDeviceSuite = "MediaCore GPU Device Suite";
constexpr int32_t kPrSDKGPUDeviceSuiteVersion2 = 2;

struct PrSDKGPUDeviceSuite {
  prSuiteError (*GetDeviceCount)(uint32_t* count);
  prSuiteError (*GetDeviceInfo)(uint32_t suiteVersion, uint32_t deviceIndex,
                                PrGPUDeviceInfo* info);
  // Serialises the device's use by several clients; held around a filter's own device work.
  prSuiteError (*AcquireExclusiveDeviceAccess)(uint32_t deviceIndex);
  prSuiteError (*ReleaseExclusiveDeviceAccess)(uint32_t deviceIndex);
  prSuiteError (*AllocateDeviceMemory)(uint32_t deviceIndex, size_t size, void** memory);
  prSuiteError (*FreeDeviceMemory)(uint32_t deviceIndex, void* memory);
  // A new frame in the device's memory; the caller owns it (PPix suite Dispose).
  prSuiteError (*CreateGPUPPix)(uint32_t deviceIndex, PrPixelFormat pixelFormat, int32_t width,
                                int32_t height, int32_t parNumerator, int32_t parDenominator,
                                prFieldType fieldType, PPixHand* frame);
  // The frame's device data: a CUdeviceptr (CUDA) or a cl_mem (OpenCL).
  prSuiteError (*GetGPUPPixData)(PPixHand frame, void** data);
  prSuiteError (*GetGPUPPixDeviceIndex)(PPixHand frame, uint32_t* deviceIndex);
  prSuiteError (*GetGPUPPixSize)(PPixHand frame, size_t* size);
};

// --- MediaCore GPU Image Processing Suite -----------------------------------------------------
constexpr const char* kPrSDKGPUImageProcessingSuite = "MediaCore GPU Image Processing Suite";
constexpr int32_t kPrSDKGPUImageProcessingSuiteVersion1 = 1;

struct PrSDKGPUImageProcessingSuite {
  prSuiteError (*PixelFormatConvert)(uint32_t deviceIndex, PPixHand source, PPixHand destination);
};

// --- Premiere PPix Suite ----------------------------------------------------------------------
constexpr const char* kPrSDKPPixSuite = "Premiere PPix Suite";
constexpr int32_t kPrSDKPPixSuiteVersion1 = 1;

struct PrSDKPPixSuite {
  prSuiteError (*Dispose)(PPixHand frame);
  prSuiteError (*GetPixels)(PPixHand frame, int32_t requestedAccess, char** pixels);
  prSuiteError (*GetBounds)(PPixHand frame, prRect* bounds);
  prSuiteError (*GetRowBytes)(PPixHand frame, int32_t* rowBytes);
  prSuiteError (*GetPixelAspectRatio)(PPixHand frame, uint32_t* numerator,
                                      uint32_t* denominator);
  prSuiteError (*GetPixelFormat)(PPixHand frame, PrPixelFormat* pixelFormat);
};

// --- Premiere PPix 2 Suite --------------------------------------------------------------------
constexpr const char* kPrSDKPPix2Suite = "Premiere PPix 2 Suite";
constexpr int32_t kPrSDKPPix2SuiteVersion3 = 3;

struct PrSDKPPix2Suite {
  prSuiteError (*GetSize)(PPixHand frame, size_t* size);
  prSuiteError (*GetFieldOrder)(PPixHand frame, prFieldType* fieldType);
};

// --- The filter's records ---------------------------------------------------------------------

// One filter instance as the host keeps it: on one device, for one node of one timeline.
struct PrGPUFilterInstance {
  SPBasicSuite* piSuites;
  PrTimelineID inTimelineID;
  int32_t inNodeID;
  uint32_t inDeviceIndex;
  void* ioPrivatePluginData;  // the plug-in's object, set by create instance
  int32_t outIsRealtime;
};

// What the host asks of one render. inClipTime comes first: the time at which parameters are
// read.
struct PrGPUFilterRenderParams {
  PrTime inClipTime;
  PrTime inSequenceTime;
  PrTime inRenderTicksPerFrame;
  float inRenderPARNum;
  float inRenderPARDen;
};

enum PrGPUFilterFrameDependencyType : int32_t {
  PrGPUDependency_InputFrame = 0,
  PrGPUDependency_Precompute = 1,
  PrGPUDependency_FieldSeparation = 2,
};

struct PrGPUFilterFrameDependency {
  PrGPUFilterFrameDependencyType outDependencyType;
  int32_t outTrackID;
  PrTime outSequenceTime;
  int32_t outPrecomputePixelFormat;
  int32_t outPrecomputeFrameWidth;
  int32_t outPrecomputeFrameHeight;
  uint32_t outPrecomputeFrameParNumerator;
  uint32_t outPrecomputeFrameParDenominator;
  prFieldType outPrecomputeFrameFieldType;
  size_t outPrecomputeCustomDataSize;
  int32_t outNeedsFieldSeparation;
};

// The five callbacks of a registered filter.
struct PrGPUFilter {
  prSuiteError (*CreateInstance)(PrGPUFilterInstance* instance);
  prSuiteError (*DisposeInstance)(PrGPUFilterInstance* instance);
  prSuiteError (*GetFrameDependencies)(PrGPUFilterInstance* instance,
                                       const PrGPUFilterRenderParams* renderParams,
                                       int32_t* queryIndex,
                                       PrGPUFilterFrameDependency* dependency);
  prSuiteError (*Precompute)(PrGPUFilterInstance* instance,
                             const PrGPUFilterRenderParams* renderParams, int32_t index,
                             PPixHand frame);
  prSuiteError (*Render)(PrGPUFilterInstance* instance,
                         const PrGPUFilterRenderParams* renderParams, const PPixHand* frames,
                         size_t frameCount, PPixHand* outFrame);
};

struct PrGPUFilterInfo {
  uint32_t outInterfaceVersion;
  const char* outMatchName;  // empty: the filter is matched to the effect of the same library
};

constexpr uint32_t PrSDKGPUFilterInterfaceVersion = 1;

// The exported entry, "xGPUFilterEntry". At startup (inStartup non-zero) it fills the filter's
// callbacks and info for filter *ioIndex; at shutdown it releases what startup made.
using PrGPUFilterEntry = prSuiteError (*)(uint32_t inHostInterfaceVersion, int32_t* ioIndex,
                                          int32_t inStartup, SPBasicSuite* piSuites,
                                          PrGPUFilter* outFilter, PrGPUFilterInfo* outFilterInfo);

}  // extern "C"

// The base class of a GPU filter's instances. Its virtual operations, in slot order: the
// destructor, Initialize, GetFrameDependencies, Precompute and Render. The members are what the
// base initialisation keeps of the instance and its device.
class PrGPUFilterBase {
 public:
  virtual ~PrGPUFilterBase();

  // Keeps the ids and the device info and acquires the filter's suites. Returns 0; a suite the
  // host does not offer stays null (the transition suite outside a transition).
  virtual prSuiteError Initialize(PrGPUFilterInstance* instance);
  virtual prSuiteError GetFrameDependencies(const PrGPUFilterRenderParams* renderParams,
                                            int32_t* queryIndex,
                                            PrGPUFilterFrameDependency* dependency);
  // Not implemented unless a filter overrides it.
  virtual prSuiteError Precompute(const PrGPUFilterRenderParams* renderParams, int32_t index,
                                  PPixHand frame);
  virtual prSuiteError Render(const PrGPUFilterRenderParams* renderParams,
                              const PPixHand* frames, size_t frameCount, PPixHand* outFrame) = 0;

  // Reads a property of the instance's node as a 64-bit integer; *value keeps what the caller
  // set when the property cannot be read. Returns the video segment suite's result.
  prSuiteError GetProperty(const char* key, int64_t* value) const;

  SPBasicSuite* suites = nullptr;
  const PrSDKGPUDeviceSuite* gpuDeviceSuite = nullptr;
  const PrSDKGPUImageProcessingSuite* gpuImageProcessingSuite = nullptr;
  const PrSDKMemoryManagerSuite* memoryManagerSuite = nullptr;
  const PrSDKPPixSuite* ppixSuite = nullptr;
  const PrSDKPPix2Suite* ppix2Suite = nullptr;
  const PF_TransitionSuite1* transitionSuite = nullptr;
  const PrSDKVideoSegmentSuite* videoSegmentSuite = nullptr;
  PrTimelineID timelineId = 0;
  int32_t nodeId = 0;
  uint32_t deviceIndex = 0;
  PrGPUDeviceInfo deviceInfo{};
};
