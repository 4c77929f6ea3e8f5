// Whole Voda Vede frames through the plug-in in the bundled host, 8-bit and float, and on the GPU
// path through the test CUDA device and the OpenCL device: the middle peels and blurs, the peel
// starts where the angle says, the back side's controls act on the turned-over paper only and
// an invisible page casts no shadow, the back side shows the clip the settings and missing
// inputs say, and Reverse Peel starts with clip B curled over clip A. What every transition
// shares (ends, opacity, missing clips, failed builds, the GPU path) is held in
// tests/render/transition_invariants_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "effects/page_peel/page_peel_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// Fills a world with one opaque colour.
void FillPlain(host::World* w, float red, float green, float blue) {
  Paint(w, [&](int32_t, int32_t) { return std::vector<float>{blue, green, red, 1.0f}; });
}

// Pixels within 0.02 of (red, green, blue).
int CountColour(const Frame& f, float red, float green, float blue) {
  int n = 0;
  for (size_t i = 0; i < f.size(); i += 4)
    n += std::fabs(f[i + Blue] - blue) < 0.02f && std::fabs(f[i + Green] - green) < 0.02f &&
         std::fabs(f[i + Red] - red) < 0.02f;
  return n;
}

class PagePeelRenderTest : public PluginRenderTest {
 protected:
  PagePeelRenderTest() : PluginRenderTest("AE_Kelda_Page_Peel") {}

  // A page that is not seen casts no shadow: with Opacity 0 the frame that `render` draws is the
  // same whatever Shadow says, mid-peel, where the flap and its shadow cover much of the frame.
  void ExpectAnInvisiblePageCastsNoShadow(const std::function<Frame()>& render,
                                          const std::string& what) {
    UseOwnClips(OwnClip::LightA, OwnClip::SaturatedB);
    Param(PagePeelOpacity).u.fs_d.value = 0;
    Param(PagePeelShadow).u.fs_d.value = 0;
    const Frame unshaded = render();
    Param(PagePeelShadow).u.fs_d.value = 100;
    EXPECT_EQ(MaxDifference(render(), unshaded), 0.0f) << what;
  }
};

TEST_F(PagePeelRenderTest, MidTransitionPeelsAndBlurs) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Param(PagePeelEnableMotionBlur).u.bd.value = 1;
    Param(PagePeelMotionBlur).u.fs_d.value = 100;
    const Frame blurred = Render(f, 0.4);
    Param(PagePeelEnableMotionBlur).u.bd.value = 0;
    const Frame sharp = Render(f, 0.4);
    EXPECT_GT(MaxDifference(sharp, A(f)), 0.2f) << "clip B shows" << FormatName(f);
    EXPECT_GT(MaxDifference(sharp, B(f)), 0.2f) << "clip A is still there" << FormatName(f);
    EXPECT_GT(MaxDifference(blurred, sharp), 0.02f) << "the samples spread" << FormatName(f);
  }
}

