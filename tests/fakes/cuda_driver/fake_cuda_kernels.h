// The kernels that the test CUDA driver launches: each kernel's own source compiled for the host,
// run thread by thread over every block of a launch's grid.
#pragma once

#include <cstddef>

struct FakeLaunchShape {
  unsigned grid[3];   // blocks
  unsigned block[3];  // threads per block
};

// Whether a pointer is device memory that the driver handed out.
using FakeDeviceMemoryCheck = bool (*)(const void* pointer);

struct FakeKernel {
  const char* name;
  // The size of the kernel's parameter buffer: its parameters in order, each at its natural
  // alignment.
  size_t parameterBytes;
  // Reads the arguments from such a buffer and runs every thread of the grid. false, with
  // nothing run, when a pointer argument is neither null nor device memory.
  bool (*run)(const void* parameters, const FakeLaunchShape& shape,
              FakeDeviceMemoryCheck isDeviceMemory);
};

// The kernel of that name, or null.
const FakeKernel* FindFakeKernel(const char* name);
