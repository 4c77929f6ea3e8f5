// Our declarations of the video editor's own types and suites that effects and GPU filters use
// next to the effect API: pixel formats, times, the memory manager, application info and the
// video segment graph.
#pragma once

#include <cstdint>

#include "ae_effect.h"

extern "C" {

using prSuiteError = int32_t;
enum : prSuiteError {
  suiteError_NoError = 0,
  suiteError_Fail = int32_t(0x80000000),
  suiteError_InvalidParms = int32_t(0x80000001),
  suiteError_NotImplemented = int32_t(0x80000004),
};

using PrPixelFormat = uint32_t;
// Stored little-endian so that the bytes read 'bgra' in memory.
enum : PrPixelFormat {
  PrPixelFormat_BGRA_4444_8u = 0x61726762,    // 'bgra'
  PrPixelFormat_BGRA_4444_32f = 0x61724742,   // 'BGra'
  PrPixelFormat_GPU_BGRA_4444_32f = 0x41444340,
  PrPixelFormat_GPU_BGRA_4444_16f = 0x41444341,
  PrPixelFormat_Invalid = 0x66646162,         // 'badf'
};

using PrTime = int64_t;
using PrTimelineID = int32_t;
using PrMemoryPtr = char*;

struct prPluginID {
  uint8_t bytes[16];
};

// --- MediaCore App Info Suite -----------------------------------------------------------------
constexpr const char* kPrSDKAppInfoSuite = "MediaCore App Info Suite";
constexpr int32_t kPrSDKAppInfoSuiteVersion2 = 2;

enum PrAppInfoSelector : int32_t {
  kAppInfo_AppFourCC = 0,
  kAppInfo_Version = 1,
};

struct PrAppVersion {
  int32_t major;
  int32_t minor;
};

struct PrSDKAppInfoSuite {
  // kAppInfo_AppFourCC fills a uint32_t, kAppInfo_Version a PrAppVersion.
  prSuiteError (*GetAppInfo)(PrAppInfoSelector selector, void* info);
};

// --- Premiere Memory Manager Suite ------------------------------------------------------------
constexpr const char* kPrSDKMemoryManagerSuite = "Premiere Memory Manager Suite";
constexpr int32_t kPrSDKMemoryManagerSuiteVersion4 = 4;

struct PrSDKMemoryManagerSuite {
  PrMemoryPtr (*NewPtr)(uint32_t size);
  void (*PrDisposePtr)(PrMemoryPtr ptr);
};

// --- MediaCore Video Segment Suite ------------------------------------------------------------
constexpr const char* kPrSDKVideoSegmentSuite = "MediaCore Video Segment Suite";
constexpr int32_t kPrSDKVideoSegmentSuiteVersion4 = 4;
constexpr int32_t kPrSDKVideoSegmentSuiteVersion6 = 6;

constexpr const char* kVideoSegment_NodeType_Compositor = "RenderableNodeCompositorImpl";
constexpr const char* kVideoSegment_NodeType_Transition = "RenderableNodeTransitionImpl";
constexpr const char* kVideoSegmentProperty_Transition_TransitionDuration =
    "TransitionNode::TransitionDuration";
constexpr const char* kVideoSegmentProperty_Effect_EffectDuration = "EffectNode::EffectDuration";
constexpr const char* kVideoSegmentProperty_Transition_RuntimeInstanceID =
    "TransitionNode::RuntimeInstanceID";

enum { kMaxNodeTypeStringSize = 256 };

enum PrParamType : int32_t {
  kPrParamType_Int8 = 1,
  kPrParamType_Int16,
  kPrParamType_Int32,
  kPrParamType_Int64,
  kPrParamType_Float32,
  kPrParamType_Float64,
  kPrParamType_Bool,
  kPrParamType_Point,
  kPrParamType_Guid,
  kPrParamType_PrMemoryPtr,
};

struct prFPoint64 {
  double x, y;
};

// One parameter value at one time, as the GPU path reads it.
struct PrParam {
  PrParamType mType;
  union {
    int8_t mInt8;
    int16_t mInt16;
    int32_t mInt32;
    int64_t mInt64;
    float mFloat32;
    double mFloat64;
    uint8_t mBool;
    prFPoint64 mPoint;
    PrMemoryPtr mMemoryPtr;
  };
};

struct PrSDKVideoSegmentSuite {
  prSuiteError (*AcquireVideoSegmentsID)(PrTimelineID timeline, int32_t* segments_id);
  prSuiteError (*ReleaseVideoSegmentsID)(int32_t segments_id);
  prSuiteError (*GetSegmentCount)(int32_t segments_id, int32_t* count);
  prSuiteError (*GetSegmentInfo)(int32_t segments_id, int32_t index, PrTime* start, PrTime* end,
                                 PrTime* segment_offset, prPluginID* hash);
  prSuiteError (*AcquireNodeID)(int32_t segments_id, const prPluginID* hash, int32_t* node_id);
  prSuiteError (*ReleaseVideoNodeID)(int32_t node_id);
  // node_type receives a NUL-terminated text of at most kMaxNodeTypeStringSize bytes.
  prSuiteError (*GetNodeInfo)(int32_t node_id, char* node_type, prPluginID* hash, int32_t* flags);
  prSuiteError (*GetNodeInputCount)(int32_t node_id, int32_t* count);
  prSuiteError (*AcquireInputNodeID)(int32_t node_id, int32_t input_index, PrTime* offset,
                                     int32_t* input_node_id);
  // The text is allocated with the memory manager suite; the caller disposes of it.
  prSuiteError (*GetNodeProperty)(int32_t node_id, const char* key, PrMemoryPtr* value);
  prSuiteError (*GetParam)(int32_t node_id, int32_t index, PrTime time, PrParam* param);
};

// --- GPU devices ------------------------------------------------------------------------------
enum PrGPUDeviceFramework : int32_t {
  PrGPUDeviceFramework_CUDA = 0,
  PrGPUDeviceFramework_OpenCL = 1,
  PrGPUDeviceFramework_Metal = 2,
};

// What the host tells a GPU filter about the device of its instance.
struct PrGPUDeviceInfo {
  PrGPUDeviceFramework outDeviceFramework;
  int32_t outMeetsMinimumRequirementsForAcceleration;
  void* outPlatformHandle;      // cl_platform_id
  void* outDeviceHandle;        // CUdevice or cl_device_id
  void* outContextHandle;       // CUcontext or cl_context
  void* outCommandQueueHandle;  // CUstream or cl_command_queue
  void* outOffscreenOpenGLContextHandle;        // the host's GL context; null: none to share
  void* outOffscreenOpenGLDeviceContextHandle;  // its device context
};

}  // extern "C"
