// Whole Vazud frames through the plug-in in the bundled host, 8-bit and float, and on the GPU
// path: the burning edges light the middle, each strip leaves along itself in its turn and
// direction, and a missing clip takes the strips their full way. What every transition shares
// (ends, opacity, missing clips, failed builds, the GPU path) is held in
// tests/render/transition_invariants_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effects/slice/slice_params.h"
#include "host/lib/gpu_devices.h"
#include "tests/support/marks.h"
#include "tests/support/own_clips.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// Settings that leave clip A as it is, and the pixel aspect of the frames: slice counts even and
// odd, upright and turned cuts, both orders, with and without motion blur. At each the first frame
// is clip A exactly, on every path: every strip rests where it shows clip A, unjittered, and the
// glow is dark. Strips drawn as they are at rest, a margin beyond the frame, read the picture a
// fraction of a texel aside on some pixels of their quads' diagonals; the clips' single-pixel
// detail shows it in float and half-float frames (8-bit frames round it away at these cases).
struct FirstFrameCase {
  const char* name;
  std::vector<Setting> values;
  PF_RationalScale pixelAspect;
};
const FirstFrameCase kFirstFrameCases[] = {
    {"2 slices", {{SliceSlices, 2}}, {1, 1}},
    {"3 slices at 30 degrees", {{SliceSlices, 3}, {SliceAngle, 30}}, {1, 1}},
    {"7 slices at -61 degrees in random order",
     {{SliceAngle, -61}, {SliceRandom, 1}, {SliceSeed, 7}},
     {1, 1}},
    {"11 slices at 135 degrees, unblurred",
     {{SliceSlices, 11}, {SliceAngle, 135}, {SliceEnableMotionBlur, 0}},
     {1, 1}},
    {"5 slices at 90 degrees, pixel aspect 4:3", {{SliceSlices, 5}, {SliceAngle, 90}}, {4, 3}},
    {"2 slices at 45 degrees, pixel aspect 1:2", {{SliceSlices, 2}, {SliceAngle, 45}}, {1, 2}},
};

class SliceRenderTest : public PluginRenderTest {
 protected:
  SliceRenderTest() : PluginRenderTest("AE_Kelda_Slice") {}

  // The first frame of each case from `render`, held to `clipA` (clip A as the path holds it)
  // exactly.
  void ExpectFirstFramesAreClipA(const Frame& clipA, const std::function<Frame()>& render,
                                 const std::string& path) {
    for (const FirstFrameCase& c : kFirstFrameCases) {
      Instance().params = defaults;
      Set(c.values);
      pixelAspect = c.pixelAspect;
      EXPECT_EQ(MaxDifference(render(), clipA), 0.0f) << c.name << ", " << path;
    }
  }
};

TEST_F(SliceRenderTest, TheFirstFrameIsClipAExactly) {
  UseOwnClips(OwnClip::SaturatedA, OwnClip::SaturatedB);
  for (const PrPixelFormat f : kEffectApiFormats)
    ExpectFirstFramesAreClipA(A(f), [&] { return Render(f, 0.0); }, FormatName(f));
}

TEST_F(SliceRenderTest, MiddleMovesTheStripsAndBurnsTheirEdges) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Set({SliceBurnAmount, 0});
    const Frame unburnt = Render(f, 0.5);
    Set({SliceBurnAmount, 100});
    Param(SliceBurnColor).u.cd.value = PF_Pixel{255, 255, 128, 0};
    const Frame burnt = Render(f, 0.5);
    EXPECT_GT(MaxDifference(unburnt, A(f)), 0.2f) << "clip A has moved";
    EXPECT_GT(MaxDifference(unburnt, B(f)), 0.2f) << "clip B has not arrived";
    // The orange glow adds light, more red than blue.
    double addedRed = 0, addedBlue = 0;
    for (size_t i = 0; i < burnt.size(); i += 4) {
      EXPECT_GE(burnt[i + Red], unburnt[i + Red] - 1.0f / 255) << i / 4;
      addedBlue += burnt[i + Blue] - unburnt[i + Blue];
      addedRed += burnt[i + Red] - unburnt[i + Red];
    }
    EXPECT_GT(addedRed, 20.0) << FormatName(f);
    EXPECT_GT(addedRed, 3 * addedBlue) << FormatName(f);
  }
}

