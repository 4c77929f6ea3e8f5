// The content-bounds and emptiness passes on test frames, in a context of the test's own: the
// bounding box of the texels with content, emptiness by occlusion query, the GL state they
// leave, their build failures, and the scanners on masks with a tail past the width.
#include <gtest/gtest.h>

#include <vector>

#include "compat_control.h"
#include "framework/render/measure_passes.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"

namespace {

// W = 20 is not a multiple of 16; ContentMaskStride rounds it to 32.
constexpr int32_t W = 20, H = 9;

// One texel to set in a source texture: its position and its four channel values.
struct Texel {
  int32_t x, y;
  float rgba[4];
};

class MeasurePassTest : public GlTest {
 protected:
  // Both programs are built once with PassBuild into the fixture's records; draws then pass the
  // same records with PassDraw.
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_EQ(ContentBoundsPass(slots, 0, &bounds, PassBuild, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr, nullptr),
              RenderOk);
    ASSERT_EQ(EmptinessQueryPass(slots, 0, &emptiness, PassBuild, 0, 0, 0, 0, 0, nullptr,
                                 nullptr),
              RenderOk);
  }

  // A float texture of W x H, transparent black but for `texels`.
  uint32_t Source(std::vector<Texel> texels) {
    // Texels are laid out row by row, 4 floats each, at index (y x W + x) x 4 + channel.
    std::vector<float> pixels(size_t(W) * H * 4, 0.0f);
    for (const Texel& t : texels)
      for (int c = 0; c < 4; ++c) pixels[(size_t(t.y) * W + t.x) * 4 + c] = t.rgba[c];
    // Nearest filtering and edge clamping, so each texel is read exactly as set.
    return FloatTexture(W, H, pixels, GL_NEAREST, GL_CLAMP_TO_EDGE);
  }

  ShaderProgramRecord bounds{};
  ShaderProgramRecord emptiness{};
};

// Expected half-open bounds and the empty byte for one set of texels.
struct BoundsCase {
  const char* name;
  std::vector<Texel> texels;
  int32_t top, bottom, left, right;
  uint8_t empty;
};

TEST_F(MeasurePassTest, BoundingBoxOfTheTexelsWithContent) {
  // Finding nothing leaves top H, bottom 0, left W, right 0 and empty 1; otherwise bounds are
  // half-open, so texel (13, 4) gives rows 4..5 and columns 13..14. A lone alpha or a negative red
  // also counts as content.
  const BoundsCase cases[] = {
      {"nothing", {}, H, 0, W, 0, 1},
      {"one texel", {{13, 4, {0.2f, 0, 0, 1}}}, 4, 5, 13, 14, 0},
      {"two corners", {{2, 7, {0, 1, 0, 0}}, {17, 1, {0, 0, 1, 0}}}, 1, 8, 2, 18, 0},
      {"alpha only", {{0, 0, {0, 0, 0, 0.5f}}}, 0, 1, 0, 1, 0},
      {"last column and row", {{W - 1, H - 1, {-1, 0, 0, 0}}}, H - 1, H, W - 1, W, 0},
  };
  for (const BoundsCase& c : cases) {
    const uint32_t source = Source(c.texels);
    // -7 and 9 cannot be results, so each expected value proves that the output was written.
    int32_t top = -7, bottom = -7, left = -7, right = -7;
    uint8_t empty = 9;
    ASSERT_EQ(ContentBoundsPass(slots, 0, &bounds, PassDraw, source, W, H, framebuffer, &empty,
                                &top, &bottom, &left, &right),
              RenderOk);
    EXPECT_EQ(top, c.top) << c.name;
    EXPECT_EQ(bottom, c.bottom) << c.name;
    EXPECT_EQ(left, c.left) << c.name;
    EXPECT_EQ(right, c.right) << c.name;
    EXPECT_EQ(empty, c.empty) << c.name;
  }
}

// With right null, no bound is written and empty reads 0 even for a blank source.
TEST_F(MeasurePassTest, WithoutEveryBoundPointerNoBoundIsWrittenAndNothingIsEmpty) {
  const uint32_t source = Source({});
  int32_t top = -7, bottom = -7, left = -7;
  uint8_t empty = 9;
  ASSERT_EQ(ContentBoundsPass(slots, 0, &bounds, PassDraw, source, W, H, framebuffer, &empty, &top,
                              &bottom, &left, nullptr),
            RenderOk);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(top, -7);
  EXPECT_EQ(bottom, -7);
  EXPECT_EQ(left, -7);
}

