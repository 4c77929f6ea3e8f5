// The test CUDA driver: the driver calls of the GPU path on host memory, with GL interoperation
// through the registered GL buffer of the current GL context.
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "tests/fakes/cuda_driver/fake_cuda_control.h"

namespace {

struct Fault {
  CUresult result;
  unsigned skip;
  int count;  // < 0: always
};

struct Resource {
  GLuint buffer = 0;
  size_t size = 0;
  unsigned mapFlags = CU_GRAPHICS_MAP_RESOURCE_FLAGS_NONE;
  void* mapped = nullptr;
};

struct Driver {
  std::mutex lock;
  int deviceCount = 1;
  int version = 13000;
  std::set<CUcontext> contexts;
  std::map<uintptr_t, size_t> allocations;  // start -> size
  std::set<Resource*> resources;
  std::map<std::string, Fault> faults;
  std::map<std::string, unsigned> calls;
  FakeCudaCounters counters{};
};

Driver& State() {
  static Driver driver;
  return driver;
}

thread_local CUcontext tCurrent = nullptr;

constexpr const char* DriverCalls[] = {
    "cuDriverGetVersion",         "cuDeviceGetCount",
    "cuCtxSetCurrent",            "cuGraphicsGLRegisterBuffer",
    "cuGraphicsResourceSetMapFlags", "cuGraphicsMapResources",
    "cuGraphicsResourceGetMappedPointer_v2", "cuGraphicsUnmapResources",
    "cuGraphicsUnregisterResource", "cuMemcpy2D_v2",
    "cuMemcpy2DAsync_v2",         "cuMemsetD2D32_v2",
};

bool IsDriverCall(const char* name) {
  for (const char* call : DriverCalls)
    if (std::strcmp(call, name) == 0) return true;
  return false;
}

// Counts the call; true with the result to return when a test made it fail now. The driver's
// lock is held.
bool Fails(Driver& d, const char* name, CUresult* result) {
  ++d.calls[name];
  auto it = d.faults.find(name);
  if (it == d.faults.end()) return false;
  Fault& f = it->second;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  if (f.count == 0) return false;
  if (f.count > 0) --f.count;
  *result = f.result;
  return true;
}

#define FAKE_CALL(name)                                   \
  Driver& d = State();                                    \
  std::lock_guard<std::mutex> hold(d.lock);               \
  do {                                                    \
    CUresult fault_ = CUDA_SUCCESS;                       \
    if (Fails(d, name, &fault_)) return fault_;           \
  } while (0)

// True when [start, start + size) lies inside one allocation or one mapped resource.
bool DeviceRangeKnown(const Driver& d, uintptr_t start, size_t size) {
  auto it = d.allocations.upper_bound(start);
  if (it != d.allocations.begin()) {
    --it;
    if (start >= it->first && start - it->first <= it->second &&
        size <= it->second - (start - it->first))
      return true;
  }
  for (const Resource* r : d.resources) {
    const auto base = reinterpret_cast<uintptr_t>(r->mapped);
    if (r->mapped && start >= base && start - base <= r->size && size <= r->size - (start - base))
      return true;
  }
  return false;
}

// The bytes a pitched 2-D access spans from its first byte.
size_t Span(size_t pitch, size_t widthInBytes, size_t height) {
  return height == 0 ? 0 : (height - 1) * pitch + widthInBytes;
}

// One side of a copy: its first byte, or null when it is not memory the driver can reach.
uint8_t* Side(const Driver& d, CUmemorytype type, const void* host, CUdeviceptr device,
              size_t x, size_t y, size_t pitch, size_t width, size_t height) {
  const size_t offset = y * pitch + x;
  if (type == CU_MEMORYTYPE_HOST) {
    if (!host) return nullptr;
    return static_cast<uint8_t*>(const_cast<void*>(host)) + offset;
  }
  if (type != CU_MEMORYTYPE_DEVICE || device == 0) return nullptr;
  const uintptr_t start = uintptr_t(device) + offset;
  if (!DeviceRangeKnown(d, start, Span(pitch, width, height))) return nullptr;
  return reinterpret_cast<uint8_t*>(start);
}

CUresult Copy2D(Driver& d, const CUDA_MEMCPY2D* c, bool async) {
  if (!tCurrent) return CUDA_ERROR_INVALID_CONTEXT;
  if (!c || c->WidthInBytes > c->srcPitch || c->WidthInBytes > c->dstPitch)
    return CUDA_ERROR_INVALID_VALUE;
  uint8_t* src = Side(d, c->srcMemoryType, c->srcHost, c->srcDevice, c->srcXInBytes, c->srcY,
                      c->srcPitch, c->WidthInBytes, c->Height);
  uint8_t* dst = Side(d, c->dstMemoryType, c->dstHost, c->dstDevice, c->dstXInBytes, c->dstY,
                      c->dstPitch, c->WidthInBytes, c->Height);
  if (!src || !dst) return CUDA_ERROR_INVALID_VALUE;
  for (size_t row = 0; row < c->Height; ++row)
    std::memmove(dst + row * c->dstPitch, src + row * c->srcPitch, c->WidthInBytes);
  const bool fromHost = c->srcMemoryType == CU_MEMORYTYPE_HOST;
  const bool toHost = c->dstMemoryType == CU_MEMORYTYPE_HOST;
  unsigned& counter = fromHost ? (toHost ? d.counters.hostToHost : d.counters.hostToDevice)
                               : (toHost ? d.counters.deviceToHost : d.counters.deviceToDevice);
  ++counter;
  if (async) ++d.counters.asyncCopies;
  return CUDA_SUCCESS;
}

Resource* FindResource(const Driver& d, CUgraphicsResource handle) {
  auto* r = reinterpret_cast<Resource*>(handle);
  return d.resources.count(r) ? r : nullptr;
}

// GL work on a registered buffer, with the pixel-unpack binding of the current context restored
// afterwards so that the caller's GL state is untouched.
template <typename Work>
void WithBufferBound(GLuint buffer, Work work) {
  GLint previous = 0;
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &previous);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
  work();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(previous));
}

