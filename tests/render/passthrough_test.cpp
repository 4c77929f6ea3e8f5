// Whole frames through the pass-through plug-in: upload, prepass, copy and readback return the
// input frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/render/passthrough_fixture.h"

namespace {

struct LayoutCase {
  PrPixelFormat format;
  int32_t padding;      // spare bytes after each row
  bool upward;          // negative row bytes
  bool linearMipmaps;   // the plug-in's "Input Filter"
};

const LayoutCase kLayouts[] = {
    {PrPixelFormat_BGRA_4444_32f, 0, false, false},
    {PrPixelFormat_BGRA_4444_32f, 48, false, false},
    {PrPixelFormat_BGRA_4444_32f, 16, true, false},
    {PrPixelFormat_BGRA_4444_8u, 0, false, false},
    {PrPixelFormat_BGRA_4444_8u, 12, true, false},
    {PrPixelFormat_BGRA_4444_32f, 0, false, true},
    {PrPixelFormat_BGRA_4444_8u, 0, false, true},
};

class PassThroughLayoutTest : public PassThroughTest,
                              public testing::WithParamInterface<LayoutCase> {};

// Float frames come back bit for bit with nearest filtering; 8-bit frames through the half-float
// work textures as well, since every 8-bit value survives the round trip through half float.
TEST_P(PassThroughLayoutTest, ReturnsClipAUnchanged) {
  const LayoutCase& c = GetParam();
  Instance().params[5].u.pd.value = c.linearMipmaps ? 2 : 1;
  host::World a, b, out;
  host::MakeWorld(&a, 96, 54, c.format, c.padding, c.upward);
  host::MakeWorld(&b, 96, 54, c.format);
  host::MakeWorld(&out, 96, 54, c.format, c.padding, c.upward);
  FillPattern(&a, 1);
  FillPattern(&b, 2);
  std::vector<uint8_t> memoryBefore = out.memory;
  ASSERT_EQ(Render(&a, &b, &out), PF_Err_NONE);
  const std::vector<uint8_t> got = Picture(out), want = Picture(a);
  if (c.format == PrPixelFormat_BGRA_4444_32f && c.linearMipmaps) {
    // Bilinear sampling at texel centres interpolates with weights that are 0 only to the
    // sampler's precision: close, not exact.
    const auto* g = reinterpret_cast<const float*>(got.data());
    const auto* w = reinterpret_cast<const float*>(want.data());
    double worst = 0, squares = 0;
    const size_t n = got.size() / 4;
    for (size_t i = 0; i < n; ++i) {
      const double d = std::abs(double(g[i]) - w[i]);
      worst = std::max(worst, d);
      squares += d * d;
    }
    EXPECT_LT(worst, 2e-3);
    EXPECT_LT(std::sqrt(squares / n), 2e-4);
  } else {
    EXPECT_TRUE(got == want) << "first differing byte at "
                             << std::mismatch(got.begin(), got.end(), want.begin()).first -
                                    got.begin();
  }
  // Nothing outside the picture rows is written.
  for (int32_t y = 0; y < 54; ++y) {
    const size_t row = size_t(out.Row(y) - out.memory.data());
    for (int32_t p = out.RowBytesUsed(); p < out.RowBytesUsed() + c.padding; ++p)
      ASSERT_EQ(out.memory[row + p], memoryBefore[row + p]);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PassThroughLayoutTest, testing::ValuesIn(kLayouts));

TEST_F(PassThroughTest, MissingClipAIsATransparentTexture) {
  for (const PrPixelFormat format : {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}) {
    host::World b, out;
    host::MakeWorld(&b, 96, 54, format);
    host::MakeWorld(&out, 96, 54, format);
    FillPattern(&b, 3);
    FillPattern(&out, 4);
    ASSERT_EQ(Render(nullptr, &b, &out), PF_Err_NONE);
    EXPECT_EQ(Picture(out), std::vector<uint8_t>(Picture(out).size(), 0));
  }
}

TEST_F(PassThroughTest, MissingClipBLeavesClipAShown) {
  host::World a, out;
  host::MakeWorld(&a, 96, 54, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&out, 96, 54, PrPixelFormat_BGRA_4444_8u);
  FillPattern(&a, 5);
  host::AddTransitionSegment(Instance().instanceId, 0, -1);  // and the timeline lacks input 1
  ASSERT_EQ(Render(&a, nullptr, &out), PF_Err_NONE);
  EXPECT_EQ(Picture(out), Picture(a));
}

TEST_F(PassThroughTest, UnknownPixelFormatLeavesTheOutputUntouched) {
  host::World a, b, out;
  host::MakeWorld(&a, 96, 54, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&b, 96, 54, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&out, 96, 54, PrPixelFormat_BGRA_4444_8u);
  FillPattern(&out, 6);
  const std::vector<uint8_t> before = out.memory;
  ASSERT_EQ(host::RenderEffectFrame(Instance(), &a, &b, &out, host::TimeAtProgress(0.5), false),
            PF_Err_NONE);
  EXPECT_EQ(out.memory, before);
  EXPECT_EQ(CompatCallCount("CreateWindowExW"), 0u) << "the slot is not touched";
}

// The 160 x 120 8-bit frame is capped at 229 in green, red and alpha; blue is not.
TEST_F(PassThroughTest, SmallFrameCap) {
  struct Case {
    int32_t w, h;
    PrPixelFormat format;
    bool capped;
  } cases[] = {{160, 120, PrPixelFormat_BGRA_4444_8u, true},
               {160, 121, PrPixelFormat_BGRA_4444_8u, false},
               {160, 120, PrPixelFormat_BGRA_4444_32f, false}};
  for (const Case& c : cases) {
    host::World a, out;
    host::MakeWorld(&a, c.w, c.h, c.format);
    host::MakeWorld(&out, c.w, c.h, c.format);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t i = 0; i < c.w * 4; ++i) {
        if (c.format == PrPixelFormat_BGRA_4444_8u)
          a.Row(y)[i] = 255;
        else
          reinterpret_cast<float*>(a.Row(y))[i] = 1.0f;
      }
    ASSERT_EQ(Render(&a, &a, &out), PF_Err_NONE);
    if (c.format == PrPixelFormat_BGRA_4444_8u) {
      const uint8_t expected[4] = {255, uint8_t(c.capped ? 229 : 255),
                                   uint8_t(c.capped ? 229 : 255), uint8_t(c.capped ? 229 : 255)};
      EXPECT_EQ(std::memcmp(out.Row(c.h - 1) + (c.w - 1) * 4, expected, 4), 0) << c.w << "x" << c.h;
      EXPECT_EQ(std::memcmp(out.Row(0), expected, 4), 0);
    } else {
      EXPECT_EQ(Picture(out), Picture(a));
    }
  }
  // An error frame of that size is capped as well: red 229, alpha 229, blue 0.
  host::World a, out;
  host::MakeWorld(&a, 160, 120, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&out, 160, 120, PrPixelFormat_BGRA_4444_8u);
  Setdown();
  CompatGlHideExtension("GL_ARB_texture_float");
  ASSERT_EQ(Render(&a, &a, &out), PF_Err_NONE);
  const uint8_t red[4] = {0, 0, 229, 229};
  EXPECT_EQ(std::memcmp(out.Row(0), red, 4), 0);
}

// Sizes and buffers the worker cannot write leave the output as it was and never crash.
TEST_F(PassThroughTest, BadOutputsAreLeftAlone) {
  struct Case {
    const char* name;
    void (*spoil)(PF_LayerDef&);
  } cases[] = {
      {"ZeroWidth", [](PF_LayerDef& d) { d.width = 0; }},
      {"NegativeHeight", [](PF_LayerDef& d) { d.height = -3; }},
      {"NoData", [](PF_LayerDef& d) { d.data = nullptr; }},
      {"RowsTooShort", [](PF_LayerDef& d) { d.rowbytes = d.width * 2; }},
  };
  for (const Case& c : cases) {
    host::World a, b, out;
    host::MakeWorld(&a, 32, 8, PrPixelFormat_BGRA_4444_32f);
    host::MakeWorld(&b, 32, 8, PrPixelFormat_BGRA_4444_32f);
    host::MakeWorld(&out, 32, 8, PrPixelFormat_BGRA_4444_32f);
    FillPattern(&out, 9);
    c.spoil(out.def);
    const std::vector<uint8_t> before = out.memory;
    EXPECT_EQ(Render(&a, &b, &out), PF_Err_NONE) << c.name;
    EXPECT_EQ(out.memory, before) << c.name;
  }
}

}  // namespace