// A texture name of 0 counts as an empty source, and content in blue alone is enough to count as
// not empty.
TEST_F(MeasurePassTest, EmptinessByOcclusionQuery) {
  const uint32_t content = Source({{5, 5, {0, 0, 0.1f, 0}}});
  const uint32_t blank = Source({});
  struct {
    uint32_t a, b;
    uint8_t aEmpty, bEmpty;
  } cases[] = {{content, blank, 0, 1}, {blank, content, 1, 0}, {content, 0, 0, 1},
               {0, content, 1, 0},     {content, content, 0, 0}};
  for (const auto& c : cases) {
    uint8_t aEmpty = 9, bEmpty = 9;
    ASSERT_EQ(EmptinessQueryPass(slots, 0, &emptiness, PassDraw, c.a, c.b, W, H, 0, &aEmpty,
                                 &bEmpty),
              RenderOk);
    EXPECT_EQ(aEmpty, c.aEmpty) << c.a << "," << c.b;
    EXPECT_EQ(bEmpty, c.bEmpty) << c.a << "," << c.b;
  }
}

// Whatever state the passes use, they leave colour and depth writes on and the alpha, depth and
// stencil tests off.
TEST_F(MeasurePassTest, PassesLeaveWritesOnAndTestsOff) {
  const uint32_t source = Source({{1, 1, {1, 1, 1, 1}}});
  uint8_t empty = 0;
  int32_t b[4];
  ContentBoundsPass(slots, 0, &bounds, PassDraw, source, W, H, framebuffer, &empty, &b[0], &b[1],
                    &b[2], &b[3]);
  EmptinessQueryPass(slots, 0, &emptiness, PassDraw, source, 0, W, H, 0, &empty, nullptr);
  GLboolean colour[4] = {0, 0, 0, 0}, depth = 0;
  glGetBooleanv(GL_COLOR_WRITEMASK, colour);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
  EXPECT_TRUE(colour[0] && colour[1] && colour[2] && colour[3]);
  EXPECT_TRUE(depth);
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

// A failing fragment compile or link shows up as that pass's own base plus the reason, so the
// failing pass can be told from the code.
TEST_F(MeasurePassTest, BuildFailuresCarryEachPassBase) {
  ShaderProgramRecord record{};
  CompatFailCall("glCompileShader:fragment", 1, 0, 1);
  EXPECT_EQ(ContentBoundsPass(slots, 0, &record, PassBuild, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
            ContentBoundsPassBase + FragmentShaderNotCompiled);
  CompatFailCall("glLinkProgram", 1, 0, 1);
  EXPECT_EQ(EmptinessQueryPass(slots, 0, &record, PassBuild, 0, 0, 0, 0, 0, nullptr, nullptr),
            EmptinessQueryPassBase + ProgramNotLinked);
}

// Rounds up to a multiple of 16: 20 gives 32, 1 gives 16, 16 stays 16 and 0 stays 0.
TEST(ContentScanners, MaskStrideRoundsTheWidthUpTo16) {
  EXPECT_EQ(ContentMaskStride(20), 32);
  EXPECT_EQ(ContentMaskStride(16), 16);
  EXPECT_EQ(ContentMaskStride(1), 16);
  EXPECT_EQ(ContentMaskStride(0), 0);
}

// Columns 20 to 31 of every row are 0xFF, yet only the byte at column 7 of row 1 is found, giving
// half-open bounds top 1, bottom 2, left 7, right 8.
TEST(ContentScanners, BytesPastTheWidthAreNeverScanned) {
  constexpr int32_t width = 20, height = 3, stride = 32;
  std::vector<uint8_t> mask(size_t(stride) * height, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = width; x < stride; ++x) mask[size_t(y) * stride + x] = 0xFF;
  mask[size_t(1) * stride + 7] = 1;
  int32_t top, bottom, left, right;
  FindContentTop(mask.data(), stride, width, height, &top);
  FindContentBottom(mask.data(), stride, width, height, &bottom);
  FindContentLeft(mask.data(), stride, width, height, &left);
  FindContentRight(mask.data(), stride, width, height, &right);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 2);
  EXPECT_EQ(left, 7);
  EXPECT_EQ(right, 8);
}

// With no width or no height, each scanner still writes its start value, ignoring the set byte:
// top = height (1), bottom 0, left = width (5), right 0.
TEST(ContentScanners, NoSizeLeavesTheStartValues) {
  const uint8_t mask[16] = {1};
  int32_t top = -1, bottom = -1, left = -1, right = -1;
  FindContentTop(mask, 16, 0, 1, &top);
  FindContentBottom(mask, 16, 0, 1, &bottom);
  FindContentLeft(mask, 16, 5, 0, &left);
  FindContentRight(mask, 16, 0, 1, &right);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 0);
  EXPECT_EQ(left, 5);
  EXPECT_EQ(right, 0);
}

}  // namespace