GLenum MapAccess(unsigned flags) {
  if (flags == CU_GRAPHICS_MAP_RESOURCE_FLAGS_READ_ONLY) return GL_READ_ONLY;
  if (flags == CU_GRAPHICS_MAP_RESOURCE_FLAGS_WRITE_DISCARD) return GL_WRITE_ONLY;
  return GL_READ_WRITE;
}

void Unmap(Driver& d, Resource* r) {
  WithBufferBound(r->buffer, [] { glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER); });
  r->mapped = nullptr;
  --d.counters.mappedResources;
}

}  // namespace

extern "C" {

FAKE_CUDA_API CUresult cuDriverGetVersion(int* version) {
  FAKE_CALL("cuDriverGetVersion");
  if (!version) return CUDA_ERROR_INVALID_VALUE;
  *version = d.version;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuDeviceGetCount(int* count) {
  FAKE_CALL("cuDeviceGetCount");
  if (!count) return CUDA_ERROR_INVALID_VALUE;
  *count = d.deviceCount;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuCtxSetCurrent(CUcontext context) {
  FAKE_CALL("cuCtxSetCurrent");
  if (context && !d.contexts.count(context)) return CUDA_ERROR_INVALID_CONTEXT;
  tCurrent = context;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuGraphicsGLRegisterBuffer(CUgraphicsResource* resource, GLuint buffer,
                                                  unsigned int flags) {
  FAKE_CALL("cuGraphicsGLRegisterBuffer");
  if (!resource) return CUDA_ERROR_INVALID_VALUE;
  if (!tCurrent || eglGetCurrentContext() == EGL_NO_CONTEXT)
    return CUDA_ERROR_INVALID_GRAPHICS_CONTEXT;
  if (buffer == 0 || !glIsBuffer(buffer)) return CUDA_ERROR_INVALID_HANDLE;
  GLint size = 0;
  WithBufferBound(buffer,
                  [&] { glGetBufferParameteriv(GL_PIXEL_UNPACK_BUFFER, GL_BUFFER_SIZE, &size); });
  auto* r = new Resource;
  r->buffer = buffer;
  r->size = size_t(size);
  r->mapFlags = flags;
  d.resources.insert(r);
  ++d.counters.registrations;
  *resource = reinterpret_cast<CUgraphicsResource>(r);
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuGraphicsResourceSetMapFlags(CUgraphicsResource resource,
                                                     unsigned int flags) {
  FAKE_CALL("cuGraphicsResourceSetMapFlags");
  Resource* r = FindResource(d, resource);
  if (!r) return CUDA_ERROR_INVALID_HANDLE;
  if (r->mapped) return CUDA_ERROR_ALREADY_MAPPED;
  if (flags > CU_GRAPHICS_MAP_RESOURCE_FLAGS_WRITE_DISCARD) return CUDA_ERROR_INVALID_VALUE;
  r->mapFlags = flags;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuGraphicsMapResources(unsigned int count, CUgraphicsResource* resources,
                                              CUstream) {
  FAKE_CALL("cuGraphicsMapResources");
  if (!tCurrent) return CUDA_ERROR_INVALID_CONTEXT;
  if (count == 0 || !resources) return CUDA_ERROR_INVALID_VALUE;
  for (unsigned i = 0; i < count; ++i) {
    Resource* r = FindResource(d, resources[i]);
    if (!r) return CUDA_ERROR_INVALID_HANDLE;
    if (r->mapped) return CUDA_ERROR_ALREADY_MAPPED;
  }
  for (unsigned i = 0; i < count; ++i) {
    Resource* r = FindResource(d, resources[i]);
    WithBufferBound(r->buffer,
                    [&] { r->mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, MapAccess(r->mapFlags)); });
    if (!r->mapped) {
      // All or nothing: the ones mapped so far are unmapped again.
      for (unsigned j = 0; j < i; ++j) Unmap(d, FindResource(d, resources[j]));
      return CUDA_ERROR_MAP_FAILED;
    }
    ++d.counters.mappedResources;
  }
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuGraphicsResourceGetMappedPointer_v2(CUdeviceptr* pointer, size_t* size,
                                                             CUgraphicsResource resource) {
  FAKE_CALL("cuGraphicsResourceGetMappedPointer_v2");
  Resource* r = FindResource(d, resource);
  if (!r) return CUDA_ERROR_INVALID_HANDLE;
  if (!r->mapped) return CUDA_ERROR_NOT_MAPPED;
  if (pointer) *pointer = CUdeviceptr(reinterpret_cast<uintptr_t>(r->mapped));
  if (size) *size = r->size;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuGraphicsUnmapResources(unsigned int count, CUgraphicsResource* resources,
                                                CUstream) {
  FAKE_CALL("cuGraphicsUnmapResources");
  if (count == 0 || !resources) return CUDA_ERROR_INVALID_VALUE;
  for (unsigned i = 0; i < count; ++i) {
    Resource* r = FindResource(d, resources[i]);
    if (!r) return CUDA_ERROR_INVALID_HANDLE;
    if (!r->mapped) return CUDA_ERROR_NOT_MAPPED;
  }
  for (unsigned i = 0; i < count; ++i) Unmap(d, FindResource(d, resources[i]));
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuGraphicsUnregisterResource(CUgraphicsResource resource) {
  FAKE_CALL("cuGraphicsUnregisterResource");
  Resource* r = FindResource(d, resource);
  if (!r) return CUDA_ERROR_INVALID_HANDLE;
  if (r->mapped) Unmap(d, r);
  d.resources.erase(r);
  delete r;
  --d.counters.registrations;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuMemcpy2D_v2(const CUDA_MEMCPY2D* copy) {
  FAKE_CALL("cuMemcpy2D_v2");
  return Copy2D(d, copy, false);
}

FAKE_CUDA_API CUresult cuMemcpy2DAsync_v2(const CUDA_MEMCPY2D* copy, CUstream) {
  FAKE_CALL("cuMemcpy2DAsync_v2");
  return Copy2D(d, copy, true);
}

FAKE_CUDA_API CUresult cuMemsetD2D32_v2(CUdeviceptr destination, size_t pitch, unsigned int value,
                                        size_t width, size_t height) {
  FAKE_CALL("cuMemsetD2D32_v2");
  if (!tCurrent) return CUDA_ERROR_INVALID_CONTEXT;
  if (width * 4 > pitch || destination % 4 != 0) return CUDA_ERROR_INVALID_VALUE;
  uint8_t* dst = Side(d, CU_MEMORYTYPE_DEVICE, nullptr, destination, 0, 0, pitch, width * 4, height);
  if (!dst) return CUDA_ERROR_INVALID_VALUE;
  for (size_t row = 0; row < height; ++row)
    for (size_t i = 0; i < width; ++i) std::memcpy(dst + row * pitch + i * 4, &value, 4);
  ++d.counters.fills;
  return CUDA_SUCCESS;
}

// --- Test control ------------------------------------------------------------------------------

FAKE_CUDA_API void FakeCudaReset(void) {
  Driver& d = State();
  std::lock_guard<std::mutex> hold(d.lock);
  d.deviceCount = 1;
  d.version = 13000;
  d.faults.clear();
  d.calls.clear();
  const unsigned registrations = d.counters.registrations, mapped = d.counters.mappedResources;
  d.counters = FakeCudaCounters{};
  d.counters.registrations = registrations;
  d.counters.mappedResources = mapped;
  tCurrent = nullptr;
}

FAKE_CUDA_API void FakeCudaSetDeviceCount(int count) {
  std::lock_guard<std::mutex> hold(State().lock);
  State().deviceCount = count;
}

FAKE_CUDA_API void FakeCudaSetDriverVersion(int version) {
  std::lock_guard<std::mutex> hold(State().lock);
  State().version = version;
}

FAKE_CUDA_API CUcontext FakeCudaCreateContext(int device) {
  // A context is a token: one byte of memory whose address names it.
  auto context = reinterpret_cast<CUcontext>(new char(char(device)));
  std::lock_guard<std::mutex> hold(State().lock);
  State().contexts.insert(context);
  return context;
}

FAKE_CUDA_API void FakeCudaDestroyContext(CUcontext context) {
  std::lock_guard<std::mutex> hold(State().lock);
  if (State().contexts.erase(context)) delete reinterpret_cast<char*>(context);
}

FAKE_CUDA_API CUcontext FakeCudaCurrentContext(void) { return tCurrent; }

FAKE_CUDA_API CUdeviceptr FakeCudaAllocate(size_t size) {
  auto* memory = new (std::nothrow) uint8_t[size ? size : 1]();
  if (!memory) return 0;
  std::lock_guard<std::mutex> hold(State().lock);
  State().allocations[reinterpret_cast<uintptr_t>(memory)] = size;
  return CUdeviceptr(reinterpret_cast<uintptr_t>(memory));
}

FAKE_CUDA_API void FakeCudaFree(CUdeviceptr memory) {
  std::lock_guard<std::mutex> hold(State().lock);
  if (State().allocations.erase(uintptr_t(memory)))
    delete[] reinterpret_cast<uint8_t*>(uintptr_t(memory));
}

FAKE_CUDA_API int FakeCudaFailCall(const char* function, CUresult result, unsigned skipCalls,
                                   int failCount) {
  if (!function || !IsDriverCall(function)) return -1;
  std::lock_guard<std::mutex> hold(State().lock);
  State().faults[function] = Fault{result, skipCalls, failCount};
  return 0;
}

FAKE_CUDA_API unsigned FakeCudaCallCount(const char* function) {
  std::lock_guard<std::mutex> hold(State().lock);
  auto it = State().calls.find(function ? function : "");
  return it == State().calls.end() ? 0 : it->second;
}

FAKE_CUDA_API FakeCudaCounters FakeCudaGetCounters(void) {
  std::lock_guard<std::mutex> hold(State().lock);
  return State().counters;
}

}  // extern "C"
