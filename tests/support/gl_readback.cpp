/*
 * Checks what a pass or a mesh builder left in GL: vertex fields against expected floats, the
 * vertex array pointers in the current context, the blend and depth state, and an index buffer
 * read back through ReadBuffer. Each check reports through gtest, so it must run inside a test
 * with the slot's context current.
 */
#include "tests/support/gl_readback.h"

#include <gtest/gtest.h>

namespace testing_support {

void ExpectVertex(const MeshVertex& v, const std::vector<float>& expected, const std::string& what,
                  double tolerance) {
  // The memcpy below treats a vertex as nine packed floats, so a change to MeshVertex's size stops
  // the build here instead of misreading fields; `expected` must hold at least nine values.
  static_assert(sizeof(MeshVertex) == 9 * sizeof(float), "a vertex is nine floats");
  float fields[9];
  std::memcpy(fields, &v, sizeof fields);
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NEAR(fields[i], expected[i], tolerance) << what << " field " << i;
}

void ExpectBlendAndDepthReleased(const GlContextSlot& slot) {
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  // Starts at -1 so that a query that writes nothing fails the check instead of passing as 0.
  GLint attached = -1;
  slot.functions.glGetFramebufferAttachmentParameterivEXT(
      GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
      &attached);
  EXPECT_EQ(attached, 0) << "the depth attachment is detached";
}

void ExpectMeshPointers() {
  // The three pointers are byte offsets into the bound buffer: three position floats end at 12,
  // two texture floats at 20, and four colour floats at 36, the stride.
  GLint stride = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
  EXPECT_EQ(stride, 36);
  void* pointer = nullptr;
  glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 0u);
  glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 12u);
  glGetPointerv(GL_COLOR_ARRAY_POINTER, &pointer);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 20u);
}

void ExpectIndicesCountUp(const GlContextSlot& slot, const MeshBuffers& mesh, uint32_t count) {
  const std::vector<uint32_t> indices =
      ReadBuffer<uint32_t>(slot.functions, GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  // ReadBuffer leaves the index buffer bound, so it is unbound here as the header promises; ASSERT
  // stops at the first wrong index instead of reporting every later one.
  slot.functions.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  ASSERT_EQ(indices.size(), count);
  for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(indices[i], i);
}

}  // namespace testing_support
