// Zizo's numbers: the motion-blur sample times, the eased per-sample uniforms with the guarded
// zoom, and the parameter block read from the host's parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/warp/warp_mesh.h"
#include "effects/warp/warp_params.h"
#include "effects/warp/warp_render.h"
#include "framework/timing/easing.h"
#include "tests/support/params_read.h"

namespace {

const WarpCurveValues kBezier = {CurveBezier, 3, 0.2f, 0.8f, 0, 6, 0, 0.12f, 0.32f, 1.0f};

TEST(WarpSampleTest, SamplesSpreadOverTheBlurSpanAfterTheirStart) {
  // progress 0.5 and blur 0.6: sigma 0.021 and t0 = 1.042 x 0.5 - 0.021 = 0.5.
  const float sigma = float(0.6f * 0.035);
  const float t0 = float((1.0 + 2.0 * sigma) * 0.5 - sigma);
  EXPECT_FLOAT_EQ(sigma, 0.021f);
  EXPECT_FLOAT_EQ(t0, 0.5f);
  const float times[] = {0.5035f, 0.5105f, 0.5175f};
  const float dissolve[] = {0, 1, 1};  // a cut at 0.51
  for (int i = 0; i < 3; ++i) {
    const WarpSample s = WarpSampleAt(t0, sigma, i, 3, kBezier, -0.9f, -0.4f, 0.0f, 0.51f);
    EXPECT_NEAR(s.t, times[i], 1e-6) << i;
    EXPECT_EQ(s.dissolve, dissolve[i]) << i;
    EXPECT_EQ(s.timev, EaseBezier(s.t, 0.32f, 1.0f)) << "the time eased by the selected curve";
    EXPECT_NEAR(s.sintimev, std::sin(3.141592653589793 * s.timev), 1e-7);
  }
}

TEST(WarpSampleTest, SampleTimesClampAtBothEnds) {
  for (const float progress : {0.0f, 1.0f}) {
    const float sigma = 0.035f;
    const float t0 = float((1.0 + 2.0 * sigma) * progress - sigma);
    for (int i = 0; i < 144; i += 11) {
      const WarpSample s = WarpSampleAt(t0, sigma, i, 144, kBezier, -0.9f, -0.4f, 0.4f, 0.1f);
      EXPECT_EQ(s.t, progress);
      EXPECT_EQ(s.timev, progress);
      EXPECT_EQ(s.dissolve, progress);
    }
  }
}

TEST(WarpSampleTest, EachCurveTypeEasesFromZeroToOne) {
  const WarpCurveValues curves[] = {
      {CurveBounce, 3, 0.2f, 0.8f, 0, 6, 0.37f, 0.12f, 0.32f, 1.0f},
      {CurveOvershoot, 3, 0.2f, 0.8f, 0, 6, 0, 0.12f, 0.32f, 1.0f},
      {CurveOvershoot, 7, 0.9f, 0.1f, 1, 6, 0, 0.12f, 0.32f, 1.0f},
      kBezier,
  };
  for (const WarpCurveValues& c : curves) {
    EXPECT_NEAR(WarpEase(0.0f, c), 0.0f, 1e-6) << c.curveType;
    EXPECT_NEAR(WarpEase(1.0f, c), 1.0f, 1e-6) << c.curveType;
  }
  // Bounce is drawn upside down: the ball's height falls from 1, the eased time rises from 0.
  EXPECT_EQ(WarpEase(0.3f, curves[0]), 1.0f - EaseBounce(0.3f, 6, 0.37f, 0.12f));
}

TEST(WarpSampleTest, DissolveWindowFollowsTheSampleTime) {
  // Dissolve Time 40 % around Dissolve Center 10 %: from t = 0.06 to t = 0.46.
  auto dissolveAt = [](float t) {
    return WarpSampleAt(t, 0.0f, 0, 1, kBezier, -0.9f, -0.4f, 0.4f, 0.1f).dissolve;
  };
  EXPECT_EQ(dissolveAt(0.05f), 0.0f);
  EXPECT_EQ(dissolveAt(0.06f), 0.0f);
  EXPECT_NEAR(dissolveAt(0.26f), 0.5f, 1e-6);
  EXPECT_EQ(dissolveAt(0.46f), 1.0f);
  float last = 0;
  for (float t = 0.06f; t <= 0.46f; t += 0.01f) {
    EXPECT_GE(dissolveAt(t), last);
    last = dissolveAt(t);
  }
}

TEST(WarpZoomTest, ClipZoomsFollowTheEasedTimeAndTheTimedZoomItsSine) {
  struct Case {
    float scale, e, a, b;
  };
  // At an eased time e within the transition and at its end, the zooms worked out by hand with
  // k = 10 x Scale: clip A's (k + 1) e + 1 - e and clip B's (1 - e) / (k + 1) + e where the
  // scale grows, e / (1 - k) + 1 - e and (1 - e)(1 - k) + e where it shrinks.
  const Case cases[] = {
      {-0.9f, 0.86858f, 0.21828f, 2.1828f},
      {0.5f, 0.86858f, 5.3429f, 0.89049f},
      {0.5f, 0.0f, 1.0f, 1.0f / 6.0f},
      {-0.9f, 1.0f, 0.1f, 1.0f},  // clip A ends 10 times magnified, clip B at rest
  };
  for (const Case& c : cases) {
    float zoom[2];
    WarpZoom(c.scale, c.e, zoom);
    EXPECT_NEAR(zoom[0], c.a, 2e-4 * c.a) << c.scale << " " << c.e;
    EXPECT_NEAR(zoom[1], c.b, 2e-4 * c.b) << c.scale << " " << c.e;
  }
  EXPECT_NEAR(WarpTempZoom(0.3f, 0.40123), 2.2037f, 1e-4);
  EXPECT_NEAR(WarpTempZoom(-0.4f, 0.40123), 0.38389f, 1e-5);
  EXPECT_EQ(WarpTempZoom(-0.4f, 0.0), 1.0f);
}

// Scale +100 (scale -0.1) divides by k + 1 = 0 when the eased time is at or below 0; Scale -100
// (scale 0.1) divides by 1 - k = 0 when it is below 0.
TEST(WarpZoomTest, StaysFiniteAndContinuousAroundScaleHundred) {
  for (const float scale : {-0.1f, 0.1f}) {
    for (const float e : {0.0f, -0.05f, -1e-7f}) {
      float at[2];
      WarpZoom(scale, e, at);
      ASSERT_TRUE(std::isfinite(at[0]) && std::isfinite(at[1])) << scale << " " << e;
      // Nearby scales move the value by at most the guard line's slope times the step:
      // |1 - e| / 0.001^2 per unit of divisor, ten divisor units per unit of scale.
      for (const float step : {1e-8f, 1e-7f, 1e-6f}) {
        for (const float sign : {-1.0f, 1.0f}) {
          float near[2];
          WarpZoom(scale + sign * step, e, near);
          const double bound = 1.1 * 10.0 * step * (1.0 - e) / 1e-6 + 1e-5;
          EXPECT_LE(std::fabs(near[0] - at[0]), bound) << scale << " " << e << " " << step;
          EXPECT_LE(std::fabs(near[1] - at[1]), bound) << scale << " " << e << " " << step;
        }
      }
    }
  }
  // Outside the guard the plain quotient holds: Scale 100.2 at e = 0 gives (1, 1 / (k + 1)).
  float zoom[2];
  WarpZoom(-0.1002f, 0.0f, zoom);
  EXPECT_FLOAT_EQ(zoom[1], float(1.0 / (10.0 * double(-0.1002f) + 1.0)));
}

// The parameter block of an effect-API job, read from the parameters that the plug-in itself
// declared (its defaults), with single values changed per case.
class WarpParamsTest : public testing_support::ParamsReadTest<WarpParams, WarpReadParams> {
 protected:
  // The host hands points to the render in layer pixels: Move at 15 % of 1920 x 1080, the
  // pivot at the centre.
  WarpParamsTest() : ParamsReadTest("AE_Kelda_Warp", 1920, 1080) {}

