// Whole Vazud frames through the plug-in in the bundled host, 8-bit and float, and on the GPU
// path: the transition starts on clip A and ends on clip B whatever the layout, order and motion
// blur; opaque clips stay opaque at every angle; the burning edges light the middle; a missing
// clip takes the strips their full way; each pass's failed build paints its code and the next
// frame builds again.
#include <compat_control.h>
#include <compat_gl_control.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "effects/slice/slice_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// At both ends every strip shows one clip at rest, read at its own texels: the 8-bit result is
// that clip within one step, the float one within linear filtering's rounding.
class SliceRenderTest : public PluginRenderTest {
 protected:
  SliceRenderTest() : PluginRenderTest("AE_Kelda_Slice", {1.0f / 255, 2e-4f, 2e-4f, 1e-3f}) {}
};

// Layouts, orders and motion blurs the ends must not depend on; each row changes the defaults.
const Settings kLayouts[] = {
    {"defaults", {}},
    {"angle 30", {{SliceAngle, 30}}},
    {"angle 90, 2 slices", {{SliceAngle, 90}, {SliceSlices, 2}}},
    {"angle -135, 32 slices", {{SliceAngle, -135}, {SliceSlices, 32}}},
    {"random order", {{SliceRandom, 1}, {SliceSeed, 77}}},
    {"horizontal off, delay 0", {{SliceHorizontal, 0}, {SliceDelay, 0}}},
    {"start centre 60, end centre 30", {{SliceStartCenter, 60}, {SliceEndCenter, 30}}},
    {"motion blur off", {{SliceEnableMotionBlur, 0}}},
    {"full motion blur, wide burn", {{SliceMotionBlur, 100}, {SliceBurnWidth, 100}}},
};

TEST_F(SliceRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Settings& layout : kLayouts) {
    Instance().params = defaults;
    Set(layout.values);
    ExpectEndsShowTheClips(layout.name);
  }
}

TEST_F(SliceRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  // 96 and 12 samples at the ends, summed in the float slices image.
  Set({SliceMotionBlur, 100});
  ExpectMotionBlurAtTheEndsChangesNothing(SliceEnableMotionBlur);
}

// Every sample of every pixel is covered by exactly one strip. Along a lane it is a strip's
// picture or, where clip A's strip has left before clip B's arrives (the corner lanes at oblique
// angles), the nearer picture's edge pixels drawn out by the clamped wrap; across the lanes it is
// the strip of the sample's own lane, and the outer lanes reach past the rim however far the
// jitter moves them. So two opaque clips give alpha 1, not a little less where one sample of a
// pixel finds no strip. The rows turn the cuts through whole diagonals of pixel centres (45 and
// 135 degrees) and at odd angles, with few and many slices in both orders, and render fields
// (half the pixel aspect: the jitter then reaches more than half a pixel across).
struct OpaqueCase {
  const char* name;
  std::vector<Setting> values;
  bool field;
};
const OpaqueCase kOpaqueCases[] = {
    {"defaults", {}, false},
    {"defaults, field", {}, true},
    {"90 degrees, field", {{SliceAngle, 90}}, true},
    {"30 degrees, 32 slices", {{SliceAngle, 30}, {SliceSlices, 32}}, false},
    {"45 degrees, 32 slices one way in random order",
     {{SliceAngle, 45}, {SliceSlices, 32}, {SliceHorizontal, 0}, {SliceRandom, 1}, {SliceSeed, 7}},
     false},
    {"45 degrees, 16 slices, field", {{SliceAngle, 45}, {SliceSlices, 16}}, true},
    {"135 degrees, 16 slices one way", {{SliceAngle, 135}, {SliceSlices, 16}, {SliceHorizontal, 0}},
     false},
    {"135 degrees, 32 slices in random order, field",
     {{SliceAngle, 135}, {SliceSlices, 32}, {SliceRandom, 1}, {SliceSeed, 7}},
     true},
    {"-135 degrees, 16 slices", {{SliceAngle, -135}, {SliceSlices, 16}}, false},
    {"17 degrees, 2 slices in random order",
     {{SliceAngle, 17}, {SliceSlices, 2}, {SliceRandom, 1}, {SliceSeed, 3}},
     false},
    {"-61 degrees, 11 slices, field", {{SliceAngle, -61}, {SliceSlices, 11}}, true},
};
const double kOpaqueProgress[] = {0.1, 0.25, 0.5, 0.75, 0.9};

TEST_F(SliceRenderTest, OpaqueClipsGiveOpaqueFramesAtEveryAngle) {
  UseOwnClips(OwnClip::LightA, OwnClip::SaturatedB);
  for (const OpaqueCase& c : kOpaqueCases) {
    Instance().params = defaults;
    Set(c.values);
    for (const PrPixelFormat f : kEffectApiFormats) {
      for (const double progress : kOpaqueProgress) {
        host::RenderTime time = host::TimeAtProgress(progress);
        if (c.field) time.field = PF_Field_UPPER;
        const Frame frame = RenderAt(f, time, &clipA[Index(f)], &clipB[Index(f)]);
        EXPECT_EQ(LowestAlpha(frame), 1.0f) << c.name << " at " << progress << FormatName(f);
      }
    }
  }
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
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), TransparentBlack(W, H)), 0.0f)
        << "clip B missing: transparent at the end";
    EXPECT_LE(MaxDifference(Render(f, 0.0, true, false), A(f)), EndTolerance(f));
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f))
        << "clip A missing";
    EXPECT_EQ(MaxDifference(Render(f, 0.0, false, true), TransparentBlack(W, H)), 0.0f);
  }
}

