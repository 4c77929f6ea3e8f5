// The CUDA launch on a machine without a CUDA driver: the runtime is linked in and answers, and
// the render learns that the frame was not made.
#include <gtest/gtest.h>

#include <vector>

#include "effects/dissolve/dissolve_cuda.h"

namespace {

TEST(DissolveLaunchCudaKernel, WithoutADriverTheLaunchAndTheWaitFail) {
  std::vector<float> frame(4 * 16 * 16, 0.5f);
  const int waited = DissolveLaunchCudaKernel(frame.data(), frame.data(), frame.data(), 16, 16, 16,
                                              0, 16, 16, 0.5f, 0);
  EXPECT_NE(waited, 0);
  EXPECT_NE(DissolveCudaLaunchStatus(), 0);
  // Nothing ran: the frame is untouched.
  for (float v : frame) ASSERT_EQ(v, 0.5f);
}

}  // namespace
