// Whole Plateau Wipe frames through the plug-in in the bundled host, 8-bit and float: Motion
// Blur 0 puts every sample at the progress, the middle shows both clips lifted and blurred, clip
// B lies behind the line at the angle, each clip is lifted by its own lift, and a missing clip B
// shows transparency behind the line. What every transition shares (ends, opacity, missing
// clips, failed builds, the GPU path) is held in tests/render/transition_invariants_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// A clip at rest is read at its own texels: the 8-bit frame comes back exactly, the float one to
// the rounding of the interpolated texture coordinate under linear filtering.
class PlateauWipeRenderTest : public PluginRenderTest {
 protected:
  PlateauWipeRenderTest()
      : PluginRenderTest("AE_Kelda_Plateau_Wipe", {0.0f, 2e-5f, 2e-5f, 1e-3f}) {}

  // The settings over the defaults.
  void Apply(const Settings& s) {
    Instance().params = defaults;
    Set(s.values);
  }
};

TEST_F(PlateauWipeRenderTest, MotionBlurZeroPutsEverySampleAtTheProgress) {
  // With Motion Blur 0 all 32 samples lie at the progress itself, wherever it is. A sample there
  // is any float, whose sum rounds in its last bits: a mean on the edge of two 8-bit steps may
  // land on either.
  for (const double progress : {0.3, 0.6}) {
    for (const PrPixelFormat f : kEffectApiFormats) {
      Apply({"Motion Blur 0", {{PlateauWipeMotionBlur, 0}}});
      const Frame blurred = Render(f, progress);
      Param(PlateauWipeEnableMotionBlur).u.bd.value = 0;
      EXPECT_LE(MaxDifference(blurred, Render(f, progress)),
                f == PrPixelFormat_BGRA_4444_8u ? 1.0f / 255 : 1e-6f)
          << "at " << progress << FormatName(f);
    }
  }
}

TEST_F(PlateauWipeRenderTest, MidTransitionShowsBothClipsLiftedAndBlurred) {
  const Settings flatHardWipe = {"flat hard wipe",
                                 {{PlateauWipeLiftClipA, 0},
                                  {PlateauWipeLiftClipB, 0},
                                  {PlateauWipeWipeFeather, 0},
                                  {PlateauWipeEnableMotionBlur, 0}}};
  for (const PrPixelFormat f : kEffectApiFormats) {
    // Flat planes and a hard line through the middle: every pixel but those on the line is
    // exactly one of the clips, about half of them each.
    Apply(flatHardWipe);
    const Frame cut = Render(f, 0.5);
    const Frame a = A(f), b = B(f);
    size_t isA = 0, isB = 0;
    for (size_t i = 0; i < cut.size(); i += 4) {
      auto same = [&](const Frame& clip) {
        for (size_t c = 0; c < 4; ++c)
          if (std::fabs(cut[i + c] - clip[i + c]) > EndTolerance(f)) return false;
        return true;
      };
      isA += same(a);
      isB += same(b);
    }
    const size_t pixels = cut.size() / 4;
    EXPECT_GT(isA, pixels * 2 / 5) << FormatName(f);
    EXPECT_GT(isB, pixels * 2 / 5) << FormatName(f);
    EXPECT_GT(isA + isB, pixels * 9 / 10) << FormatName(f);

    // The lift changes the picture; the blur spreads it over time.
    Apply({"flat planes", {{PlateauWipeLiftClipA, 0}, {PlateauWipeLiftClipB, 0}}});
    const Frame flat = Render(f, 0.7);
    Apply({"defaults", {}});
    const Frame lifted = Render(f, 0.7);
    EXPECT_GT(MaxDifference(flat, lifted), 0.05f) << "lifted planes" << FormatName(f);
    Param(PlateauWipeEnableMotionBlur).u.bd.value = 0;
    EXPECT_GT(MaxDifference(Render(f, 0.7), lifted), 0.005f)
        << "blurred over time" << FormatName(f);
  }
}

