// kCrossDissolveCUDA, the Dissolve plug-in's CUDA kernel. This file holds device code only: the
// build compiles it alone into a fatbin image (nvcc -fatbin) that the library carries as data and
// loads through the CUDA driver (dissolve_cuda.cpp). The test CUDA driver compiles the same file
// for the host and runs it over the launch grid.
//
// The parameters and the arithmetic use int, float and pointers only, whose sizes agree between
// Linux and Windows (a long would not), so the one image serves both builds.
#include "effects/dissolve/dissolve_pixel.h"

// Unmangled, so that the driver finds it by this name. One thread per output pixel; the
// arithmetic is DissolveKernelItem's, shared with the CPU tests.
extern "C" __global__ void kCrossDissolveCUDA(const float4* src0, const float4* src1, float4* dst,
                                              int pitch0, int pitch1, int pitchDst, int is16f,
                                              int width, int height, float progress, int type) {
  const int x = blockDim.x * blockIdx.x + threadIdx.x;
  const int y = blockDim.y * blockIdx.y + threadIdx.y;
  DissolveKernelItem(src0, src1, dst, pitch0, pitch1, pitchDst, is16f, width, height, progress,
                     type, x, y);
}
