// How the GPU path moves frames between the host's device memory and OpenGL, in one of four
// ways chosen per frame and per slot:
//   - CUDA with GL interoperation: a device copy into a GL pixel buffer registered with CUDA;
//   - CUDA host copy: a copy into host memory mapped from a GL pixel buffer;
//   - OpenCL with GL interoperation: a device copy into a GL texture shared with OpenCL;
//   - OpenCL host copy: a read into host memory mapped from a GL pixel buffer.
// Interoperation needs a slot that shares the host's GL context (interopShareContext set); a
// slot that falls back to host copies (two CUDA devices, a failed registration, a failed
// OpenCL sharing) stays there until teardown. Device frames are rows of width pixels with a
// pitch in pixels; GL buffers, host copies and textures hold rows packed at width x bpp bytes.
//
// Failure codes: 600000 + the CUDA result of any CUDA call but a registration (which falls
// back), 600003 when the device is CUDA and no CUDA driver is loaded; 700000 + the OpenCL
// status of any OpenCL call but the sharing at the upload (which falls back), 699998 when the
// device is OpenCL and no OpenCL loader is present; the codes of GL's pixel buffers, mappings,
// textures and readbacks that it refused (error_codes.h).
#pragma once

#include <cstdint>

#include "framework/host/gpu_filter.h"
#include "framework/render/error_codes.h"
#include "framework/render/slot.h"
#include "framework/render/slot_lifecycle.h"

// One GPU frame's transfers: its slot (current on this thread), its job and device.
struct GpuTransfer {
  GlContextSlot* slots;  // GpuContextSlots
  int32_t slotIndex;
  const MyGPUThreadInData* job;
  const PrGPUDeviceInfo* device;
  FrameTextures* textures;  // the raw textures are made here, deleted with the frame
};

// Frames A and B, where present, into raw textures (job's GL internal format, w x h, NEAREST,
// CLAMP_TO_BORDER). An absent frame, and every frame on a Metal device, leaves its raw texture 0.
RenderErrorCode UploadGpuInputs(const GpuTransfer& transfer, uint32_t* rawA, uint32_t* rawB);

// The slot framebuffer's colour attachment (outputTexture, attached there) into the job's
// output frame. Metal devices: nothing is written.
RenderErrorCode DownloadGpuOutput(const GpuTransfer& transfer, uint32_t outputTexture);

// The error frame of `code` painted in host memory and copied into the output frame of a CUDA or
// OpenCL device. false when it did not get there (no memory for it, a failed copy, a device
// without either framework): the output then holds no picture at all.
bool CopyErrorFrameToDevice(const GpuTransfer& transfer, RenderErrorCode code);

// Releases the CUDA-GL interoperation of one GPU slot: unregisters each registered resource and
// deletes its pixel buffer, then zeroes both resources, buffer ids and registered sizes. The
// slot's context must be current. Returns 0.
int32_t ReleaseInteropSlot(GlContextSlot* slots, int32_t slotIndex);