  void SetPoint(int32_t index, double x, double y) {
    Param(index).u.td.x_value = PF_Fixed(x * 65536.0);
    Param(index).u.td.y_value = PF_Fixed(y * 65536.0);
  }
};

TEST_F(WarpParamsTest, DefaultsGiveTheDefaultBlock) {
  const WarpParams p = ReadAe();
  EXPECT_EQ(p.curve.curveType, CurveBezier);
  EXPECT_FLOAT_EQ(p.curve.easeIn, 0.32f);
  EXPECT_FLOAT_EQ(p.curve.easeOut, 1.0f);
  EXPECT_EQ(p.curve.bounces, 6.0f);
  EXPECT_FLOAT_EQ(p.curve.elasticity, 0.12f);
  EXPECT_EQ(p.curve.frequency, 3.0f);
  EXPECT_FLOAT_EQ(p.curve.amplitude, 0.2f);
  EXPECT_FLOAT_EQ(p.curve.decay, 0.8f);
  EXPECT_EQ(p.curve.preventUndershoot, 0.0f);
  EXPECT_FLOAT_EQ(p.moveX, -0.15f);
  EXPECT_FLOAT_EQ(p.moveY, -0.15f);
  EXPECT_FLOAT_EQ(p.scale, -0.9f);
  EXPECT_FLOAT_EQ(p.pivotX, 0.5f);
  EXPECT_FLOAT_EQ(p.pivotY, 0.5f);
  EXPECT_EQ(p.rotation, -90.0f);
  EXPECT_FLOAT_EQ(p.timedScale, -0.4f);
  EXPECT_EQ(p.timedRotation, 25.0f);
  EXPECT_NEAR(p.tiltX, 0.174533f, 1e-6);
  EXPECT_NEAR(p.tiltY, -0.174533f, 1e-6);
  EXPECT_EQ(p.motionBlur, 1);
  EXPECT_FLOAT_EQ(p.blurAmount, 0.6f);
  EXPECT_EQ(p.sampleCount, 137);
  EXPECT_FLOAT_EQ(p.dissolveTime, 0.4f);
  EXPECT_FLOAT_EQ(p.dissolveCenter, 0.1f);
  EXPECT_EQ(p.edgeBehavior, WarpEdgeMirrorRepeat);
  EXPECT_EQ(p.wrapMode, GLenum(GL_MIRRORED_REPEAT));
}

TEST_F(WarpParamsTest, MotionBlurSetsSampleCountAndSpread) {
  struct Case {
    int32_t on;
    double amount;
    int32_t samples;
    float blur;
  };
  const Case cases[] = {{1, 0, 48, 0}, {1, 100, 144, 1}, {1, 60, 137, 0.6f}, {0, 60, 1, 0},
                        {0, 100, 1, 0}};
  for (const Case& c : cases) {
    params[WarpEnableMotionBlur].u.bd.value = c.on;
    params[WarpMotionBlur].u.fs_d.value = c.amount;
    const WarpParams p = ReadAe();
    EXPECT_EQ(p.sampleCount, c.samples) << c.on << " " << c.amount;
    EXPECT_FLOAT_EQ(p.blurAmount, c.blur) << c.on << " " << c.amount;
  }
}

TEST_F(WarpParamsTest, SliderConversions) {
  // A stored value below the range reads as its lowest, 1.
  const std::pair<double, float> bounces[] = {{6.5, 7}, {6.49, 6}, {1.5, 2}, {-1.5, 1}};
  for (const auto& [value, rounded] : bounces) {
    params[WarpBounces].u.fs_d.value = value;
    EXPECT_EQ(ReadAe().curve.bounces, rounded) << value;
  }
  params[WarpScale].u.fs_d.value = -1000;
  params[WarpTimedScale].u.fs_d.value = 300;
  params[WarpFlipX].u.fs_d.value = 20;
  const WarpParams p = ReadAe();
  EXPECT_EQ(p.scale, 1.0f);
  EXPECT_FLOAT_EQ(p.timedScale, -0.3f);
  EXPECT_NEAR(p.tiltX, -0.349066f, 1e-6);
}

TEST_F(WarpParamsTest, AnglesAndPointsInLayerPixels) {
  params[WarpRotation].u.ad.value = -32768;  // -0.5 degrees in 16.16
  params[WarpTimedRotation].u.ad.value = (370 << 16) + 16384;
  SetPoint(WarpTimedMove, -192, 108);
  SetPoint(WarpPivotPoint, 576, 756);
  const WarpParams p = ReadAe(0.9f);
  EXPECT_EQ(p.rotation, -0.5f);
  EXPECT_EQ(p.timedRotation, 370.25f);
  EXPECT_FLOAT_EQ(p.moveX, -0.135f) << "x scaled by the pixel aspect";
  EXPECT_FLOAT_EQ(p.timedMoveX, -0.09f);
  EXPECT_FLOAT_EQ(p.timedMoveY, 0.1f);
  EXPECT_FLOAT_EQ(p.pivotX, 0.3f) << "the pivot is not";
  EXPECT_FLOAT_EQ(p.pivotY, 0.7f);
}

TEST_F(WarpParamsTest, EdgeBehaviorPicksTheWrapMode) {
  const GLenum modes[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_REPEAT,
                          GL_CLAMP_TO_BORDER};
  for (int32_t item = 1; item <= 5; ++item) {
    params[WarpEdgeBehavior].u.pd.value = item;
    const WarpParams p = ReadAe();
    EXPECT_EQ(p.edgeBehavior, item - 1);
    EXPECT_EQ(p.wrapMode, modes[item - 1]) << item;
  }
  for (int32_t type = 1; type <= 3; ++type) {
    params[WarpType].u.pd.value = type;
    EXPECT_EQ(ReadAe().curve.curveType, type - 1);
  }
}

}  // namespace
