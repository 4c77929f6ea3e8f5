#include "tests/support/gl_readback.h"

#include <gtest/gtest.h>

namespace testing_support {

void ExpectVertex(const MeshVertex& v, const std::vector<float>& expected, const std::string& what,
                  double tolerance) {
  static_assert(sizeof(MeshVertex) == 9 * sizeof(float), "a vertex is nine floats");
  float fields[9];
  std::memcpy(fields, &v, sizeof fields);
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NEAR(fields[i], expected[i], tolerance) << what << " field " << i;
}

}  // namespace testing_support
