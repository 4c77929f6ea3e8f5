// Whole Vudurad Iror frames through the plug-in in the bundled host, 8-bit and float: the middle
// wipes, stretches, blurs and exposes; clip B lies behind the front; the streaks run along the
// travel; and a missing clip is transparent, its wrap too, while the frame still renders. What
// every transition shares (ends, opacity, missing clips, failed builds, the GPU path) is held in
// tests/render/transition_invariants_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// At progress 1 every sample reads clip B at its own texels and the streaks are empty: the 8-bit
// result is that clip within one step, the float one within linear filtering's rounding.
class StretchWipeRenderTest : public PluginRenderTest {
 protected:
  StretchWipeRenderTest()
      : PluginRenderTest("AE_Kelda_Stretch_Wipe", {1.0f / 255, 2e-4f, 2e-4f, 1e-3f}) {}

  void SetAngle(double degrees) { Param(StretchWipeAngle).u.ad.value = PF_Fixed(degrees * 65536); }
};

TEST_F(StretchWipeRenderTest, MidTransitionWipesStretchesBlursAndExposes) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Param(StretchWipeExposure).u.fs_d.value = 0;
    Param(StretchWipeEnableMotionBlur).u.bd.value = 0;
    const Frame sharp = Render(f, 0.5);
    EXPECT_GT(MaxDifference(sharp, A(f)), 0.2f) << "clip B has come in" << FormatName(f);
    EXPECT_GT(MaxDifference(sharp, B(f)), 0.2f) << "clip A is still there" << FormatName(f);
    Param(StretchWipeEnableMotionBlur).u.bd.value = 1;
    const Frame blurred = Render(f, 0.5);
    EXPECT_GT(MaxDifference(blurred, sharp), 0.02f)
        << "the samples spread over time" << FormatName(f);
    Param(StretchWipeExposure).u.fs_d.value = 100;
    const Frame exposed = Render(f, 0.5);
    double gained = 0;
    for (size_t i = 0; i < exposed.size(); ++i) gained += exposed[i] - blurred[i];
    EXPECT_GT(gained, 0.0) << "exposure only adds light" << FormatName(f);
    EXPECT_GT(MaxDifference(exposed, blurred), 0.1f) << FormatName(f);
    Param(StretchWipeStretchClipA).u.bd.value = 0;
    Param(StretchWipeStretchClipB).u.bd.value = 0;
    EXPECT_GT(MaxDifference(Render(f, 0.5), exposed), 0.05f)
        << "the switches stop the stretch" << FormatName(f);
    Param(StretchWipeStretchClipA).u.bd.value = 1;
    Param(StretchWipeStretchClipB).u.bd.value = 1;
  }
}

// The wipe's travel on the screen, x along the rows and y down them: (sin a, -cos a) with the
// wipe angle a = 180 - Angle degrees, so Angle 0 wipes down the picture and 90 from left to right.
Spot Travel(double angle) {
  const double a = (180 - angle) * 3.141592653589793 / 180;
  return {std::sin(a), -std::cos(a)};
}

// Where pixel (x, y) lies along the travel, as a fraction of the frame's extent along it: 0 where
// the front enters, 1 where it leaves.
double AlongTheTravel(int32_t x, int32_t y, double angle) {
  const Spot w = Travel(angle);
  const double r = double(kFrameWidth) / kFrameHeight;
  const double px = (x + 0.5) / kFrameHeight - r / 2, py = (y + 0.5) / kFrameHeight - 0.5;
  return (px * w.x + py * w.y) / (r * std::fabs(w.x) + std::fabs(w.y)) + 0.5;
}

const double kTravelAngles[] = {0, 90, 180, 270, 30, -135};

TEST_F(StretchWipeRenderTest, ClipBLiesBehindTheFrontInTheMiddle) {
  // Halfway through, the front stands in the middle of the travel: every pixel the front has
  // passed shows clip B, every pixel ahead of it clip A (neither stretched here).
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {}));
  Set({{StretchWipeStretchClipA, 0},
       {StretchWipeStretchClipB, 0},
       {StretchWipeExposure, 0},
       {StretchWipeEnableMotionBlur, 0},
       {StretchWipeStretch, 0}});
  for (const double angle : kTravelAngles) {
    SetAngle(angle);
    const ShareCheck check =
        CheckShareOfB(Render(PrPixelFormat_BGRA_4444_32f, 0.5), W, [&](int32_t x, int32_t y) {
          const double along = AlongTheTravel(x, y, angle);
          return std::fabs(along - 0.5) > 0.05 ? double(along < 0.5) : kUnchecked;
        });
    EXPECT_LE(check.worst, 0.02) << "angle " << angle;
  }
}

TEST_F(StretchWipeRenderTest, StreaksRunAlongTheTravel) {
  // The light that Exposure adds is the narrow band at the front (Stretch 0), blurred three times
  // along the travel, the longest blur's outermost taps 0.112 frame heights (6 pixels) from its
  // centre: it spreads along the travel by 1.7 to 1.9 pixels (standard deviation). Blurred across
  // the travel instead, the band keeps its own spread of 0.5 to 1.1 pixels.
  Set({{StretchWipeStretch, 0}, {StretchWipeMotionBlur, 100}});
  for (const double angle : kTravelAngles) {
    SetAngle(angle);
    Set({StretchWipeExposure, 0});
    const Frame plain = Render(PrPixelFormat_BGRA_4444_32f, 0.5);
    Set({StretchWipeExposure, 100});
    const Frame exposed = Render(PrPixelFormat_BGRA_4444_32f, 0.5);
    // The added light's spread (standard deviation) along the travel, in pixels.
    const Spot w = Travel(angle);
    double sum = 0, first = 0, second = 0;
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        const size_t i = (size_t(y) * W + x) * 4;
        double light = 0;
        for (const int c : {Blue, Green, Red}) light += exposed[i + c] - plain[i + c];
        const double along = (x + 0.5) * w.x + (y + 0.5) * w.y;
        sum += light, first += light * along, second += light * along * along;
      }
    }
    const double mean = first / sum;
    EXPECT_GT(std::sqrt(second / sum - mean * mean), 1.4) << "angle " << angle;
  }
}

TEST_F(StretchWipeRenderTest, AMissingClipIsTransparentAndTheFrameStillRenders) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Param(StretchWipeEdgeBehavior).u.pd.value = 2;  // Repeat Edge Pixels
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), TransparentBlack(W, H)), 0.0f)
        << "clip B stands in as transparent black" << FormatName(f);
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f))
        << "clip A missing" << FormatName(f);

    // Angle 90 at 0.58 with the widest band: the front stands at 0.7 of the width and clip A's
    // last column reads beyond the picture. Repeat Edge Pixels repeats A's edge there while both
    // clips are present; with clip B missing every texture wraps with the transparent border.
    Param(StretchWipeStretch).u.fs_d.value = 100;
    Param(StretchWipeEnableMotionBlur).u.bd.value = 0;
    SetAngle(90);
    auto lastColumnAlpha = [&](const Frame& c) { return c[(size_t(H / 2) * W + W - 1) * 4 + 3]; };
    EXPECT_EQ(lastColumnAlpha(Render(f, 0.58)), 1.0f) << FormatName(f);
    EXPECT_LT(lastColumnAlpha(Render(f, 0.58, true, false)), 0.05f) << FormatName(f);
    Param(StretchWipeStretch).u.fs_d.value = 25;
    Param(StretchWipeEnableMotionBlur).u.bd.value = 1;
    SetAngle(0);
  }
}

}  // namespace
