// The test CUDA driver: the driver calls of the GPU path on host memory, with GL interoperation
// through the registered GL buffer of the current GL context, and launches of the kernels that
// fake_cuda_kernels.cpp compiles for the host.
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
#include <vector>

#include "tests/fakes/cuda_driver/fake_cuda_control.h"
#include "tests/fakes/cuda_driver/fake_cuda_kernels.h"

namespace {

// A test's planned failure for one driver call, kept by name in Driver::faults and consumed by
// Fails.
struct Fault {
  CUresult result;
  // Calls still to let through before failing starts; counts down to zero.
  unsigned skip;
  int count;  // < 0: always
};

// One registered GL buffer; its address is the CUgraphicsResource handle given out, so a handle is
// accepted only while it is in Driver::resources.
struct Resource {
  GLuint buffer = 0;
  // The buffer's size in bytes as GL reported it at registration, used as the bound for range
  // checks while mapped.
  size_t size = 0;
  // Set at registration and by cuGraphicsResourceSetMapFlags; picks the GL access through
  // MapAccess on the next map.
  unsigned mapFlags = CU_GRAPHICS_MAP_RESOURCE_FLAGS_NONE;
  // The address glMapBuffer returned, or null when unmapped; while set it doubles as the
  // resource's device pointer.
  void* mapped = nullptr;
};

// A loaded image, with the functions looked up in it; it lives as long as its context.
struct Module {
  // The context current at load; launches need this context current, and FakeCudaDestroyContext
  // deletes the module along with it.
  CUcontext context;
  std::map<std::string, const FakeKernel*> functions;  // CUfunction: the address of an entry
};

// All process-wide driver state behind one mutex; every entry point takes the lock before touching
// any field.
struct Driver {
  std::mutex lock;
  int deviceCount = 1;
  int version = 13000;
  // Handles FakeCudaCreateContext gave out and not yet destroyed; cuCtxSetCurrent and
  // cuCtxPushCurrent_v2 accept only these.
  std::set<CUcontext> contexts;
  std::set<CUcontext> destroyedContexts;  // kept, so that no new context reuses a handle
  // Each stream's owning context, which must be the current one for a launch or wait to accept the
  // stream.
  std::map<CUstream, CUcontext> streams;
  std::set<Module*> modules;
  FakeCudaLaunch lastLaunch{};
  // Keyed by start address so that DeviceRangeKnown can find, with upper_bound, the one allocation
  // at or below an address.
  std::map<uintptr_t, size_t> allocations;  // start -> size
  std::set<Resource*> resources;
  std::map<std::string, Fault> faults;
  // Call counts by name, raised by Fails on every call, including failing ones.
  std::map<std::string, unsigned> calls;
  FakeCudaCounters counters{};
};

// A function-local static, built on first use, so the state exists before any driver call whatever
// the order of static initialisation.
Driver& State() {
  static Driver driver;
  return driver;
}

// The top of the calling thread's context stack, and the contexts pushed below it.
thread_local CUcontext tCurrent = nullptr;
// thread_local, so each thread has its own context stack; FakeCudaReset clears only the calling
// thread's copy.
thread_local std::vector<CUcontext> tPushed;

// The first bytes of a fatbin image: magic 0xBA55ED50, little-endian.
constexpr uint32_t FatbinMagic = 0xBA55ED50u;

// The names FakeCudaFailCall accepts; each is the string one of the entry points below passes to
// FAKE_CALL.
constexpr const char* DriverCalls[] = {
    "cuDriverGetVersion",         "cuDeviceGetCount",
    "cuCtxSetCurrent",            "cuGraphicsGLRegisterBuffer",
    "cuGraphicsResourceSetMapFlags", "cuGraphicsMapResources",
    "cuGraphicsResourceGetMappedPointer_v2", "cuGraphicsUnmapResources",
    "cuGraphicsUnregisterResource", "cuMemcpy2D_v2",
    "cuMemcpy2DAsync_v2",         "cuMemsetD2D32_v2",
    "cuCtxPushCurrent_v2",        "cuCtxPopCurrent_v2",
    "cuModuleLoadData",           "cuModuleGetFunction",
    "cuLaunchKernel",             "cuStreamSynchronize",
};

bool IsDriverCall(const char* name) {
  for (const char* call : DriverCalls)
    if (std::strcmp(call, name) == 0) return true;
  return false;
}

// Counts the call; true with the result to return when a test made it fail now. The driver's
// lock is held.
bool Fails(Driver& d, const char* name, CUresult* result) {
  // Counted before the fault check, so FakeCudaCallCount includes calls that were made to fail.
  ++d.calls[name];
  auto it = d.faults.find(name);
  if (it == d.faults.end()) return false;
  Fault& f = it->second;
  // Example: skip 2, count 1 lets calls one and two through, fails call three, and lets every
  // later call through.
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  // An exhausted fault stays in the map but no longer fires; a negative count never reaches zero,
  // so it fires on every call.
  if (f.count == 0) return false;
  if (f.count > 0) --f.count;
  *result = f.result;
  return true;
}

// Declares d and holds its lock until the enclosing function returns, so the whole call runs under
// the lock; the fault check comes before any argument check, so a planned failure wins over any
// other result.
#define FAKE_CALL(name)                                   \
  Driver& d = State();                                    \
  std::lock_guard<std::mutex> hold(d.lock);               \
  do {                                                    \
    CUresult fault_ = CUDA_SUCCESS;                       \
    if (Fails(d, name, &fault_)) return fault_;           \
  } while (0)

// True when [start, start + size) lies inside one allocation or one mapped resource.
bool DeviceRangeKnown(const Driver& d, uintptr_t start, size_t size) {
  // upper_bound finds the first allocation starting after start; stepping back gives the only one
  // that could contain it.
  auto it = d.allocations.upper_bound(start);
  if (it != d.allocations.begin()) {
    --it;
    // Written as differences so that start + size cannot overflow. Example: an allocation at 1000
    // of 64 bytes accepts start 1060 with size 4 (offset 60, 4 left) but not size 5; start 1064
    // with size 0 also passes.
    if (start >= it->first && start - it->first <= it->second &&
        size <= it->second - (start - it->first))
      return true;
  }
  // Mapped GL buffers are searched linearly; unmapped ones have a null address and are skipped.
  for (const Resource* r : d.resources) {
    const auto base = reinterpret_cast<uintptr_t>(r->mapped);
    if (r->mapped && start >= base && start - base <= r->size && size <= r->size - (start - base))
      return true;
  }
  return false;
}

// The bytes a pitched 2-D access spans from its first byte.
size_t Span(size_t pitch, size_t widthInBytes, size_t height) {
  // The last row needs only its width, not a full pitch. Example: pitch 256, width 200, height 3
  // gives 2 * 256 + 200 = 712; height 0 spans nothing.
  return height == 0 ? 0 : (height - 1) * pitch + widthInBytes;
}

// One side of a copy: its first byte, or null when it is not memory the driver can reach.
uint8_t* Side(const Driver& d, CUmemorytype type, const void* host, CUdeviceptr device,
              size_t x, size_t y, size_t pitch, size_t width, size_t height) {
  const size_t offset = y * pitch + x;
  // Host memory is the caller's own and gets no range check; only a null pointer is refused.
  if (type == CU_MEMORYTYPE_HOST) {
    if (!host) return nullptr;
    return static_cast<uint8_t*>(const_cast<void*>(host)) + offset;
  }
  // Any memory type other than host or device is refused here, as is a null device address.
  if (type != CU_MEMORYTYPE_DEVICE || device == 0) return nullptr;
  const uintptr_t start = uintptr_t(device) + offset;
  // The whole pitched span is checked from the offset start, so a copy running one row past an
  // allocation's end fails here.
  if (!DeviceRangeKnown(d, start, Span(pitch, width, height))) return nullptr;
  return reinterpret_cast<uint8_t*>(start);
}

CUresult Copy2D(Driver& d, const CUDA_MEMCPY2D* c, bool async) {
  if (!tCurrent) return CUDA_ERROR_INVALID_CONTEXT;
  // A width over either pitch would make rows overlap; it is refused before any byte moves.
  if (!c || c->WidthInBytes > c->srcPitch || c->WidthInBytes > c->dstPitch)
    return CUDA_ERROR_INVALID_VALUE;
  uint8_t* src = Side(d, c->srcMemoryType, c->srcHost, c->srcDevice, c->srcXInBytes, c->srcY,
                      c->srcPitch, c->WidthInBytes, c->Height);
  uint8_t* dst = Side(d, c->dstMemoryType, c->dstHost, c->dstDevice, c->dstXInBytes, c->dstY,
                      c->dstPitch, c->WidthInBytes, c->Height);
  if (!src || !dst) return CUDA_ERROR_INVALID_VALUE;
  // memmove, so a device-to-device copy within one allocation comes out right even when source and
  // destination overlap.
  for (size_t row = 0; row < c->Height; ++row)
    std::memmove(dst + row * c->dstPitch, src + row * c->srcPitch, c->WidthInBytes);
  const bool fromHost = c->srcMemoryType == CU_MEMORYTYPE_HOST;
  const bool toHost = c->dstMemoryType == CU_MEMORYTYPE_HOST;
  // Both sides passed Side, so a side that is not host is device; the counter picked follows the
  // direction fields of FakeCudaCounters.
  unsigned& counter = fromHost ? (toHost ? d.counters.hostToHost : d.counters.hostToDevice)
                               : (toHost ? d.counters.deviceToHost : d.counters.deviceToDevice);
  ++counter;
  if (async) ++d.counters.asyncCopies;
  return CUDA_SUCCESS;
}

// Checks a launch's pointer arguments, with the driver's lock held.
bool IsDeviceMemory(const void* pointer) {
  // Takes no lock of its own: cuLaunchKernel, which hands it to the kernel, already holds the
  // mutex, and std::mutex is not recursive. Size 1 checks only the byte the pointer names.
  return DeviceRangeKnown(State(), reinterpret_cast<uintptr_t>(pointer), 1);
}

// The module and kernel of a function handle, or false for a handle the driver did not give.
bool FindFunction(const Driver& d, CUfunction function, const Module** module,
                  const FakeKernel** kernel) {
  // A function handle is the address of a mapped value in some module's functions map; std::map
  // nodes do not move, so the handle stays valid until its module is deleted.
  for (const Module* m : d.modules)
    for (const auto& entry : m->functions)
      if (static_cast<const void*>(&entry.second) == static_cast<const void*>(function)) {
        *module = m;
        *kernel = entry.second;
        return true;
      }
  return false;
}

// The null stream, or a stream of the current context.
bool StreamUsable(const Driver& d, CUstream stream) {
  // The null stream is usable whenever the caller's other checks pass.
  if (!stream) return true;
  auto it = d.streams.find(stream);
  // A stream whose context is not the current one is refused, as is any pointer
  // FakeCudaCreateStream did not return.
  return it != d.streams.end() && it->second == tCurrent;
}

// The parameter buffer of a launch's `extra` list, with its size; false for any other setting.
bool LaunchBuffer(void** extra, const void** buffer, size_t* size) {
  *buffer = nullptr;
  *size = 0;
  // extra is read as key/value pairs up to a null or CU_LAUNCH_PARAM_END; a null extra yields no
  // buffer, which the launch then refuses.
  for (size_t i = 0; extra && extra[i] && extra[i] != CU_LAUNCH_PARAM_END; i += 2) {
    // Any key other than the buffer pointer and size, or a size key with a null value, ends the
    // scan with false.
    if (extra[i] == CU_LAUNCH_PARAM_BUFFER_POINTER)
      *buffer = extra[i + 1];
    else if (extra[i] == CU_LAUNCH_PARAM_BUFFER_SIZE && extra[i + 1])
      *size = *static_cast<const size_t*>(extra[i + 1]);
    else
      return false;
  }
  return true;
}

// A handle is only ever a Resource pointer this driver created; membership in resources is checked
// before it is dereferenced.
Resource* FindResource(const Driver& d, CUgraphicsResource handle) {
  auto* r = reinterpret_cast<Resource*>(handle);
  return d.resources.count(r) ? r : nullptr;
}

// GL work on a registered buffer, with the pixel-unpack binding of the current context restored
// afterwards so that the caller's GL state is untouched.
template <typename Work>
void WithBufferBound(GLuint buffer, Work work) {
  // The previous binding is read first so that work can bind freely and the caller's binding is
  // put back after.
  GLint previous = 0;
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &previous);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
  work();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(previous));
}

