// "Premiere PPix Suite" and "Premiere PPix 2 Suite" for the frames of gpu_devices.h.
#include "host/lib/gpu_devices.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"

namespace host {
namespace {

// An unknown handle is refused before DisposeGpuFrame is called, so only frames that FindGpuFrame
// knows are disposed of.
prSuiteError Dispose(PPixHand handle) {
  HOST_CALL("Dispose");
  if (!FindGpuFrame(handle)) return suiteError_InvalidParms;
  DisposeGpuFrame(handle);
  return suiteError_NoError;
}

// Clears *pixels where one is given, so a caller that ignores the error sees null.
prSuiteError GetPixels(PPixHand, int32_t, char** pixels) {
  HOST_CALL("GetPixels");
  // Device frames have no pixels in host memory.
  if (pixels) *pixels = nullptr;
  return suiteError_NotImplemented;
}

// The rectangle is built from the frame's recorded width and height with a zero origin. A failed
// lookup or a null out-pointer gives suiteError_InvalidParms.
prSuiteError GetBounds(PPixHand handle, prRect* bounds) {
  HOST_CALL("GetBounds");
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame || !bounds) return suiteError_InvalidParms;
  *bounds = prRect{0, 0, frame->width, frame->height};
  return suiteError_NoError;
}

prSuiteError GetRowBytes(PPixHand handle, int32_t* rowBytes) {
  HOST_CALL("GetRowBytes");
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame || !rowBytes) return suiteError_InvalidParms;
  *rowBytes = frame->rowBytes;
  return suiteError_NoError;
}

// Both out-pointers are required; the values are the ones CreateGPUPPix stored from its pixel
// aspect arguments.
prSuiteError GetPixelAspectRatio(PPixHand handle, uint32_t* numerator, uint32_t* denominator) {
  HOST_CALL("GetPixelAspectRatio");
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame || !numerator || !denominator) return suiteError_InvalidParms;
  *numerator = frame->aspectNumerator;
  *denominator = frame->aspectDenominator;
  return suiteError_NoError;
}

prSuiteError GetPixelFormat(PPixHand handle, PrPixelFormat* format) {
  HOST_CALL("GetPPixPixelFormat");
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame || !format) return suiteError_InvalidParms;
  *format = frame->format;
  return suiteError_NoError;
}

// Answers the same frame->size that GetGPUPPixSize of the GPU device suite answers.
prSuiteError GetSize(PPixHand handle, size_t* size) {
  HOST_CALL("GetSize");
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame || !size) return suiteError_InvalidParms;
  *size = frame->size;
  return suiteError_NoError;
}

// Answers the field type that CreateGPUPPix recorded for the frame.
prSuiteError GetFieldOrder(PPixHand handle, prFieldType* field) {
  HOST_CALL("GetFieldOrder");
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame || !field) return suiteError_InvalidParms;
  *field = frame->fieldOrder;
  return suiteError_NoError;
}

}  // namespace

void RegisterPPixSuites() {
  // Static, since RegisterSuite keeps only the address. PPix is registered under version 1 and
  // PPix 2 under version 3.
  static const PrSDKPPixSuite ppix{Dispose,   GetPixels,           GetBounds,
                                   GetRowBytes, GetPixelAspectRatio, GetPixelFormat};
  RegisterSuite(kPrSDKPPixSuite, kPrSDKPPixSuiteVersion1, &ppix);
  static const PrSDKPPix2Suite ppix2{GetSize, GetFieldOrder};
  RegisterSuite(kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion3, &ppix2);
}

}  // namespace host
