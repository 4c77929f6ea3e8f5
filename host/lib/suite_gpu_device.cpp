// "MediaCore GPU Device Suite" over the devices of gpu_devices.h, and the "MediaCore GPU Image
// Processing Suite", which the filters acquire but do not use.
#include <string>

#include "host/lib/gpu_devices.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"

namespace host {

namespace {

// Writes the number GpuDeviceCount reports; a null out-pointer gets suiteError_InvalidParms and
// nothing is written.
prSuiteError GetDeviceCount(uint32_t* count) {
  HOST_CALL("GetDeviceCount");
  if (!count) return suiteError_InvalidParms;
  *count = GpuDeviceCount();
  return suiteError_NoError;
}

// The first argument is not read; an index that GetGpuDeviceInfo rejects is answered with
// suiteError_InvalidParms.
prSuiteError GetDeviceInfo(uint32_t, uint32_t index, PrGPUDeviceInfo* info) {
  HOST_CALL("GetDeviceInfo");
  return GetGpuDeviceInfo(index, info) ? suiteError_NoError : suiteError_InvalidParms;
}

// Access is only counted, through CountExclusiveAccess with true here and false in the release;
// the answer does not depend on the index.
prSuiteError AcquireExclusiveDeviceAccess(uint32_t index) {
  HOST_CALL("AcquireExclusiveDeviceAccess");
  CountExclusiveAccess(index, true);
  return suiteError_NoError;
}

prSuiteError ReleaseExclusiveDeviceAccess(uint32_t index) {
  HOST_CALL("ReleaseExclusiveDeviceAccess");
  CountExclusiveAccess(index, false);
  return suiteError_NoError;
}

// Clears *memory where one is given, so a caller that ignores the error holds a null pointer
// rather than an uninitialised one.
prSuiteError AllocateDeviceMemory(uint32_t, size_t, void** memory) {
  HOST_CALL("AllocateDeviceMemory");
  if (memory) *memory = nullptr;
  return suiteError_NotImplemented;
}

prSuiteError FreeDeviceMemory(uint32_t, void*) {
  HOST_CALL("FreeDeviceMemory");
  return suiteError_NotImplemented;
}

// CallFails is asked first, so an injected fault is returned as it is and counted as a refused
// frame with no reason. The frame is looked up again after NewGpuFrame: no record means the frame
// was refused, and the reason NewGpuFrame wrote is what gets counted.
prSuiteError CreateGPUPPix(uint32_t index, PrPixelFormat format, int32_t width, int32_t height,
                           int32_t parNumerator, int32_t parDenominator, prFieldType field,
                           PPixHand* frame) {
  int32_t fault = 0;
  if (CallFails("CreateGPUPPix", &fault)) {
    CountRefusedFrame("");
    return fault;
  }
  if (!frame) return suiteError_InvalidParms;
  std::string reason;
  *frame = NewGpuFrame(index, format, width, height, 0, &reason);
  GpuFrameInfo* made = FindGpuFrame(*frame);
  if (!made) {
    CountRefusedFrame(reason);
    return suiteError_Fail;
  }
  // Stored for the PPix suites, whose GetPixelAspectRatio and GetFieldOrder read these fields
  // back.
  made->aspectNumerator = uint32_t(parNumerator);
  made->aspectDenominator = uint32_t(parDenominator);
  made->fieldOrder = field;
  return suiteError_NoError;
}

prSuiteError GetGPUPPixData(PPixHand handle, void** data) {
  HOST_CALL("GetGPUPPixData");
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame || !data) return suiteError_InvalidParms;
  *data = frame->data;
  return suiteError_NoError;
}

prSuiteError GetGPUPPixDeviceIndex(PPixHand handle, uint32_t* index) {
  HOST_CALL("GetGPUPPixDeviceIndex");
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame || !index) return suiteError_InvalidParms;
  *index = frame->deviceIndex;
  return suiteError_NoError;
}

prSuiteError GetGPUPPixSize(PPixHand handle, size_t* size) {
  HOST_CALL("GetGPUPPixSize");
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame || !size) return suiteError_InvalidParms;
  *size = frame->size;
  return suiteError_NoError;
}

prSuiteError PixelFormatConvert(uint32_t, PPixHand, PPixHand) {
  HOST_CALL("PixelFormatConvert");
  return suiteError_NotImplemented;
}

}  // namespace

void RegisterGpuDeviceSuite() {
  // Static, because the registry keeps only the pointer. The initialiser order must follow the
  // member order of PrSDKGPUDeviceSuite.
  static const PrSDKGPUDeviceSuite suite{
      GetDeviceCount, GetDeviceInfo,  AcquireExclusiveDeviceAccess, ReleaseExclusiveDeviceAccess,
      AllocateDeviceMemory, FreeDeviceMemory, CreateGPUPPix, GetGPUPPixData, GetGPUPPixDeviceIndex,
      GetGPUPPixSize};
  RegisterSuite(kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion2, &suite);
  // PixelFormatConvert is this suite's only entry, and it answers suiteError_NotImplemented.
  static const PrSDKGPUImageProcessingSuite imageProcessing{PixelFormatConvert};
  RegisterSuite(kPrSDKGPUImageProcessingSuite, kPrSDKGPUImageProcessingSuiteVersion1,
                &imageProcessing);
}

}  // namespace host
