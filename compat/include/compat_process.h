// What the Linux Win32 subset keeps for the whole process on behalf of the bundled host as well
// as its own GL layer: environment variables named while the process has one thread, and the
// share of an address-space limit that the OpenCL runtime's worker threads get.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Environment variables that are set while other threads may run (a plug-in's background update
// check reads the environment from a thread of its own: its HTTP client looks for proxy
// settings). Adding a variable then can move the environment's array from under such a thread
// and crash it; replacing the value of one that is there leaves the array where it is. So each
// such variable is named by a static initialiser, of this library or of the program, while the
// process has one thread, and later changes only replace its value.
//
// Names `variable` with `value` unless the environment has it already (the user's value, which
// is kept). Call it only while the process has one thread. Returns 1 when this call named it.
COMPAT_API int CompatNameVariable(const char* variable, const char* value);
// Replaces the value of a variable that CompatNameVariable named and the environment still has.
// Returns 0, and changes nothing, for any other (the user's among them): it never adds one.
COMPAT_API int CompatReplaceNamedVariable(const char* variable, const char* value);

// The variable PoCL reads its count of worker threads from, and what it must hold to be read as
// written ("+3" and " 3 " are 3): PoCL would misread or crash on anything else.
#define COMPAT_OPENCL_WORKERS_VARIABLE "POCL_MAX_PTHREAD_COUNT"
#define COMPAT_OPENCL_WORKERS_RULE "a whole number from 0 up"

// What CompatFitOpenClWorkers found.
enum CompatOpenClFit {
  CompatOpenClFits,               // PoCL may make its device, with the workers given
  CompatOpenClNoRoom,             // the limit leaves no room for its runtime and one worker
  CompatOpenClWorkersCannotStart, // the workers given cannot all start now
  CompatOpenClCountRefused,       // COMPAT_OPENCL_WORKERS_VARIABLE breaks its rule
};

// Call before the process makes its first OpenCL device (PoCL reads POCL_MAX_PTHREAD_COUNT
// when its device is first made, and starts that many worker threads). Under a finite
// address-space limit, gives PoCL the workers that its share of the limit leaves room for,
// lowering the user's count where it does not fit: its share and the software rasterizer's are
// divided once, by whichever of the two comes first, after `renderBytes` (what the caller's
// render will take besides what the process holds, such as its frames). With a limit or without,
// lowers the user's count to what the kernel's map limit holds. Sets `workers` to the workers
// PoCL will start, and tries them. Anything but CompatOpenClFits: the device is not to be made.
COMPAT_API enum CompatOpenClFit CompatFitOpenClWorkers(uint64_t renderBytes, unsigned* workers);
// Says that the process will make no OpenCL device, before its first GL context: the rasterizer's
// division then keeps no share for the OpenCL runtime (and gives PoCL its fewest worker, should
// a device be made after all).
COMPAT_API void CompatMakesNoOpenClDevice(void);

#ifdef __cplusplus
}
#endif