TEST_F(SliceRenderTest, EachStripLeavesAlongItselfInItsTurnAndDirection) {
  // Two strips, a mark of clip A in each, 14 pixels either side of the cut through the centre.
  // In the frame's eighths of a height (y down the rows), the strips lie across u = (cos a,
  // sin a), a = -Angle, strip 0 on u's negative side, and run along v = (-sin a, cos a). A strip
  // with local progress q has moved along v by
  //   (1 - cos(pi q)) / 2 x L x direction x k,
  // L = 8 (|sin a| r + |cos a|) the strips' length, k the factor that cuts the travel's extent
  // down to the frame's, and direction -1 but for the odd strips with Horizontal on. Its window
  // starts at |Start Center - i| x (1 - w) with w = d / 2 + 1 - d, d = 0.45 Delay (Delay and
  // Start Center as fractions), and is w long (the windows already span 0 to 1 here). End Center 0
  // takes every strip its full way; no burn.
  const double pi = 3.141592653589793, r = double(W) / H;
  struct Case {
    const char* what;
    double angle, delay, startCenter;
    bool horizontal;
    double progress;
  };
  const Case cases[] = {
      {"together", 0, 0, 0, true, 0.3},
      {"together at an angle", 30, 0, 0, true, 0.3},
      {"together, steep", -70, 0, 0, true, 0.25},
      {"both one way", 0, 0, 0, false, 0.3},
      {"strip 0 first", 0, 100, 0, true, 0.2},
      {"strip 1 first", 0, 100, 100, true, 0.2},
  };
  for (const Case& c : cases) {
    const double a = -c.angle * pi / 180;
    const Spot u{std::cos(a), std::sin(a)}, v{-std::sin(a), std::cos(a)};
    const Spot centre{W / 2.0, H / 2.0};
    const Spot marks[] = {{centre.x - 14 * u.x, centre.y - 14 * u.y},
                          {centre.x + 14 * u.x, centre.y + 14 * u.y}};
    FillClips(MarkedPicture(kGroundA, {marks[0], marks[1]}), MarkedPicture(kGroundB, {}));
    Instance().params = defaults;
    Set({{SliceSlices, 2},
         {SliceAngle, c.angle},
         {SliceDelay, c.delay},
         {SliceStartCenter, c.startCenter},
         {SliceHorizontal, double(c.horizontal)},
         {SliceEndCenter, 0},
         {SliceBurnAmount, 0},
         {SliceBurnWhite, 0},
         {SliceEnableMotionBlur, 0}});
    const Frame frame = Render(PrPixelFormat_BGRA_4444_32f, c.progress);
    const double length = 8 * (std::fabs(std::sin(a)) * r + std::fabs(std::cos(a)));
    const double ax = std::fabs(v.x * length), ay = std::fabs(v.y * length);
    const double k = ay / 8 > 1 ? 8 / ay : ax / (8 * r) > 1 ? 8 * r / ax : 1;
    const double d = 0.45 * c.delay / 100, window = d / 2 + 1 - d;
    for (int i = 0; i < 2; ++i) {
      const double start = std::fabs(c.startCenter / 100 - i) * (1 - window);
      const double q = std::min(1.0, std::max(0.0, (c.progress - start) / window));
      const double direction = c.horizontal && i == 1 ? 1 : -1;
      const double travel = (1 - std::cos(pi * q)) / 2 * length * direction * k * H / 8;
      ExpectMarkAt(frame, W, {marks[i].x + travel * v.x, marks[i].y + travel * v.y},
                   std::string(c.what) + ", strip " + std::to_string(i));
    }
  }
}

TEST_F(SliceRenderTest, AMissingClipTakesTheStripsTheirFullWay) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    // Clip B missing: it stands in as transparent black, and End Center counts as 0, so the
    // frame is the same whatever End Center says.
    Set({SliceEndCenter, 100});
    const Frame full = Render(f, 0.4, true, false);
    Set({SliceEndCenter, 0});
    EXPECT_EQ(MaxDifference(Render(f, 0.4, true, false), full), 0.0f) << FormatName(f);
    Set({SliceEndCenter, 100});
    EXPECT_NE(MaxDifference(Render(f, 0.4), Render(f, 0.4, true, false)), 0.0f);
  }
}

// The GPU path in 32-bit device frames, whose values are compared exactly.
class SliceGpu32Test : public GpuRenderTest<SliceRenderTest> {};

TEST_P(SliceGpu32Test, AnAbsentFrameTakesTheStripsTheirFullWay) {
  // Clip B's frame absent: the worker adds MissingB to its flags, and End Center counts as 0.
  auto renderWithoutB = [&](double progress) {
    return RenderGpuFrames(session, &clipA[1], nullptr,
                           PrTime(std::llround(progress * double(session.duration))), 1);
  };
  Set({SliceEndCenter, 100});
  const Frame full = renderWithoutB(0.4);
  Set({SliceEndCenter, 0});
  EXPECT_EQ(renderWithoutB(0.4), full);
  EXPECT_NE(RenderGpu(0.4), full);
  EXPECT_EQ(renderWithoutB(1.0), TransparentBlack(W, H)) << "transparent at the end";
}

INSTANTIATE_TEST_SUITE_P(Devices, SliceGpu32Test, testing::ValuesIn(Float32GpuCases()),
                         GpuCaseName);

// The GPU path in 32-bit and 16-bit device frames; a 16-bit frame holds clip A in half floats.
class SliceGpuTest : public GpuRenderTest<SliceRenderTest> {};

TEST_P(SliceGpuTest, TheFirstFrameIsClipAExactly) {
  UseOwnClips(OwnClip::SaturatedA, OwnClip::SaturatedB);
  Frame clipA = A(PrPixelFormat_BGRA_4444_32f);
  if (!Device().float32)
    for (float& v : clipA) v = host::HalfToFloat(host::FloatToHalf(v));
  ExpectFirstFramesAreClipA(clipA, [&] { return RenderGpu(0.0); }, DeviceName(Device()));
}

INSTANTIATE_TEST_SUITE_P(Devices, SliceGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
