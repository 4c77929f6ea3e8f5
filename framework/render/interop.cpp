/*
 * Moves a GPU frame's inputs from the host's CUDA or OpenCL device memory into GL textures, and
 * its output back. It uses either device-side interoperation or copies through a mapped GL staging
 * buffer. UploadGpuInputs and DownloadGpuOutput dispatch on the device's framework. Each path
 * builds a Geometry from the job and works with the current slot's GL functions and buffers. Each
 * returns its first failure code, still unmapping and releasing what it made. The slot's
 * interopShareContext picks the path: CountCudaDevices, a failed CUDA registration or a failed
 * OpenCL sharing clears it, and the slot then uses host copies; pixel buffers registered at the
 * CUDA upload are reused by the CUDA download and dropped by ReleaseInteropSlot.
 */
#include "framework/render/interop.h"

#include <cstdlib>
#include <initializer_list>

#include "framework/compute/cuda_driver.h"
#include "framework/compute/opencl.h"
#include "framework/render/error_frame.h"
#include "framework/render/gl_errors.h"
#include "framework/render/textures.h"

namespace {

// The failure codes for a CUDA or OpenCL device whose driver or loader is not present: a fixed
// CUDA or OpenCL code added to that API's base.
constexpr RenderErrorCode CudaMissing = CudaErrorBase + CUDA_ERROR_NOT_INITIALIZED;
constexpr RenderErrorCode OpenClMissing = OpenClErrorBase + CL_DEVICE_NOT_AVAILABLE;

// Success maps to RenderOk; any other result is added to the CUDA base, so a result of 2 gives
// CudaErrorBase + 2.
RenderErrorCode CudaCode(CUresult result) {
  return result == CUDA_SUCCESS ? RenderOk : CudaErrorBase + RenderErrorCode(result);
}
RenderErrorCode ClCode(cl_int status) {
  return status == CL_SUCCESS ? RenderOk : OpenClErrorBase + RenderErrorCode(status);
}

// One input frame of the job with the slot state of its interoperation.
struct InputSide {
  // Null when the frame is absent; every path skips such a side.
  void* data;
  int32_t pitch;  // pixels
  // Where the raw texture id made for this frame is written.
  uint32_t* raw;
  // These three point into the current slot, so buffer ids, registrations and sizes written
  // through a side stay in the slot after the frame.
  uint32_t* interopBuffer;
  CUgraphicsResource* resource;
  uint32_t* registeredSize;
};

// The sizes every transfer uses, taken from the job once per call.
struct Geometry {
  int32_t width, height, bpp;
  size_t packedRow;   // width x bpp
  size_t frameBytes;  // packedRow x height
};

Geometry GeometryOf(const MyGPUThreadInData& job) {
  Geometry g{job.width, job.height, job.bytesPerPixel, 0, 0};
  // Multiplied in size_t so a large frame's byte count cannot overflow int32: 1920 pixels at 4
  // bytes give 7680 bytes a row, and 1080 rows give 8294400.
  g.packedRow = size_t(job.width) * size_t(job.bytesPerPixel);
  g.frameBytes = g.packedRow * size_t(job.height);
  return g;
}

// Side 0 is always frame A and side 1 frame B, matching the slot's A and B buffer, resource and
// size fields.
void Sides(const GpuTransfer& t, uint32_t* rawA, uint32_t* rawB, InputSide sides[2]) {
  GlContextSlot& slot = t.slots[t.slotIndex];
  sides[0] = {t.job->frameA, t.job->pitchA, rawA, &slot.interopBufferA, &slot.cudaResourceA,
              &slot.registeredSizeA};
  sides[1] = {t.job->frameB, t.job->pitchB, rawB, &slot.interopBufferB, &slot.cudaResourceB,
              &slot.registeredSizeB};
}

// Device frames arrive as void*; their address is taken as the CUDA device pointer.
CUdeviceptr DevicePointer(const void* data) {
  return CUdeviceptr(reinterpret_cast<uintptr_t>(data));
}

// A 2-D copy of `rows` rows of `widthBytes`; each side is host memory or a device pointer.
CUDA_MEMCPY2D Copy2D(CUmemorytype srcType, const void* src, size_t srcPitch, CUmemorytype dstType,
                     void* dst, size_t dstPitch, size_t widthBytes, size_t rows) {
  // Zero-initialised so the offsets and array fields stay 0: each copy starts at the first byte of
  // both sides.
  CUDA_MEMCPY2D c{};
  c.srcMemoryType = srcType;
  if (srcType == CU_MEMORYTYPE_HOST)
    c.srcHost = src;
  else
    c.srcDevice = DevicePointer(src);
  c.srcPitch = srcPitch;
  c.dstMemoryType = dstType;
  if (dstType == CU_MEMORYTYPE_HOST)
    c.dstHost = dst;
  else
    c.dstDevice = DevicePointer(dst);
  c.dstPitch = dstPitch;
  c.WidthInBytes = widthBytes;
  c.Height = rows;
  return c;
}

// A raw input texture from the pixel-unpack buffer bound now, rows packed.
RenderErrorCode RawFromBoundBuffer(const GpuTransfer& t, const Geometry& g, uint32_t* raw) {
  // No host pixels (null) and a row length of packedRow bytes, so the texture's contents come from
  // the bound unpack buffer.
  return CreateFrameTexture(t.slots, t.slotIndex, *t.textures, raw, g.width, g.height,
                            t.job->glInternalFormat, nullptr, int32_t(g.packedRow), GL_NEAREST,
                            GL_NEAREST, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER);
}

// A new pixel buffer of `bytes`, bound to `target`: 0, or PixelBufferNotMadeBase + the GL
// error's digit when GL could not give it that storage.
RenderErrorCode MakePixelBuffer(const GlFunctionTable& gl, GLenum target, uint32_t* buffer,
                                size_t bytes) {
  // The storage is left uninitialised. The buffer stays bound to `target` on return, even on
  // failure, so callers unbind it.
  gl.glGenBuffers(1, buffer);
  gl.glBindBuffer(target, *buffer);
  gl.glBufferData(target, GLsizeiptr(bytes), nullptr, GL_STREAM_COPY);
  return GlStepCode(PixelBufferNotMadeBase);
}

// The buffer bound to `target` mapped for `access`; null, with its code in *code, when GL
// refused.
void* MapPixelBuffer(const GlFunctionTable& gl, GLenum target, GLenum access,
                     RenderErrorCode* code) {
  // On a null mapping GlFailureCode gives the GL error's digit, or 9 when GL reports none.
  void* mapped = gl.glMapBuffer(target, access);
  if (!mapped) *code = GlFailureCode(PixelBufferNotMappedBase);
  return mapped;
}

// Unmaps the buffer bound to `target`; GL answers false when the buffer's contents were lost
// while it was mapped.
RenderErrorCode UnmapPixelBuffer(const GlFunctionTable& gl, GLenum target) {
  return gl.glUnmapBuffer(target) ? RenderOk : GlFailureCode(PixelBufferNotMappedBase);
}

// --- Host copies, common to CUDA and OpenCL ---------------------------------------------------

// Reads a device frame (pitch in pixels) into packed host memory, or writes packed host memory
// into the output frame.
using ReadDeviceFrame = RenderErrorCode (*)(const GpuTransfer& t, const Geometry& g,
                                            const void* frame, int32_t pitch, void* host);
using WriteDeviceFrame = RenderErrorCode (*)(const GpuTransfer& t, const Geometry& g,
                                             const void* host);

RenderErrorCode ReadCudaFrame(const GpuTransfer&, const Geometry& g, const void* frame,
                              int32_t pitch, void* host) {
  // The source rows are pitch pixels apart and the host rows are packed: with a pitch of 2048
  // pixels at 4 bytes the source stride is 8192, and only 7680 bytes of each row are copied for a
  // width of 1920.
  const CUDA_MEMCPY2D c = Copy2D(CU_MEMORYTYPE_DEVICE, frame, size_t(pitch) * g.bpp,
                                 CU_MEMORYTYPE_HOST, host, g.packedRow, g.packedRow, g.height);
  // A synchronous copy, so the host memory holds the frame when it returns.
  return CudaCode(CudaDriver()->cuMemcpy2D_v2(&c));
}

RenderErrorCode WriteCudaFrame(const GpuTransfer& t, const Geometry& g, const void* host) {
  const CUDA_MEMCPY2D c =
      Copy2D(CU_MEMORYTYPE_HOST, host, g.packedRow, CU_MEMORYTYPE_DEVICE, t.job->frameOut,
             size_t(t.job->pitchOut) * g.bpp, g.packedRow, g.height);
  return CudaCode(CudaDriver()->cuMemcpy2D_v2(&c));
}

RenderErrorCode ReadOpenClFrame(const GpuTransfer& t, const Geometry& g, const void* frame,
                                int32_t pitch, void* host) {
  const size_t origin[3] = {0, 0, 0};
  const size_t region[3] = {g.packedRow, size_t(g.height), 1};
  // CL_TRUE makes the read blocking, so the mapped buffer is filled before it is unmapped. The
  // region's first extent is in bytes, and the zero slice pitches are left to OpenCL.
  return ClCode(OpenCl()->EnqueueReadBufferRect(
      static_cast<cl_command_queue>(t.device->outCommandQueueHandle),
      static_cast<cl_mem>(const_cast<void*>(frame)), CL_TRUE, origin, origin, region,
      size_t(pitch) * g.bpp, 0, g.packedRow, 0, host, 0, nullptr, nullptr));
}

RenderErrorCode WriteOpenClFrame(const GpuTransfer& t, const Geometry& g, const void* host) {
  const size_t origin[3] = {0, 0, 0};
  const size_t region[3] = {g.packedRow, size_t(g.height), 1};
  // A blocking write, so the caller may unmap or free `host` as soon as this returns.
  return ClCode(OpenCl()->EnqueueWriteBufferRect(
      static_cast<cl_command_queue>(t.device->outCommandQueueHandle),
      static_cast<cl_mem>(t.job->frameOut), CL_TRUE, origin, origin, region,
      size_t(t.job->pitchOut) * g.bpp, 0, g.packedRow, 0, host, 0, nullptr, nullptr));
}

// Each present frame is read straight into a mapped staging buffer, from which GL uploads it.
RenderErrorCode UploadByHostCopy(const GpuTransfer& t, uint32_t* rawA, uint32_t* rawB,
                                 ReadDeviceFrame read) {
  // One staging buffer of frameBytes serves both frames in turn: each frame maps it, reads into
  // it, unmaps it and uploads from it before the next frame maps it.
  GlContextSlot& slot = t.slots[t.slotIndex];
  const GlFunctionTable& gl = slot.functions;
  const Geometry g = GeometryOf(*t.job);
  InputSide sides[2];
  Sides(t, rawA, rawB, sides);
  RenderErrorCode code =
      MakePixelBuffer(gl, GL_PIXEL_UNPACK_BUFFER, &slot.stagingBuffer, g.frameBytes);
  for (InputSide& side : sides) {
    // Absent frames are skipped, and after the first failure every remaining frame is skipped too,
    // so that failure's code is returned.
    if (!side.data || code != RenderOk) continue;
    void* mapped = MapPixelBuffer(gl, GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY, &code);
    // `code` already holds the mapping's failure code.
    if (!mapped) break;
    code = read(t, g, side.data, side.pitch, mapped);
    // Unmapped even after a failed read; the read's code is kept over the unmapping's.
    const RenderErrorCode unmapped = UnmapPixelBuffer(gl, GL_PIXEL_UNPACK_BUFFER);
    if (code == RenderOk) code = unmapped;
    if (code == RenderOk) code = RawFromBoundBuffer(t, g, side.raw);
  }
  // The staging buffer is unbound and deleted on every path, including a failed MakePixelBuffer,
  // and the slot's id is reset to 0.
  gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  gl.glDeleteBuffers(1, &slot.stagingBuffer);
  slot.stagingBuffer = 0;
  return code;
}

// The output texture is read into a staging buffer, which is mapped and written to the frame.
RenderErrorCode DownloadByHostCopy(const GpuTransfer& t, WriteDeviceFrame write) {
  // The output is read into a pack buffer, mapped, and written to the device by `write`.
  GlContextSlot& slot = t.slots[t.slotIndex];
  const GlFunctionTable& gl = slot.functions;
  const Geometry g = GeometryOf(*t.job);
  RenderErrorCode code =
      MakePixelBuffer(gl, GL_PIXEL_PACK_BUFFER, &slot.stagingBuffer, g.frameBytes);
  // With a pixel-pack buffer bound, the null destination and packed row length make the readback
  // land in that buffer.
  if (code == RenderOk)
    code = ReadTargetPixels(t.slots, t.slotIndex, slot.framebuffer, g.width, g.height,
                            t.job->glInternalFormat, nullptr, int32_t(g.packedRow));
  // Mapped only after a successful readback; a failed mapping leaves its own code in `code`.
  const void* mapped =
      code == RenderOk ? MapPixelBuffer(gl, GL_PIXEL_PACK_BUFFER, GL_READ_ONLY, &code) : nullptr;
  if (mapped) {
    code = write(t, g, mapped);
    const RenderErrorCode unmapped = UnmapPixelBuffer(gl, GL_PIXEL_PACK_BUFFER);
    if (code == RenderOk) code = unmapped;
  }
  // The same cleanup as the upload: unbound, deleted and zeroed whatever failed before.
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  gl.glDeleteBuffers(1, &slot.stagingBuffer);
  slot.stagingBuffer = 0;
  return code;
}

// --- CUDA ------------------------------------------------------------------------------------

// Unregisters what is registered and deletes both pixel buffers.
void DropInteropBuffers(GlContextSlot& slot) {
  // Resources are unregistered before their GL buffers are deleted; without a CUDA driver the
  // handles are only forgotten.
  const CudaDriverApi* cuda = CudaDriver();
  for (CUgraphicsResource* resource : {&slot.cudaResourceA, &slot.cudaResourceB}) {
    if (*resource && cuda) cuda->cuGraphicsUnregisterResource(*resource);
    *resource = nullptr;
  }
  for (uint32_t* buffer : {&slot.interopBufferA, &slot.interopBufferB}) {
    if (*buffer) slot.functions.glDeleteBuffers(1, buffer);
    *buffer = 0;
  }
  // Zero sizes mark that no buffer is registered, which DownloadCuda reads as nothing to read the
  // output through.
  slot.registeredSizeA = slot.registeredSizeB = 0;
}

// More than one CUDA device in the system: interoperation is off for good on this slot.
void CountCudaDevices(const CudaDriverApi& cuda, GlContextSlot& slot) {
  // `count` stays 0 if the query fails, which leaves interoperation on.
  int count = 0;
  cuda.cuDeviceGetCount(&count);
  if (count > 1) slot.interopShareContext = nullptr;
}

// Makes and registers a pixel buffer per present frame. The code of a buffer GL could not make
// fails the frame; a registration that fails only clears *registered, and the caller falls back
// to host copies.
RenderErrorCode RegisterInteropBuffers(const GpuTransfer& t, const CudaDriverApi& cuda,
                                       InputSide sides[2], bool* registered) {
  const GlFunctionTable& gl = t.slots[t.slotIndex].functions;
  const Geometry g = GeometryOf(*t.job);
  *registered = true;
  for (int i = 0; i < 2; ++i) {
    InputSide& side = sides[i];
    if (!side.data) continue;
    const RenderErrorCode made =
        MakePixelBuffer(gl, GL_PIXEL_UNPACK_BUFFER, side.interopBuffer, g.frameBytes);
    // Unbound at once: only the storage is needed now, and CopyIntoInteropBuffers binds the buffer
    // again for its texture upload.
    gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Returns before any registration of this side; a buffer already made for A stays in the slot,
    // and UploadCuda drops it.
    if (made != RenderOk) return made;
    *side.registeredSize = uint32_t(g.frameBytes);
    // Once a registration fails, later sides are not registered, but their buffers are still made
    // and sized, so the caller drops them all together.
    if (*registered)
      *registered =
          cuda.cuGraphicsGLRegisterBuffer(side.resource, *side.interopBuffer, 0) == CUDA_SUCCESS;
  }
  return RenderOk;
}

// The registered buffers mapped on the device's stream, the frames copied into them on the
// device, and each buffer uploaded into its raw texture.
RenderErrorCode CopyIntoInteropBuffers(const GpuTransfer& t, const CudaDriverApi& cuda,
                                       InputSide sides[2]) {
  const GlFunctionTable& gl = t.slots[t.slotIndex].functions;
  const Geometry g = GeometryOf(*t.job);
  const auto stream = static_cast<CUstream>(t.device->outCommandQueueHandle);
  CUgraphicsResource resources[2];
  InputSide* present[2];
  unsigned count = 0;
  // Compacts the present frames so that `present` and `resources` hold `count` entries in step,
  // because cuGraphicsMapResources takes one contiguous array.
  for (int i = 0; i < 2; ++i)
    if (sides[i].data) present[count] = &sides[i], resources[count++] = *sides[i].resource;

  // With no frame present nothing is mapped and no texture is made.
  if (count == 0) return RenderOk;
  RenderErrorCode code = RenderOk;
  // WRITE_DISCARD because each copy overwrites every packed row, so the buffers' old contents need
  // not be kept.
  for (unsigned i = 0; i < count && code == RenderOk; ++i)
    code = CudaCode(cuda.cuGraphicsResourceSetMapFlags(
        resources[i], CU_GRAPHICS_MAP_RESOURCE_FLAGS_WRITE_DISCARD));
  // All resources are mapped in one call on the device's stream, and the copies below are queued
  // on the same stream.
  if (code == RenderOk) code = CudaCode(cuda.cuGraphicsMapResources(count, resources, stream));
  if (code != RenderOk) return code;
  for (unsigned i = 0; i < count && code == RenderOk; ++i) {
    CUdeviceptr mapped = 0;
    size_t size = 0;
    code = CudaCode(cuda.cuGraphicsResourceGetMappedPointer_v2(&mapped, &size, resources[i]));
    if (code != RenderOk) break;
    // A device-to-device copy from the pitched frame into the packed buffer: the source stride is
    // pitch × bpp bytes and the destination stride is packedRow.
    const CUDA_MEMCPY2D c = Copy2D(CU_MEMORYTYPE_DEVICE, present[i]->data,
                                   size_t(present[i]->pitch) * g.bpp, CU_MEMORYTYPE_DEVICE,
                                   reinterpret_cast<void*>(uintptr_t(mapped)), g.packedRow,
                                   g.packedRow, g.height);
    // Asynchronous; unmapping on the same stream below orders these copies before GL uses the
    // buffers.
    code = CudaCode(cuda.cuMemcpy2DAsync_v2(&c, stream));
  }
  // Unmapped even after a failed copy, so that the frame's end can unregister them.
  const RenderErrorCode unmapped =
      CudaCode(cuda.cuGraphicsUnmapResources(count, resources, stream));
  if (code == RenderOk) code = unmapped;
  // Each buffer is bound as the unpack source for its texture upload, then unbound so later
  // texture uploads do not read from it.
  for (unsigned i = 0; i < count && code == RenderOk; ++i) {
    gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, *present[i]->interopBuffer);
    code = RawFromBoundBuffer(t, g, present[i]->raw);
    gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  return code;
}

RenderErrorCode UploadCuda(const GpuTransfer& t, uint32_t* rawA, uint32_t* rawB) {
  const CudaDriverApi* cuda = CudaDriver();
  if (!cuda) return CudaMissing;
  GlContextSlot& slot = t.slots[t.slotIndex];
  // Re-checked every frame before interoperation is chosen; once cleared, the slot takes the
  // host-copy branch below.
  CountCudaDevices(*cuda, slot);
  if (slot.interopShareContext) {
    InputSide sides[2];
    Sides(t, rawA, rawB, sides);
    bool registered = false;
    const RenderErrorCode made = RegisterInteropBuffers(t, *cuda, sides, &registered);
    // Only when every present frame's buffer was made and registered are the frames copied on the
    // device.
    if (made == RenderOk && registered) return CopyIntoInteropBuffers(t, *cuda, sides);
    // Any failure drops every buffer and registration, whether made, half-registered or
    // registered.
    DropInteropBuffers(slot);
    // A pixel buffer GL could not make fails the frame; the host-copy path is not tried.
    if (made != RenderOk) return made;
    // A registration failed: this slot moves frames by host copies from now on.
    slot.interopShareContext = nullptr;
  }
  // Also taken when neither frame is present, which makes and deletes an unused staging buffer.
  return UploadByHostCopy(t, rawA, rawB, ReadCudaFrame);
}

RenderErrorCode DownloadCuda(const GpuTransfer& t) {
  const CudaDriverApi* cuda = CudaDriver();
  if (!cuda) return CudaMissing;
  GlContextSlot& slot = t.slots[t.slotIndex];
  CountCudaDevices(*cuda, slot);
  // A slot without interoperation takes the staging-buffer path.
  if (!slot.interopShareContext) return DownloadByHostCopy(t, WriteCudaFrame);

  const Geometry g = GeometryOf(*t.job);
  const size_t outPitch = size_t(t.job->pitchOut) * g.bpp;
  // The output is read into whichever input buffer was registered, preferring A; that buffer holds
  // frameBytes, the same size as the packed output.
  const bool useA = slot.registeredSizeA != 0;
  // With no registered buffer, the output frame is filled with zeros: a row of 1920 pixels at 4
  // bytes is 7680 / 4 = 1920 32-bit words.
  if (!useA && slot.registeredSizeB == 0)
    return CudaCode(cuda->cuMemsetD2D32_v2(DevicePointer(t.job->frameOut), outPitch, 0,
                                           g.packedRow / 4, g.height));
  const uint32_t buffer = useA ? slot.interopBufferA : slot.interopBufferB;
  CUgraphicsResource resource = useA ? slot.cudaResourceA : slot.cudaResourceB;
  const GlFunctionTable& gl = slot.functions;
  const auto stream = static_cast<CUstream>(t.device->outCommandQueueHandle);
  // Bound as the pack buffer so the readback lands in the registered buffer, then unbound before
  // CUDA maps it.
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
  RenderErrorCode code = ReadTargetPixels(t.slots, t.slotIndex, slot.framebuffer, g.width,
                                          g.height, t.job->glInternalFormat, nullptr,
                                          int32_t(g.packedRow));
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  if (code != RenderOk) return code;
  // READ_ONLY because CUDA only reads the buffer here.
  code = CudaCode(
      cuda->cuGraphicsResourceSetMapFlags(resource, CU_GRAPHICS_MAP_RESOURCE_FLAGS_READ_ONLY));
  if (code != RenderOk) return code;
  // GL's read into the buffer is complete before CUDA reads it.
  glFinish();
  code = CudaCode(cuda->cuGraphicsMapResources(1, &resource, stream));
  if (code != RenderOk) return code;
  CUdeviceptr mapped = 0;
  size_t size = 0;
  code = CudaCode(cuda->cuGraphicsResourceGetMappedPointer_v2(&mapped, &size, resource));
  if (code == RenderOk) {
    const CUDA_MEMCPY2D c = Copy2D(CU_MEMORYTYPE_DEVICE, reinterpret_cast<void*>(uintptr_t(mapped)),
                                   g.packedRow, CU_MEMORYTYPE_DEVICE, t.job->frameOut, outPitch,
                                   g.packedRow, g.height);
    // A synchronous device-to-device copy from the packed buffer into the pitched output frame.
    code = CudaCode(cuda->cuMemcpy2D_v2(&c));
  }
  // Unmapped after any successful map, even when getting the pointer or copying failed; an earlier
  // failure's code wins.
  const RenderErrorCode unmapped = CudaCode(cuda->cuGraphicsUnmapResources(1, &resource, stream));
  return code != RenderOk ? code : unmapped;
}

// --- OpenCL ----------------------------------------------------------------------------------

// Copies a device buffer (rows `pitchBytes` apart) into a shared image, through a packed
// temporary buffer when its rows are not packed, between the image's acquire and release.
RenderErrorCode CopyBufferIntoImage(const GpuTransfer& t, const OpenClApi& cl, cl_mem frame,
                                    size_t pitchBytes, cl_mem image) {
  // Copies the device frame into a GL texture through a buffer whose rows are packed.
  const Geometry g = GeometryOf(*t.job);
  const auto queue = static_cast<cl_command_queue>(t.device->outCommandQueueHandle);
  const size_t origin[3] = {0, 0, 0};
  const size_t pixels[3] = {size_t(g.width), size_t(g.height), 1};
  const size_t bytes[3] = {g.packedRow, size_t(g.height), 1};
  cl_int status = CL_SUCCESS;
  cl_mem packed = frame;
  // The frame is used as it is when its rows are already packed. A pitch of 2048 pixels at 4 bytes
  // is 8192 bytes, not 7680, so that frame is first packed into a temporary buffer.
  if (pitchBytes != g.packedRow) {
    packed = cl.CreateBuffer(static_cast<cl_context>(t.device->outContextHandle),
                             CL_MEM_READ_WRITE, g.frameBytes, nullptr, &status);
    if (status == CL_SUCCESS)
      status = cl.EnqueueCopyBufferRect(queue, frame, packed, origin, origin, bytes, pitchBytes, 0,
                                        g.packedRow, 0, 0, nullptr, nullptr);
  }
  if (status == CL_SUCCESS) {
    // The image is acquired before OpenCL writes it, and released even after a failed copy. The
    // copy's region is in pixels, while the packing above counts bytes.
    status = cl.EnqueueAcquireGLObjects(queue, 1, &image, 0, nullptr, nullptr);
    if (status == CL_SUCCESS) {
      status = cl.EnqueueCopyBufferToImage(queue, packed, image, 0, origin, pixels, 0, nullptr,
                                           nullptr);
      const cl_int released = cl.EnqueueReleaseGLObjects(queue, 1, &image, 0, nullptr, nullptr);
      if (status == CL_SUCCESS) status = released;
    }
    // The queue is finished whether or not the acquire succeeded, so the temporary buffer is no
    // longer in use when it is released.
    const cl_int finished = cl.Finish(queue);
    if (status == CL_SUCCESS) status = finished;
  }
  // `packed` is null when CreateBuffer failed, and is not released then.
  if (packed != frame && packed) {
    const cl_int released = cl.ReleaseMemObject(packed);
    if (status == CL_SUCCESS) status = released;
  }
  return ClCode(status);
}

// Shares each present frame's raw texture with OpenCL and copies the frame into it. false in
// *shared when a sharing failed (or B was to be shared after a failure of A): the slot then
// falls back to host copies for both frames.
RenderErrorCode UploadOpenClInterop(const GpuTransfer& t, const OpenClApi& cl, uint32_t* rawA,
                                    uint32_t* rawB, bool* shared) {
  const Geometry g = GeometryOf(*t.job);
  InputSide sides[2];
  Sides(t, rawA, rawB, sides);
  RenderErrorCode code = RenderOk;
  *shared = true;
  for (int i = 0; i < 2; ++i) {
    InputSide& side = sides[i];
    if (!side.data) continue;
    // The texture is made with no pixels; OpenCL fills it through the shared image.
    if (RenderErrorCode made = CreateFrameTexture(
            t.slots, t.slotIndex, *t.textures, side.raw, g.width, g.height,
            t.job->glInternalFormat, nullptr, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER,
            GL_CLAMP_TO_BORDER))
      return made;
    cl_int status = CL_SUCCESS;
    cl_mem image = nullptr;
    // B is shared only when A's copy succeeded; otherwise `image` stays null, and the fallback
    // below discards A's code and moves both frames by host copies.
    if (i == 0 || code == RenderOk)
      image = cl.CreateFromGLTexture2D(static_cast<cl_context>(t.device->outContextHandle),
                                       CL_MEM_WRITE_ONLY, GL_TEXTURE_2D, 0, *side.raw, &status);
    if (!image || status != CL_SUCCESS) {
      *shared = false;
      // Both raw textures are deleted so the host-copy path makes them again. RenderOk is returned
      // because the fallback decides the frame's result.
      DeleteFrameTexture(*t.textures, rawA);
      DeleteFrameTexture(*t.textures, rawB);
      return RenderOk;
    }
    // The frame's pitch in pixels is turned into bytes for the buffer rows.
    code = CopyBufferIntoImage(t, cl, static_cast<cl_mem>(side.data),
                               size_t(side.pitch) * g.bpp, image);
    // The image is released after each copy, whether or not the copy succeeded.
    const RenderErrorCode released = ClCode(cl.ReleaseMemObject(image));
    if (code == RenderOk) code = released;
  }
  return code;
}

RenderErrorCode UploadOpenCl(const GpuTransfer& t, uint32_t* rawA, uint32_t* rawB) {
  const OpenClApi* cl = OpenCl();
  if (!cl) return OpenClMissing;
  GlContextSlot& slot = t.slots[t.slotIndex];
  if (slot.interopShareContext) {
    bool shared = true;
    const RenderErrorCode code = UploadOpenClInterop(t, *cl, rawA, rawB, &shared);
    // With sharing in place the interop result is final, even a failure.
    if (shared) return code;
    // A failed sharing turns interoperation off for this slot; the frame is then moved by host
    // copies.
    slot.interopShareContext = nullptr;
  }
  return UploadByHostCopy(t, rawA, rawB, ReadOpenClFrame);
}

RenderErrorCode DownloadOpenCl(const GpuTransfer& t, uint32_t outputTexture) {
  const OpenClApi* cl = OpenCl();
  if (!cl) return OpenClMissing;
  if (!t.slots[t.slotIndex].interopShareContext) return DownloadByHostCopy(t, WriteOpenClFrame);

  const Geometry g = GeometryOf(*t.job);
  const auto queue = static_cast<cl_command_queue>(t.device->outCommandQueueHandle);
  const auto frameOut = static_cast<cl_mem>(t.job->frameOut);
  const size_t pitchBytes = size_t(t.job->pitchOut) * g.bpp;
  const size_t origin[3] = {0, 0, 0};
  const size_t pixels[3] = {size_t(g.width), size_t(g.height), 1};
  const size_t bytes[3] = {g.packedRow, size_t(g.height), 1};
  cl_int status = CL_SUCCESS;
  // The output texture is shared read-only, since OpenCL only copies out of it.
  cl_mem image = cl->CreateFromGLTexture2D(static_cast<cl_context>(t.device->outContextHandle),
                                           CL_MEM_READ_ONLY, GL_TEXTURE_2D, 0, outputTexture,
                                           &status);
  // A null image that came with CL_SUCCESS still fails the frame, with CL_INVALID_GL_OBJECT.
  if (status != CL_SUCCESS || !image)
    return ClCode(status != CL_SUCCESS ? status : CL_INVALID_GL_OBJECT);
  cl_mem packed = frameOut;
  // A temporary buffer with packed rows, when the output frame's rows are pitched.
  if (pitchBytes != g.packedRow)
    packed = cl->CreateBuffer(static_cast<cl_context>(t.device->outContextHandle),
                              CL_MEM_READ_WRITE, g.frameBytes, nullptr, &status);
  if (status == CL_SUCCESS) {
    // GL has finished drawing the texture before OpenCL reads it.
    glFinish();
    status = cl->EnqueueAcquireGLObjects(queue, 1, &image, 0, nullptr, nullptr);
    if (status == CL_SUCCESS) {
      // The image goes into packed rows first (region in pixels), then into the pitched output
      // frame (region in bytes).
      status = cl->EnqueueCopyImageToBuffer(queue, image, packed, origin, pixels, 0, 0, nullptr,
                                            nullptr);
      if (status == CL_SUCCESS && packed != frameOut)
        status = cl->EnqueueCopyBufferRect(queue, packed, frameOut, origin, origin, bytes,
                                           g.packedRow, 0, pitchBytes, 0, 0, nullptr, nullptr);
      // Released even when a copy failed; the first failing status is kept.
      const cl_int released = cl->EnqueueReleaseGLObjects(queue, 1, &image, 0, nullptr, nullptr);
      if (status == CL_SUCCESS) status = released;
    }
    const cl_int finished = cl->Finish(queue);
    if (status == CL_SUCCESS) status = finished;
  }
  // Cleanup runs on every path after the image was made: the temporary buffer when one was made,
  // then the image.
  if (packed != frameOut && packed) {
    const cl_int released = cl->ReleaseMemObject(packed);
    if (status == CL_SUCCESS) status = released;
  }
  const cl_int released = cl->ReleaseMemObject(image);
  if (status == CL_SUCCESS) status = released;
  return ClCode(status);
}

}  // namespace

