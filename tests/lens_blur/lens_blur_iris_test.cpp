// Lens Blur's iris controls in whole frames: a point of light spread by the four bokeh stages
// takes the iris's shape, so Iris Blades, Iris Roundness and Rotation each change it, and a
// round iris has no blades to count. The frame is tall enough for two rings in the first stage
// (at the test's usual 54 rows its only ring is the centre sample).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "effects/lens_blur/lens_blur_params.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// Stage 0 at full Blur spaces its samples S = 20 + 1 pixels apart out to 0.15 of the height:
// trunc(0.15 H / S) rings.
constexpr int32_t kW = 160, kH = 300;
static_assert(int32_t(0.15 * kH / 21) == 2, "two rings in the first bokeh stage");

struct Iris {
  double blades, roundness, rotation;
};

struct IrisPair {
  const char* what;
  Iris first, second;
  // How far the two frames differ at least, as a fraction of the brightest channel; 0: they are
  // the same frame.
  float difference;
};

// Roundness 100 puts every sample on the circle, whatever the blades. Half a sector of five
// blades is 36 degrees.
const IrisPair kPairs[] = {
    {"a round iris has no blades", {3, 100, 55}, {10, 100, 55}, 0.0f},
    {"blades shape a straight-edged iris", {3, 0, 55}, {10, 0, 55}, 0.2f},
    {"roundness bends the edges", {3, 0, 55}, {3, 100, 55}, 0.2f},
    {"rotation turns the iris", {5, 0, 0}, {5, 0, 36}, 0.02f},
};

class LensBlurIrisFrameTest : public PluginRenderTest {
 protected:
  LensBlurIrisFrameTest() : PluginRenderTest("AE_Kelda_Lens_Blur", {0.0f, 5e-5f, 5e-5f, 1e-3f}) {}

  // The middle of the transition (full blur) on a 3 x 3 white light on opaque black in both
  // clips; no diffraction weights, highlights or split.
  Frame SpreadLight(const Iris& iris) {
    Set({{LensBlurBlur, 100},
         {LensBlurDiffractionRings, 0},
         {LensBlurHighlights, 0},
         {LensBlurRgbSplit, 0},
         {LensBlurIrisBlades, iris.blades},
         {LensBlurIrisRoundness, iris.roundness},
         {LensBlurRotation, iris.rotation}});
    host::World light, out;
    host::MakeWorld(&light, kW, kH, PrPixelFormat_BGRA_4444_32f);
    Paint(&light, [](int32_t x, int32_t y) {
      const bool on = std::abs(x - kW / 2) <= 1 && std::abs(y - kH / 2) <= 1;
      return on ? std::vector<float>{1, 1, 1, 1} : std::vector<float>{0, 0, 0, 1};
    });
    host::MakeWorld(&out, kW, kH, PrPixelFormat_BGRA_4444_32f);
    host::PlaceOnLayer(Instance(), kW, kH);
    EXPECT_EQ(host::RenderEffectFrame(Instance(), &light, &light, &out, host::TimeAtProgress(0.5)),
              PF_Err_NONE);
    return Channels(out);
  }
};

TEST_F(LensBlurIrisFrameTest, EachIrisControlShapesTheSpreadOfALight) {
  for (const IrisPair& pair : kPairs) {
    const Frame first = SpreadLight(pair.first), second = SpreadLight(pair.second);
    if (pair.difference == 0.0f) {
      EXPECT_EQ(first, second) << pair.what;
      continue;
    }
    float peak = 0;
    for (size_t i = 0; i < first.size(); ++i)
      if (i % 4 != Alpha) peak = std::max(peak, first[i]);
    EXPECT_GT(MaxDifference(first, second), pair.difference * peak) << pair.what;
  }
}

}  // namespace