// A fault in the first use of the effect-API slot, and the code it paints.
struct SlotFailure {
  const char* name;
  void (*fault)();
  RenderErrorCode code;
};
void PrintTo(const SlotFailure& f, std::ostream* os) { *os << f.name; }

// The effect-API slot builds seven programs at its first use, in the order burn, step, blend,
// input prepass, mesh, motion blur, directional blur; each compiles one fragment shader.
template <unsigned EarlierBuilds>
void FailFragmentBuild() {
  CompatFailCall("glCompileShader:fragment", 1, EarlierBuilds, 1);
}

class SliceSlotFailureTest : public SliceRenderTest,
                             public testing::WithParamInterface<SlotFailure> {};

TEST_P(SliceSlotFailureTest, PaintsItsCodeAndTheNextFrameSetsTheSlotUpAgain) {
  ExpectBrokenSetupPaintsItsCodeAndTheNextFrameRetries(GetParam().fault, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Slot, SliceSlotFailureTest,
    testing::Values(SlotFailure{"GlVersion20",
                                [] { CompatGlSetString(COMPAT_GL_VERSION, "2.0 Mesa"); }, 800200},
                    SlotFailure{"Burn", FailFragmentBuild<0>, 400171},
                    SlotFailure{"Step", FailFragmentBuild<1>, 400201},
                    SlotFailure{"Blend", FailFragmentBuild<2>, 400191},
                    SlotFailure{"InputPrepassWithRatio", FailFragmentBuild<3>, 400851},
                    SlotFailure{"Mesh", FailFragmentBuild<4>, 400181},
                    SlotFailure{"MotionBlur", FailFragmentBuild<5>, 400771},
                    SlotFailure{"DirectionalBlur", FailFragmentBuild<6>, 400281}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SliceRenderTest, FirstFrameBuildsSevenPrograms) {
  // An eighth fragment compile would fail; none is made.
  CompatFailCall("glCompileShader:fragment", 1, 7, 1);
  for (const PrPixelFormat f : kEffectApiFormats)
    EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << FormatName(f);
}

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
class SliceGpuTest : public GpuRenderTest<SliceRenderTest> {};

TEST_P(SliceGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Settings& layout : {kLayouts[0], kLayouts[1], kLayouts[4], kLayouts[7]}) {
    Instance().params = defaults;
    Set(layout.values);
    ExpectGpuEndsShowTheClips(layout.name);
  }
}

TEST_P(SliceGpuTest, AgreesWithTheEffectApiFloatPath) {
  // On the GPU path texture red holds the frame's blue: an orange glow must come out orange on
  // both.
  Param(SliceBurnColor).u.cd.value = PF_Pixel{255, 255, 128, 0};
  Set({SliceBurnWidth, 40});
  for (const double progress : {0.2, 0.5, 0.7})
    ExpectAgreesWithTheFloatPath(progress, 2e-4f, 4e-3f, 2e-5, 1e-3);
}

// The GPU path does not halve the pixel aspect for fields: the field rows hand it frames of half
// the pixel aspect instead. 1 is exact in 16-bit device frames too.
TEST_P(SliceGpuTest, OpaqueClipsGiveOpaqueFramesAtEveryAngle) {
  UseOwnClips(OwnClip::LightA, OwnClip::SaturatedB);
  for (const OpaqueCase& c : kOpaqueCases) {
    Instance().params = defaults;
    Set(c.values);
    pixelAspect = c.field ? PF_RationalScale{1, 2} : PF_RationalScale{1, 1};
    for (const double progress : kOpaqueProgress)
      EXPECT_EQ(LowestAlpha(RenderGpu(progress)), 1.0f) << c.name << " at " << progress;
  }
}

class SliceGpu32Test : public SliceGpuTest {};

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

// The GPU slot's first use and the codes its builds paint, compared in 32-bit frames: the
// framework's four programs, then burn, step, blend, mesh, motion blur, directional blur.
TEST_P(SliceGpu32Test, FailedBuildsPaintTheirCodesAndTheFirstFrameBuildsTenPrograms) {
  const std::pair<unsigned, RenderErrorCode> failures[] = {{4, 400171}, {9, 400281}};
  for (const auto& [earlier, code] : failures) {
    SetDownSlots();
    CompatFailCall("glCompileShader:fragment", 1, earlier, 1);
    EXPECT_EQ(RenderGpu(0.0), GpuErrorFrame(W, H, code + 1)) << code;
    CompatReset();
  }
  SetDownSlots();
  CompatFailCall("glCompileShader:fragment", 1, 10, 1);
  EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance())
      << "an eleventh build would have failed";
}

INSTANTIATE_TEST_SUITE_P(Devices, SliceGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);
INSTANTIATE_TEST_SUITE_P(Devices, SliceGpu32Test, testing::ValuesIn(Float32GpuCases()),
                         GpuCaseName);

}  // namespace
