/*
 * Compiles the dissolve kernel's device source for the host and offers it to the test CUDA driver
 * through a table looked up by name. FindFakeKernel returns a row whose parameterBytes and run
 * come from GridRunner, which works out the parameter buffer's layout from the kernel's own
 * parameter types. At launch, run copies each argument out of the buffer at its aligned offset and
 * refuses a pointer argument that is neither null nor device memory. It then sets the thread-local
 * index variables the kernel source reads and calls the kernel once for every thread.
 */
#include "tests/fakes/cuda_driver/fake_cuda_kernels.h"

#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

// What nvcc gives device code, for the host compiler: the function qualifiers (nothing here), the
// vector types, and the indices of the running thread, which the grid runner below sets.
#define __global__
#define __host__
#define __device__
#include <vector_types.h>

namespace {
// Defined ahead of the kernel source's include, under the names that source uses. Being
// thread_local, each launching thread has its own copy.
thread_local uint3 threadIdx, blockIdx;
thread_local dim3 blockDim, gridDim;
}  // namespace

#include "effects/dissolve/dissolve_kernel.cu"

namespace {

// Rounds up to a multiple of alignment; for example, AlignUp(5, 8) = 8 and AlignUp(8, 8) = 8.
constexpr size_t AlignUp(size_t offset, size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

template <typename T>
bool IsDeviceArgument(const T&, FakeDeviceMemoryCheck) {
  return true;
}
// Partial ordering picks this overload over the const T& one for pointer parameters. A null
// pointer is accepted without asking the driver.
template <typename T>
bool IsDeviceArgument(T* const& pointer, FakeDeviceMemoryCheck isDeviceMemory) {
  return !pointer || isDeviceMemory(pointer);
}

template <auto kernel>
struct GridRunner;

// Unpacks a kernel's parameter buffer by the kernel's own signature, the way a device receives
// it, and calls the kernel once per thread.
template <typename... Params, void (*kernel)(Params...)>
struct GridRunner<kernel> {
  // For a hypothetical (int, double) signature: the int takes bytes 0–4, the double is aligned up
  // to 8, and the total is 16.
  static constexpr size_t ParameterBytes() {
    size_t offset = 0;
    ((offset = AlignUp(offset, alignof(Params)) + sizeof(Params)), ...);
    return offset;
  }

  static bool Run(const void* parameters, const FakeLaunchShape& shape,
                  FakeDeviceMemoryCheck isDeviceMemory) {
    return RunWith(static_cast<const uint8_t*>(parameters), shape, isDeviceMemory,
                   std::index_sequence_for<Params...>());
  }

  template <size_t... I>
  static bool RunWith(const uint8_t* bytes, const FakeLaunchShape& shape,
                      FakeDeviceMemoryCheck isDeviceMemory, std::index_sequence<I...>) {
    // Each parameter is default-constructed and then overwritten byte for byte, so Params must
    // allow both.
    std::tuple<Params...> arguments;
    size_t offset = 0;
    ((offset = AlignUp(offset, alignof(Params)),
      std::memcpy(&std::get<I>(arguments), bytes + offset, sizeof(Params)),
      offset += sizeof(Params)),
     ...);
    // Every pointer is checked before any thread runs, so a refused launch executes nothing; the
    // && fold stops at the first bad pointer.
    if (!(IsDeviceArgument(std::get<I>(arguments), isDeviceMemory) && ...)) return false;

    // Set once per launch, on the calling thread only.
    gridDim = dim3(shape.grid[0], shape.grid[1], shape.grid[2]);
    blockDim = dim3(shape.block[0], shape.block[1], shape.block[2]);
    // Threads run one after another on this thread: blocks in z, y, x order, each block's threads
    // with x innermost. A zero in any dimension runs nothing and still returns true.
    for (unsigned bz = 0; bz < shape.grid[2]; ++bz)
      for (unsigned by = 0; by < shape.grid[1]; ++by)
        for (unsigned bx = 0; bx < shape.grid[0]; ++bx)
          for (unsigned tz = 0; tz < shape.block[2]; ++tz)
            for (unsigned ty = 0; ty < shape.block[1]; ++ty)
              for (unsigned tx = 0; tx < shape.block[0]; ++tx) {
                blockIdx = {bx, by, bz};
                threadIdx = {tx, ty, tz};
                std::apply(kernel, arguments);
              }
    return true;
  }
};

// The name string is what FindFakeKernel compares against.
template <auto kernel>
constexpr FakeKernel KernelRow(const char* name) {
  return {name, GridRunner<kernel>::ParameterBytes(), GridRunner<kernel>::Run};
}

const FakeKernel Kernels[] = {
    KernelRow<kCrossDissolveCUDA>("kCrossDissolveCUDA"),
};

}  // namespace

// Linear search by exact strcmp, so name must not be null. The result points into the static table
// and stays valid for the program's lifetime.
const FakeKernel* FindFakeKernel(const char* name) {
  for (const FakeKernel& kernel : Kernels)
    if (std::strcmp(kernel.name, name) == 0) return &kernel;
  return nullptr;
}