// Any other framework returns RenderOk without touching rawA or rawB.
RenderErrorCode UploadGpuInputs(const GpuTransfer& transfer, uint32_t* rawA, uint32_t* rawB) {
  switch (transfer.device->outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA:
      return UploadCuda(transfer, rawA, rawB);
    case PrGPUDeviceFramework_OpenCL:
      return UploadOpenCl(transfer, rawA, rawB);
    default:
      return RenderOk;
  }
}

// Any other framework returns RenderOk and writes nothing.
RenderErrorCode DownloadGpuOutput(const GpuTransfer& transfer, uint32_t outputTexture) {
  switch (transfer.device->outDeviceFramework) {
    case PrGPUDeviceFramework_CUDA:
      return DownloadCuda(transfer);
    case PrGPUDeviceFramework_OpenCL:
      return DownloadOpenCl(transfer, outputTexture);
    default:
      return RenderOk;
  }
}

bool CopyErrorFrameToDevice(const GpuTransfer& t, RenderErrorCode code) {
  const PrGPUDeviceFramework framework = t.device->outDeviceFramework;
  // Only the matching API is looked up. A missing driver or loader leaves both null and gives
  // false.
  const CudaDriverApi* cuda = framework == PrGPUDeviceFramework_CUDA ? CudaDriver() : nullptr;
  const OpenClApi* cl = framework == PrGPUDeviceFramework_OpenCL ? OpenCl() : nullptr;
  if (!cuda && !cl) return false;
  const Geometry g = GeometryOf(*t.job);
  // At least one byte is asked for, so a null result means only that the memory could not be had.
  void* painted = std::malloc(g.frameBytes ? g.frameBytes : 1);
  if (!painted) return false;
  // Painted with packed rows, the layout both write functions expect from host memory.
  PaintErrorFrameGpu(painted, int32_t(g.packedRow), g.bpp, g.width, g.height, code);
  const RenderErrorCode copied =
      cuda ? WriteCudaFrame(t, g, painted) : WriteOpenClFrame(t, g, painted);
  std::free(painted);
  return copied == RenderOk;
}

int32_t ReleaseInteropSlot(GlContextSlot* slots, int32_t slotIndex) {
  // Every pixel buffer of an interoperation frame is registered (a failed registration drops
  // them all at once), so deleting both with the registrations deletes each registered one.
  DropInteropBuffers(slots[slotIndex]);
  return 0;
}