// CU map flags to glMapBuffer access; NONE and any other value get read-write.
GLenum MapAccess(unsigned flags) {
  if (flags == CU_GRAPHICS_MAP_RESOURCE_FLAGS_READ_ONLY) return GL_READ_ONLY;
  if (flags == CU_GRAPHICS_MAP_RESOURCE_FLAGS_WRITE_DISCARD) return GL_WRITE_ONLY;
  return GL_READ_WRITE;
}

void Unmap(Driver& d, Resource* r) {
  WithBufferBound(r->buffer, [] { glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER); });
  r->mapped = nullptr;
  // The counter counts live mappings, so every unmap lowers it by one.
  --d.counters.mappedResources;
}

}  // namespace

extern "C" {

FAKE_CUDA_API CUresult cuDriverGetVersion(int* version) {
  FAKE_CALL("cuDriverGetVersion");
  // Otherwise answers what FakeCudaSetDriverVersion last set, 13000 after a reset.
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
  // Null is accepted and leaves the thread with no current context; the push stack is left as it
  // is.
  if (context && !d.contexts.count(context)) return CUDA_ERROR_INVALID_CONTEXT;
  tCurrent = context;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuCtxPushCurrent_v2(CUcontext context) {
  FAKE_CALL("cuCtxPushCurrent_v2");
  // Unlike cuCtxSetCurrent, a null context is refused here.
  if (!context || !d.contexts.count(context)) return CUDA_ERROR_INVALID_CONTEXT;
  // The old top, null included, goes on the stack so that cuCtxPopCurrent_v2 restores it.
  tPushed.push_back(tCurrent);
  tCurrent = context;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuCtxPopCurrent_v2(CUcontext* context) {
  FAKE_CALL("cuCtxPopCurrent_v2");
  if (!tCurrent) return CUDA_ERROR_INVALID_CONTEXT;
  if (context) *context = tCurrent;
  // With an empty stack the thread is left with no context. Example: push A with nothing current,
  // then pop: A is returned and the thread has none.
  tCurrent = tPushed.empty() ? nullptr : tPushed.back();
  if (!tPushed.empty()) tPushed.pop_back();
  return CUDA_SUCCESS;
}

// Any image with a fatbin's header loads, and holds every kernel of fake_cuda_kernels.cpp.
FAKE_CUDA_API CUresult cuModuleLoadData(CUmodule* module, const void* image) {
  FAKE_CALL("cuModuleLoadData");
  if (!tCurrent) return CUDA_ERROR_INVALID_CONTEXT;
  if (!module || !image) return CUDA_ERROR_INVALID_VALUE;
  uint32_t magic = 0;
  // Only these four bytes are read; the rest of the image is ignored.
  std::memcpy(&magic, image, sizeof magic);
  if (magic != FatbinMagic) return CUDA_ERROR_INVALID_IMAGE;
  // Bound to the current context; its functions map starts empty and fills as cuModuleGetFunction
  // looks names up.
  auto* m = new Module{tCurrent, {}};
  d.modules.insert(m);
  *module = reinterpret_cast<CUmodule>(m);
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuModuleGetFunction(CUfunction* function, CUmodule module,
                                           const char* name) {
  FAKE_CALL("cuModuleGetFunction");
  auto* m = reinterpret_cast<Module*>(module);
  if (!d.modules.count(m)) return CUDA_ERROR_INVALID_HANDLE;
  if (!function || !name) return CUDA_ERROR_INVALID_VALUE;
  const FakeKernel* kernel = FindFakeKernel(name);
  if (!kernel) return CUDA_ERROR_NOT_FOUND;
  // operator[] reuses the entry for a name already looked up, so repeated lookups give the same
  // handle.
  const FakeKernel*& entry = m->functions[name];
  entry = kernel;
  *function = reinterpret_cast<CUfunction>(&entry);
  return CUDA_SUCCESS;
}

// Runs the kernel at once, on the calling thread. The arguments must come as one buffer
// (CU_LAUNCH_PARAM_BUFFER_POINTER and _SIZE), whose size is checked against the kernel's
// parameters; kernelParams, whose count cannot be checked, is not supported.
FAKE_CUDA_API CUresult cuLaunchKernel(CUfunction function, unsigned int gridX, unsigned int gridY,
                                      unsigned int gridZ, unsigned int blockX, unsigned int blockY,
                                      unsigned int blockZ, unsigned int sharedMemoryBytes,
                                      CUstream stream, void** kernelParams, void** extra) {
  FAKE_CALL("cuLaunchKernel");
  const Module* module = nullptr;
  const FakeKernel* kernel = nullptr;
  // The handle is checked before the context, so a handle this driver did not give yields
  // INVALID_HANDLE even with no context current.
  if (!FindFunction(d, function, &module, &kernel)) return CUDA_ERROR_INVALID_HANDLE;
  if (!tCurrent || module->context != tCurrent) return CUDA_ERROR_INVALID_CONTEXT;
  if (!StreamUsable(d, stream)) return CUDA_ERROR_INVALID_HANDLE;
  // Any zero dimension, or more than 1024 threads in a block, is refused; the product is taken in
  // 64 bits so large block sizes cannot wrap.
  if (gridX == 0 || gridY == 0 || gridZ == 0 || blockX == 0 || blockY == 0 || blockZ == 0 ||
      uint64_t(blockX) * blockY * blockZ > 1024)
    return CUDA_ERROR_INVALID_VALUE;
  if (kernelParams) return CUDA_ERROR_NOT_SUPPORTED;
  const void* buffer = nullptr;
  size_t size = 0;
  // The buffer's size must equal the kernel's parameterBytes exactly; shorter or longer buffers
  // are refused.
  if (!LaunchBuffer(extra, &buffer, &size) || !buffer || size != kernel->parameterBytes)
    return CUDA_ERROR_INVALID_VALUE;
  const FakeLaunchShape shape = {{gridX, gridY, gridZ}, {blockX, blockY, blockZ}};
  // The kernel runs to the end here, on this thread; false means a pointer argument failed
  // IsDeviceMemory.
  if (!kernel->run(buffer, shape, IsDeviceMemory)) return CUDA_ERROR_ILLEGAL_ADDRESS;
  // Recorded only after a successful run, so FakeCudaLastLaunch never reports a refused launch.
  d.lastLaunch = {
      kernel->name, {gridX, gridY, gridZ}, {blockX, blockY, blockZ}, sharedMemoryBytes, stream};
  return CUDA_SUCCESS;
}

// Launches run to the end when they are made: waiting only checks the stream.
FAKE_CUDA_API CUresult cuStreamSynchronize(CUstream stream) {
  FAKE_CALL("cuStreamSynchronize");
  if (!tCurrent) return CUDA_ERROR_INVALID_CONTEXT;
  return StreamUsable(d, stream) ? CUDA_SUCCESS : CUDA_ERROR_INVALID_HANDLE;
}

FAKE_CUDA_API CUresult cuGraphicsGLRegisterBuffer(CUgraphicsResource* resource, GLuint buffer,
                                                  unsigned int flags) {
  FAKE_CALL("cuGraphicsGLRegisterBuffer");
  if (!resource) return CUDA_ERROR_INVALID_VALUE;
  // Both a CUDA context and a current EGL context are needed, since the buffer is then queried and
  // later mapped through GL.
  if (!tCurrent || eglGetCurrentContext() == EGL_NO_CONTEXT)
    return CUDA_ERROR_INVALID_GRAPHICS_CONTEXT;
  if (buffer == 0 || !glIsBuffer(buffer)) return CUDA_ERROR_INVALID_HANDLE;
  GLint size = 0;
  WithBufferBound(buffer,
                  [&] { glGetBufferParameteriv(GL_PIXEL_UNPACK_BUFFER, GL_BUFFER_SIZE, &size); });
  auto* r = new Resource;
  r->buffer = buffer;
  r->size = size_t(size);
  // Registration flags serve as the map flags until cuGraphicsResourceSetMapFlags changes them.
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
  // Accepts NONE, READ_ONLY and WRITE_DISCARD, the three lowest flag values.
  if (flags > CU_GRAPHICS_MAP_RESOURCE_FLAGS_WRITE_DISCARD) return CUDA_ERROR_INVALID_VALUE;
  r->mapFlags = flags;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuGraphicsMapResources(unsigned int count, CUgraphicsResource* resources,
                                              CUstream) {
  FAKE_CALL("cuGraphicsMapResources");
  if (!tCurrent) return CUDA_ERROR_INVALID_CONTEXT;
  if (count == 0 || !resources) return CUDA_ERROR_INVALID_VALUE;
  // Every handle is checked before any is mapped, so a bad or already mapped handle leaves all of
  // them as they were.
  for (unsigned i = 0; i < count; ++i) {
    Resource* r = FindResource(d, resources[i]);
    if (!r) return CUDA_ERROR_INVALID_HANDLE;
    if (r->mapped) return CUDA_ERROR_ALREADY_MAPPED;
  }
  for (unsigned i = 0; i < count; ++i) {
    Resource* r = FindResource(d, resources[i]);
    WithBufferBound(r->buffer, [&] {
      r->mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, MapAccess(r->mapFlags));
    });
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
  // The GL mapping's address is the device pointer, so copies and kernels reach the buffer through
  // DeviceRangeKnown only while it stays mapped.
  if (pointer) *pointer = CUdeviceptr(reinterpret_cast<uintptr_t>(r->mapped));
  if (size) *size = r->size;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuGraphicsUnmapResources(unsigned int count, CUgraphicsResource* resources,
                                                CUstream) {
  FAKE_CALL("cuGraphicsUnmapResources");
  if (count == 0 || !resources) return CUDA_ERROR_INVALID_VALUE;
  // As in mapping, all handles are checked first, so a bad one leaves every mapping in place.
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
  // A mapped buffer is unmapped first so that mappedResources keeps matching the live mappings.
  if (r->mapped) Unmap(d, r);
  d.resources.erase(r);
  delete r;
  // registrations counts live registrations, so it drops here.
  --d.counters.registrations;
  return CUDA_SUCCESS;
}

FAKE_CUDA_API CUresult cuMemcpy2D_v2(const CUDA_MEMCPY2D* copy) {
  FAKE_CALL("cuMemcpy2D_v2");
  // Both copy calls share Copy2D; only the asyncCopies count differs, and the stream argument is
  // not looked at.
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
  // width counts 32-bit words: width 10 and pitch 64 write 40 bytes a row. A row wider than the
  // pitch, or an address not on a four-byte boundary, is refused.
  if (width * 4 > pitch || destination % 4 != 0) return CUDA_ERROR_INVALID_VALUE;
  uint8_t* dst =
      Side(d, CU_MEMORYTYPE_DEVICE, nullptr, destination, 0, 0, pitch, width * 4, height);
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
  // Registrations and mappings still exist after a reset, so their live counts are carried over
  // while every other counter goes to zero.
  const unsigned registrations = d.counters.registrations, mapped = d.counters.mappedResources;
  d.counters = FakeCudaCounters{};
  d.counters.registrations = registrations;
  d.counters.mappedResources = mapped;
  d.lastLaunch = FakeCudaLaunch{};
  // Clears only the calling thread's current context and push stack; other threads keep theirs.
  tCurrent = nullptr;
  tPushed.clear();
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
  Driver& d = State();
  std::lock_guard<std::mutex> hold(d.lock);
  // An unknown or already destroyed handle is ignored.
  if (!d.contexts.erase(context)) return;
  d.destroyedContexts.insert(context);
  // Its modules go with it; its streams can no longer be used, as it cannot be made current.
  for (auto it = d.modules.begin(); it != d.modules.end();) {
    if ((*it)->context != context) {
      ++it;
      continue;
    }
    delete *it;
    it = d.modules.erase(it);
  }
}

FAKE_CUDA_API CUcontext FakeCudaCurrentContext(void) { return tCurrent; }

FAKE_CUDA_API CUstream FakeCudaCreateStream(CUcontext context) {
  // A token like a context's.
  auto stream = reinterpret_cast<CUstream>(new char(0));
  std::lock_guard<std::mutex> hold(State().lock);
  // The context is not checked; a stream of an unknown context never matches the current one and
  // so is never accepted.
  State().streams[stream] = context;
  return stream;
}

FAKE_CUDA_API void FakeCudaDestroyStream(CUstream stream) {
  std::lock_guard<std::mutex> hold(State().lock);
  // Only a handle in the map is deleted, so a second destroy does nothing.
  if (State().streams.erase(stream)) delete reinterpret_cast<char*>(stream);
}

FAKE_CUDA_API CUdeviceptr FakeCudaAllocate(size_t size) {
  // Zero bytes still gets one byte so that the address is real and distinct, but the recorded size
  // stays 0, so only zero-length ranges at its start pass range checks. The () zero-fills.
  auto* memory = new (std::nothrow) uint8_t[size ? size : 1]();
  // A failed allocation returns the null device pointer, which Side refuses.
  if (!memory) return 0;
  std::lock_guard<std::mutex> hold(State().lock);
  State().allocations[reinterpret_cast<uintptr_t>(memory)] = size;
  return CUdeviceptr(reinterpret_cast<uintptr_t>(memory));
}

FAKE_CUDA_API void FakeCudaFree(CUdeviceptr memory) {
  std::lock_guard<std::mutex> hold(State().lock);
  // Only addresses FakeCudaAllocate returned and not yet freed are deleted; others are ignored.
  if (State().allocations.erase(uintptr_t(memory)))
    delete[] reinterpret_cast<uint8_t*>(uintptr_t(memory));
}

FAKE_CUDA_API int FakeCudaFailCall(const char* function, CUresult result, unsigned skipCalls,
                                   int failCount) {
  // Checked before the lock; an unknown name could never be matched by any FAKE_CALL.
  if (!function || !IsDriverCall(function)) return -1;
  std::lock_guard<std::mutex> hold(State().lock);
  // Replaces any earlier fault for the same call.
  State().faults[function] = Fault{result, skipCalls, failCount};
  return 0;
}

FAKE_CUDA_API unsigned FakeCudaCallCount(const char* function) {
  std::lock_guard<std::mutex> hold(State().lock);
  // A null name looks up the empty string, which no call records, so it answers 0.
  auto it = State().calls.find(function ? function : "");
  return it == State().calls.end() ? 0 : it->second;
}

FAKE_CUDA_API FakeCudaCounters FakeCudaGetCounters(void) {
  std::lock_guard<std::mutex> hold(State().lock);
  // Returned by value: a copy taken under the lock.
  return State().counters;
}

FAKE_CUDA_API FakeCudaLaunch FakeCudaLastLaunch(void) {
  std::lock_guard<std::mutex> hold(State().lock);
  return State().lastLaunch;
}

}  // extern "C"