TEST_F(PagePeelRenderTest, ThePeelStartsWhereTheAngleSays) {
  // The page rolls up along the direction V = -(Angle + Animation Angle x t) turned from the page's
  // y, t the peeled progress (the progress times 1 - r + r^2 / 2, r the radius fraction, Radius
  // 20 % giving 0.216). In page units (8 to a frame height, y down the rows) a point's place along
  // the peel is y' = (-sin V, cos V) . P; the fold line runs from y' = -E - 0.05 at the start to
  // E + R + 0.05 at the end, E = 4 (|sin V| w + |cos V|) the frame's half extent along the peel
  // (w its width over its height) and R = 8 x 2r / 2 pi the roll's radius. Beyond the fold and the
  // roll (y' < fold - R) clip B lies bare; the flat sheet ahead of the fold (y' > fold) is clip A.
  // Opacity 0 and Shadow 0 keep the turned-over paper and its shadow out of the way. Default Angle
  // 210: the lower right corner goes first.
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {}));
  Set({{PagePeelOpacity, 0}, {PagePeelShadow, 0}, {PagePeelEnableMotionBlur, 0}});
  struct Case {
    double angle, animationAngle, progress;
  };
  const Case cases[] = {{210, 0, 0.3},  {0, 0, 0.4},   {90, 0, 0.5},
                        {-45, 0, 0.35}, {135, 0, 0.6}, {210, 90, 0.45}};
  const double pi = 3.141592653589793, r = 0.2 * 0.98 + 0.02, ratio = double(W) / H;
  for (const Case& c : cases) {
    Set({{PagePeelAngle, c.angle}, {PagePeelAnimationAngle, c.animationAngle}});
    const Frame frame = Render(PrPixelFormat_BGRA_4444_32f, c.progress);
    const double t = c.progress * (1 - r + r * r / 2);
    const double v = -(c.angle + c.animationAngle * t) * pi / 180;
    const double extent = 4 * (std::fabs(std::sin(v)) * ratio + std::fabs(std::cos(v)));
    const double roll = 8 * 2 * r / (2 * pi);
    const double fold = -extent - 0.05 + c.progress * (2 * extent + roll + 0.1);
    // Clip B where the page has gone (1), clip A where it still lies flat (0).
    for (const int side : {1, 0}) {
      const ShareCheck check = CheckShareOfB(frame, W, [&](int32_t x, int32_t y) {
        const double px = (x + 0.5 - W / 2.0) * 8 / H, py = (y + 0.5 - H / 2.0) * 8 / H;
        const double along = -std::sin(v) * px + std::cos(v) * py;
        const bool there = side == 1 ? along < fold - roll - 0.5 : along > fold + 0.5;
        return there ? double(side) : kUnchecked;
      });
      EXPECT_LE(check.worst, 0.02) << "angle " << c.angle << " turning by " << c.animationAngle
                                   << " at " << c.progress << (side ? ", bare" : ", flat");
      EXPECT_GT(check.pixels, 100) << c.angle << (side ? ", bare" : ", flat");
    }
  }
}

TEST_F(PagePeelRenderTest, BackSideControlsActOnTheTurnedOverPaperOnly) {
  // Lighting, Desaturate and Colorize treat the back side alone: with Opacity 0 the back is
  // invisible and they change nothing; at full opacity each changes the frame, and so does the
  // shadow that the paper casts.
  const PrPixelFormat f = PrPixelFormat_BGRA_4444_32f;
  Param(PagePeelShadow).u.fs_d.value = 0;
  Param(PagePeelEnableMotionBlur).u.bd.value = 0;
  Param(PagePeelColor).u.cd.value = PF_Pixel{255, 255, 0, 0};
  struct Control {
    int32_t index;
    double value;
  };
  const Control controls[] = {
      {PagePeelLighting, 100}, {PagePeelDesaturate, 100}, {PagePeelColorize, 100}};
  for (const double opacity : {0.0, 100.0}) {
    Param(PagePeelOpacity).u.fs_d.value = opacity;
    const Frame base = Render(f, 0.4);
    for (const Control& c : controls) {
      const double before = Param(c.index).u.fs_d.value;
      Param(c.index).u.fs_d.value = c.value;
      const float change = MaxDifference(Render(f, 0.4), base);
      Param(c.index).u.fs_d.value = before;
      if (opacity == 0)
        EXPECT_EQ(change, 0.0f) << c.index;
      else
        EXPECT_GT(change, 0.05f) << c.index;
    }
  }
  const Frame unshaded = Render(f, 0.4);
  Param(PagePeelShadow).u.fs_d.value = 100;
  EXPECT_GT(MaxDifference(Render(f, 0.4), unshaded), 0.05f) << "the shadow";
}

TEST_F(PagePeelRenderTest, AnInvisiblePageCastsNoShadow) {
  for (const PrPixelFormat f : kEffectApiFormats)
    ExpectAnInvisiblePageCastsNoShadow([&] { return Render(f, 0.5); }, FormatName(f));
}

