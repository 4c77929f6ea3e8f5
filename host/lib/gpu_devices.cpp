/*
 * Keeps one process-wide list of GPU devices and a set of the frames made on them, all behind one
 * recursive lock, and hands each framework's context, memory and copies to gpu_device_frameworks.
 * AddGpuDevice opens the framework, and a host GL context when asked, before appending the device
 * at the next index. Each frame is a heap GpuFrameInfo whose address is its PPix handle, and a
 * handle counts only while it is in the set, so FindGpuFrame answers null for a disposed or
 * foreign one. The file also converts between floats and the half floats of 16-bit frames.
 */
#include "host/lib/gpu_devices.h"

#include <windows.h>
#include <wingdi.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "host/lib/gpu_device_frameworks.h"

namespace host {
namespace {

// One per added device; its options are kept for the row padding of the frames made on it.
struct Device {
  GpuDeviceOptions options;
  PrGPUDeviceInfo info{};
  ExclusiveAccessCounts access{};
  // The host's offscreen GL context.
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC glContext = nullptr;
};

// The lock is recursive because functions that hold it call FindGpuFrame, which takes it again.
struct Devices {
  std::recursive_mutex lock;
  std::vector<std::unique_ptr<Device>> devices;
  std::set<GpuFrameInfo*> frames;
  FrameRefusals refusals;
};

Devices& State() {
  static Devices d;
  return d;
}

// Takes no lock itself, so callers hold State().lock; an index past the end gives null.
Device* Find(uint32_t index) {
  Devices& d = State();
  return index < d.devices.size() ? d.devices[index].get() : nullptr;
}

// A 1x1 static window supplies the device context. The GL handles go into the device info, so
// GetGpuDeviceInfo passes them on to the plug-ins.
void MakeHostGlContext(Device& device) {
  device.window =
      CreateWindowExW(0, L"STATIC", L"host", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  device.dc = GetDC(device.window);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_SUPPORT_OPENGL;
  SetPixelFormat(device.dc, ChoosePixelFormat(device.dc, &pfd), &pfd);
  device.glContext = wglCreateContext(device.dc);
  device.info.outOffscreenOpenGLContextHandle = device.glContext;
  device.info.outOffscreenOpenGLDeviceContextHandle = device.dc;
}

// Frees the framework first, then the GL context, then the DC, then the window the DC came from.
void ReleaseDevice(Device& device) {
  CloseDeviceFramework(device.info);
  if (device.glContext) wglDeleteContext(device.glContext);
  if (device.dc) ReleaseDC(device.window, device.dc);
  if (device.window) DestroyWindow(device.window);
}

void FreeFrameMemory(const GpuFrameInfo& frame) {
  const Device* device = Find(frame.deviceIndex);
  if (device && frame.data) ReleaseFrameMemory(device->info, frame.data);
}

}  // namespace

// The device is fully made before the lock is taken. If the framework fails, the unique_ptr frees
// it, and a null `failure` sends the message to a local string.
int32_t AddGpuDevice(const GpuDeviceOptions& options, std::string* failure) {
  auto device = std::make_unique<Device>();
  device->options = options;
  device->info.outDeviceFramework = options.framework;
  device->info.outMeetsMinimumRequirementsForAcceleration = options.meetsMinimum ? 1 : 0;
  std::string unsaid;
  if (!OpenDeviceFramework(&device->info, options.renderBytes, failure ? failure : &unsaid))
    return -1;
  if (options.hostGlContext) MakeHostGlContext(*device);
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  State().devices.push_back(std::move(device));
  return int32_t(State().devices.size() - 1);
}

// Frames go first, because FreeFrameMemory finds each frame's device by index and needs that
// device still in the list.
void ResetGpuDevices() {
  Devices& d = State();
  std::lock_guard<std::recursive_mutex> hold(d.lock);
  for (GpuFrameInfo* frame : d.frames) {
    FreeFrameMemory(*frame);
    delete frame;
  }
  d.frames.clear();
  for (auto& device : d.devices) ReleaseDevice(*device);
  d.devices.clear();
}

uint32_t GpuDeviceCount() {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  return uint32_t(State().devices.size());
}

bool GetGpuDeviceInfo(uint32_t index, PrGPUDeviceInfo* info) {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  const Device* device = Find(index);
  if (!device || !info) return false;
  *info = device->info;
  return true;
}

ExclusiveAccessCounts ExclusiveAccessOf(uint32_t index) {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  const Device* device = Find(index);
  return device ? device->access : ExclusiveAccessCounts{};
}

// An acquire raises both counts, and a release lowers only `held`, so `acquired` keeps the total
// ever made.
void CountExclusiveAccess(uint32_t index, bool acquire) {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  Device* device = Find(index);
  if (!device) return;
  if (acquire) {
    ++device->access.acquired;
    ++device->access.held;
  } else {
    --device->access.held;
  }
}

int32_t GpuFrameBytesPerPixel(PrPixelFormat format) {
  return format == PrPixelFormat_GPU_BGRA_4444_32f ? 16 : 8;
}

PPixHand NewGpuFrame(uint32_t index, PrPixelFormat format, int32_t width, int32_t height,
                     int32_t rowBytes, std::string* reason) {
  Devices& d = State();
  std::lock_guard<std::recursive_mutex> hold(d.lock);
  const Device* device = Find(index);
  if (!device || width < 0 || height < 0) return nullptr;
  auto frame = std::make_unique<GpuFrameInfo>();
  frame->deviceIndex = index;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  // For example, width 100 at 8 bytes per pixel with rowPadding 16 gives rowBytes 816.
  frame->rowBytes =
      rowBytes ? rowBytes : width * GpuFrameBytesPerPixel(format) + device->options.rowPadding;
  frame->aspectNumerator = frame->aspectDenominator = 1;
  frame->fieldOrder = prFieldsNone;
  frame->size = size_t(frame->rowBytes) * size_t(height);
  // A frame with zero width or height still asks for one byte, because a null `data` is read as a
  // refusal.
  frame->data = AllocateFrameMemory(device->info, frame->size ? frame->size : 1, reason);
  if (!frame->data) return nullptr;
  // The record leaves the unique_ptr only after its memory exists; on a refusal the unique_ptr
  // frees it.
  GpuFrameInfo* made = frame.release();
  d.frames.insert(made);
  return reinterpret_cast<PPixHand>(made);
}

void DisposeGpuFrame(PPixHand handle) {
  Devices& d = State();
  std::lock_guard<std::recursive_mutex> hold(d.lock);
  // An unknown or already disposed handle is not in the set, so disposing it again does nothing.
  GpuFrameInfo* frame = FindGpuFrame(handle);
  if (!frame) return;
  FreeFrameMemory(*frame);
  d.frames.erase(frame);
  delete frame;
}

FrameRefusals RefusedFrames() {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  return State().refusals;
}

void CountRefusedFrame(const std::string& reason) {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  ++State().refusals.count;
  State().refusals.lastReason = reason;
}

int OutstandingGpuFrames() {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  return int(State().frames.size());
}

GpuFrameInfo* FindGpuFrame(PPixHand handle) {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  auto* frame = reinterpret_cast<GpuFrameInfo*>(handle);
  return State().frames.count(frame) ? frame : nullptr;
}

bool WriteGpuFrame(PPixHand handle, const void* picture, int32_t pictureRowBytes,
                   std::string* reason) {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  const Device* device = frame ? Find(frame->deviceIndex) : nullptr;
  // The cast is needed because CopyDeviceRows takes one pointer for both directions; with
  // `toFrame` true it only reads the picture.
  return device && CopyDeviceRows(device->info, *frame, const_cast<void*>(picture),
                                  pictureRowBytes, true, reason);
}

bool ReadGpuFrame(PPixHand handle, void* picture, int32_t pictureRowBytes, std::string* reason) {
  std::lock_guard<std::recursive_mutex> hold(State().lock);
  const GpuFrameInfo* frame = FindGpuFrame(handle);
  const Device* device = frame ? Find(frame->deviceIndex) : nullptr;
  return device && CopyDeviceRows(device->info, *frame, picture, pictureRowBytes, false, reason);
}

bool CopyHostRows(const GpuFrameInfo& frame, void* picture, int32_t pictureRowBytes, bool toFrame) {
  const size_t rowLength = size_t(frame.width) * GpuFrameBytesPerPixel(frame.format);
  // Rows are copied unpadded. A frame whose pitch is shorter than its packed row is refused rather
  // than overrun.
  if (rowLength > size_t(frame.rowBytes)) return false;
  auto* memory = static_cast<uint8_t*>(frame.data);
  auto* pixels = static_cast<uint8_t*>(picture);
  for (int32_t y = 0; y < frame.height; ++y) {
    // Frame row y starts y x rowBytes into device memory, and picture row y starts y x
    // pictureRowBytes into the picture, so the two pitches may differ.
    uint8_t* f = memory + ptrdiff_t(y) * frame.rowBytes;
    uint8_t* p = pixels + ptrdiff_t(y) * pictureRowBytes;
    std::memcpy(toFrame ? f : p, toFrame ? p : f, rowLength);
  }
  return true;
}

uint16_t FloatToHalf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  // Moves the float's sign bit (31) to the half's (15).
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude >= 0x7F800000u)  // infinity or NaN
    return uint16_t(sign | 0x7C00u | (magnitude > 0x7F800000u ? 0x200u : 0u));
  if (magnitude >= 0x477FF000u) return uint16_t(sign | 0x7C00u);  // rounds beyond the largest half
  // Anything below the smallest normal half becomes a subnormal half or zero.
  if (magnitude < 0x38800000u) {
    // Subnormal halves: the value in units of 2^-24, rounded to nearest even.
    float units = std::fabs(value) * 16777216.0f;
    // nearbyint rounds to even under the default rounding mode. A value that rounds up to 1024
    // units gives exactly the bits of the smallest normal half.
    return uint16_t(sign | uint32_t(std::nearbyint(units)));
  }
  // Rebiases the exponent from the float's 127 to the half's 15, a difference of 112.
  const uint32_t exponent = ((magnitude >> 23) - 112) << 10;
  const uint32_t mantissa = magnitude & 0x7FFFFFu;
  uint32_t half = exponent | (mantissa >> 13);
  const uint32_t rest = mantissa & 0x1FFFu;
  // Rounds the 13 dropped bits to nearest even. A carry out of the mantissa correctly raises the
  // exponent.
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
  return uint16_t(sign | half);
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = uint32_t(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  const uint32_t mantissa = half & 0x3FFu;
  float value;
  if (exponent == 0) {
    value = std::ldexp(float(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa ? NAN : INFINITY;
  } else {
    // Adds the implicit leading bit and scales by exponent − 15 − 10. For example, 0x3C00 has
    // exponent 15 and mantissa 0, giving 1024 × 2^-10 = 1.
    value = std::ldexp(float(mantissa | 0x400u), int(exponent) - 25);
  }
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  // The sign is set on the bits, so negative zero keeps it.
  bits |= sign;
  std::memcpy(&value, &bits, 4);
  return value;
}

}  // namespace host
