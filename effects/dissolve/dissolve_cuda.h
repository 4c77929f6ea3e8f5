// The CUDA launch of the Dissolve plug-in's GPU filter. The kernel and the CUDA runtime, linked
// statically, are compiled in when the build finds the CUDA toolkit; without it both calls
// report kDissolveCudaUnavailable, so a CUDA render fails as it would without a driver.
#pragma once

// cudaErrorInsufficientDriver, the runtime's own answer on a machine without a CUDA driver.
constexpr int kDissolveCudaUnavailable = 35;

// Launches kCrossDissolveCUDA over the output on the default stream in 16 x 16 blocks, then
// waits for the device whether or not the launch was accepted. Returns the result of that wait
// (a cudaError_t). Frames are device pointers, pitches in pixels.
int DissolveLaunchCudaKernel(const void* src0, const void* src1, void* dst, int pitch0, int pitch1,
                             int pitchDst, int is16f, int width, int height, float progress,
                             int type);

// The CUDA runtime's last error, not cleared (cudaPeekAtLastError): tells whether the launch
// was made.
int DissolveCudaLaunchStatus();