// Where a pixel of a frame without motion blur lies along the wipe's travel, 0 where the line
// enters the frame and 1 where it leaves: the line runs at the user's angle and travels along
// (cos, sin) of that angle plus 90 degrees plus the eased animation angle, on the screen with y
// down the rows, through the frame's height units (the frame is 2r wide and 2 high) from corner
// to corner. Clip B lies behind the line, where this is below the sample's time c, clip A ahead.
double WipeCoordinate(int32_t x, int32_t y, double angle, double animationAngle, double c) {
  const double pi = 3.141592653589793, r = double(kFrameWidth) / kFrameHeight;
  const double eased = c * c * (3 - 2 * c);
  const double travel = (angle + 90 + eased * animationAngle) * pi / 180;
  const double dx = std::cos(travel), dy = std::sin(travel);
  const double qx = ((x + 0.5) / kFrameWidth - 0.5) * 2 * r;
  const double qy = ((y + 0.5) / kFrameHeight - 0.5) * 2;
  return 0.5 + (qx * dx + qy * dy) / (2 * (r * std::fabs(dx) + std::fabs(dy)));
}

TEST_F(PlateauWipeRenderTest, ClipBLiesBehindTheLineAtTheAngleOnFlatPlanes) {
  // Two plain clips and a hard line: every pixel away from the line is all one clip.
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {}));
  struct Case {
    double angle, animationAngle, progress;
  };
  const Case cases[] = {{30, 0, 0.5},  {-45, 0, 0.3}, {120, 0, 0.7},
                        {200, 0, 0.4}, {0, 90, 0.5},  {30, -120, 0.35}};
  for (const Case& c : cases) {
    Apply({"flat hard wipe",
           {{PlateauWipeLiftClipA, 0},
            {PlateauWipeLiftClipB, 0},
            {PlateauWipeWipeFeather, 0},
            {PlateauWipeEnableMotionBlur, 0},
            {PlateauWipeAngle, c.angle},
            {PlateauWipeAnimationAngle, c.animationAngle}}});
    const ShareCheck check = CheckShareOfB(
        Render(PrPixelFormat_BGRA_4444_32f, c.progress), W, [&](int32_t x, int32_t y) {
          const double w = WipeCoordinate(x, y, c.angle, c.animationAngle, c.progress);
          return std::fabs(w - c.progress) > 0.03 ? double(w < c.progress) : kUnchecked;
        });
    EXPECT_LE(check.worst, 0.02) << "angle " << c.angle << " turning by " << c.animationAngle
                                 << " at " << c.progress;
  }
}

TEST_F(PlateauWipeRenderTest, EachClipIsLiftedByItsOwnLift) {
  // In the middle both clips are half lifted (time c^2 and (1 - c)^2, both 1/4): a clip whose
  // lift is 0 lies flat and shows its own texels, a lifted one shows its picture magnified.
  FillClips(
      [](int32_t x, int32_t y) {
        return std::vector<float>{x / float(W), 0, y / float(H), 1};
      },
      [](int32_t x, int32_t y) {
        return std::vector<float>{y / float(H), 0.5f, x / float(W), 1};
      });
  const double progress = 0.5;
  for (const bool liftA : {true, false}) {
    Apply({"hard wipe",
           {{PlateauWipeLiftClipA, liftA ? 100.0 : 0.0},
            {PlateauWipeLiftClipB, liftA ? 0.0 : 100.0},
            {PlateauWipeWipeFeather, 0},
            {PlateauWipeEnableMotionBlur, 0}}});
    const PrPixelFormat f = PrPixelFormat_BGRA_4444_32f;
    const Frame frame = Render(f, progress), a = A(f), b = B(f);
    float offA = 0, offB = 0;  // how far each clip's side strays from the clip's own texels
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        const double w = WipeCoordinate(x, y, 30, 30, progress);
        if (std::fabs(w - progress) < 0.05) continue;
        const size_t i = (size_t(y) * W + x) * 4;
        for (size_t ch = 0; ch < 4; ++ch) {
          float& off = w < progress ? offB : offA;
          off = std::max(off, std::fabs(frame[i + ch] - (w < progress ? b : a)[i + ch]));
        }
      }
    }
    SCOPED_TRACE(liftA ? "clip A lifted" : "clip B lifted");
    EXPECT_GT(liftA ? offA : offB, 0.02f) << "the lifted clip is magnified";
    EXPECT_LE(liftA ? offB : offA, 1e-4f) << "the flat clip shows its own texels";
  }
}

TEST_F(PlateauWipeRenderTest, AMissingClipBShowsTransparencyBehindTheLine) {
  for (const PrPixelFormat f : kEffectApiFormats)
    EXPECT_LT(LowestAlpha(Render(f, 0.5, true, false)), 0.5f) << FormatName(f);
}

}  // namespace
