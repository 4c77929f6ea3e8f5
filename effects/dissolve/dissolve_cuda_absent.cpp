// Built in place of dissolve_kernel.cu when the CUDA toolkit is not found.
#include "effects/dissolve/dissolve_cuda.h"

int DissolveLaunchCudaKernel(const void*, const void*, void*, int, int, int, int, int, int, float,
                             int) {
  return kDissolveCudaUnavailable;
}

int DissolveCudaLaunchStatus() { return kDissolveCudaUnavailable; }