// Which clip the turned-over paper shows, on plain clips: A red, B blue. The back is painted
// half green (Colorize 50 with Color green) and unlit, so it reads (0.5, 0.5, 0) for clip A and
// (0, 0.5, 0.5) for clip B; neither colour occurs elsewhere in the frame.
struct BackCase {
  const char* what;
  int32_t mode, backSide;
  bool withA, withB;
  bool showsA;
};
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.what; }

class PagePeelBackSideTest : public PagePeelRenderTest,
                             public testing::WithParamInterface<BackCase> {};

TEST_P(PagePeelBackSideTest, ShowsTheClipTheSettingsAndMissingInputsSay) {
  const BackCase& c = GetParam();
  FillPlain(&clipA[1], 1, 0, 0);
  FillPlain(&clipB[1], 0, 0, 1);
  Param(PagePeelMode).u.pd.value = c.mode;
  Param(PagePeelBackSide).u.pd.value = c.backSide;
  Param(PagePeelDesaturate).u.fs_d.value = 0;
  Param(PagePeelColorize).u.fs_d.value = 50;
  Param(PagePeelColor).u.cd.value = PF_Pixel{255, 0, 255, 0};
  Param(PagePeelLighting).u.fs_d.value = 0;
  Param(PagePeelShadow).u.fs_d.value = 0;
  Param(PagePeelEnableMotionBlur).u.bd.value = 0;
  const Frame f = Render(PrPixelFormat_BGRA_4444_32f, 0.4, c.withA, c.withB);
  const int backA = CountColour(f, 0.5f, 0.5f, 0), backB = CountColour(f, 0, 0.5f, 0.5f);
  if (c.showsA) {
    EXPECT_GT(backA, W * H / 20);
    EXPECT_EQ(backB, 0);
  } else {
    EXPECT_GT(backB, W * H / 20);
    EXPECT_EQ(backA, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagePeelBackSideTest,
    testing::Values(BackCase{"IncomingClip", 1, 1, true, true, false},
                    BackCase{"OutgoingClip", 1, 2, true, true, true},
                    BackCase{"ClipAMissingShowsB", 1, 2, false, true, false},
                    BackCase{"ClipBMissingShowsA", 1, 1, true, false, true},
                    BackCase{"ReversePeelIncomingStillShowsB", 2, 1, true, true, false},
                    BackCase{"ReversePeelOutgoingShowsA", 2, 2, true, true, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PagePeelRenderTest, ReversePeelStartsWithClipBCurledOverClipA) {
  // Reverse Peel at 0.1 is Peel at 0.9 with the clips swapped: clip B's page nearly gone. The
  // two progress values differ in their last bits, which moves the page's edges a hair.
  const PrPixelFormat f = PrPixelFormat_BGRA_4444_32f;
  Param(PagePeelMode).u.pd.value = 2;
  Param(PagePeelEnableMotionBlur).u.bd.value = 0;
  const Frame reverse = Render(f, 0.1);
  // Reverse Peel's Incoming Clip is the page's own clip on its back: Outgoing Clip in Peel.
  Param(PagePeelMode).u.pd.value = 1;
  Param(PagePeelBackSide).u.pd.value = 2;
  std::swap(clipA[1].memory, clipB[1].memory);
  std::swap(clipA[1].def.data, clipB[1].def.data);
  EXPECT_LE(MaxDifference(reverse, Render(f, 0.9)), 1e-3f);
}

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
class PagePeelGpuTest : public GpuRenderTest<PagePeelRenderTest> {};

TEST_P(PagePeelGpuTest, AnInvisiblePageCastsNoShadow) {
  ExpectAnInvisiblePageCastsNoShadow([&] { return RenderGpu(0.5); }, "GPU");
}

INSTANTIATE_TEST_SUITE_P(Devices, PagePeelGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
