// Kaleido's numbers: the parameter block read from the host's parameters with its derived sample
// count and flips, the wipe's and the kaleidoscope's progress (with a clip missing), the eased
// windows and what each motion-blur sample draws with, the motion offsets and the wipe direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/kaleido/kaleido_mesh.h"
#include "effects/kaleido/kaleido_params.h"
#include "effects/kaleido/kaleido_passes.h"
#include "effects/kaleido/kaleido_render.h"
#include "tests/support/params_read.h"

namespace {

constexpr double Pi = 3.141592653589793;

// A set-up instance on a 1920 x 1080 layer and the render job that reads its parameters.
class KaleidoBlockTest : public testing_support::ParamsReadTest<KaleidoParams, KaleidoReadParams> {
 protected:
  // The layer size matters below: the inner zoom centre is read in layer pixels and divided by it,
  // so -192 / 1920 gives -0.1 and 810 / 1080 gives 0.75.
  KaleidoBlockTest() : ParamsReadTest("AE_Kelda_Kaleido", 1920, 1080) {}
};

// Each value is the stored default as read: sliders are scaled (Zoom 1200 / 4000 = 0.3,
// percentages and feather over 100), Rotation -1 becomes one outer half-turn and the stored angle
// of -45 becomes 45, so both of those are negated. Inner Rotation keeps its sign.
TEST_F(KaleidoBlockTest, DefaultsGiveTheDefaultBlock) {
  const KaleidoParams p = ReadAe();
  EXPECT_EQ(p.segments, 16);
  EXPECT_FLOAT_EQ(p.zoomAmount, 0.3f);
  EXPECT_FLOAT_EQ(p.innerZoomAmount, 0.1f);
  EXPECT_FLOAT_EQ(p.centerX, 0.5f);
  EXPECT_FLOAT_EQ(p.centerY, 0.5f);
  EXPECT_FLOAT_EQ(p.zoomTime, 1.0f);
  EXPECT_EQ(p.outerHalfTurns, 1);
  EXPECT_EQ(p.innerHalfTurns, 1);
  EXPECT_FLOAT_EQ(p.rotationAngle, 45.0f);
  EXPECT_FLOAT_EQ(p.rotationTime, 0.8f);
  // An angle of 0 survives the conversion exactly, so this check needs no float tolerance.
  EXPECT_EQ(p.wipeAngle, 0.0f);
  EXPECT_FLOAT_EQ(p.feather, 0.2f);
  EXPECT_FLOAT_EQ(p.wipeLength, 0.5f);
  EXPECT_EQ(p.motionMode, KaleidoMotionBottomLeft);
  EXPECT_FLOAT_EQ(p.motionTime, 0.5f);
  EXPECT_EQ(p.motionBlur, 1);
  EXPECT_FLOAT_EQ(p.blurAmount, 0.1f);
  EXPECT_EQ(p.sampleCount, 66);
  EXPECT_EQ(p.flipA[0], 0.0f);
  EXPECT_EQ(p.flipA[1], 1.0f);
  EXPECT_EQ(p.flipB[0], 1.0f);
  EXPECT_EQ(p.flipB[1], 0.0f);
}

// Rotation is negated before rounding but Inner Rotation is not: 0.5 becomes -0.5 and then -1,
// while -1.5 stays negative and goes to -2. Values under a half, such as 0.49, round to 0.
TEST_F(KaleidoBlockTest, HalfTurnsRoundHalfAwayFromZero) {
  struct Case {
    double rotation, innerRotation;
    int32_t outer, inner;
  };
  for (const Case c : {Case{0.5, -1.5, -1, -2}, Case{-0.5, 1.5, 1, 2}, Case{0.49, -0.49, 0, 0},
                       Case{2, -2, -2, -2}}) {
    Param(KaleidoRotation).u.fs_d.value = c.rotation;
    Param(KaleidoInnerRotation).u.fs_d.value = c.innerRotation;
    const KaleidoParams p = ReadAe();
    EXPECT_EQ(p.outerHalfTurns, c.outer) << c.rotation;
    EXPECT_EQ(p.innerHalfTurns, c.inner) << c.innerRotation;
  }
}

// With blur enabled, blurAmount is the slider over 100, and the sample count runs from 32 at 0 to
// 160 at 100. With blur disabled there is always one sample and blurAmount is 0, whatever the
// slider says.
TEST_F(KaleidoBlockTest, MotionBlurSetsTheSampleCount) {
  struct Case {
    int32_t on;
    double amount;
    int32_t samples;
    float m;
  };
  for (const Case c : {Case{1, 0, 32, 0}, Case{1, 100, 160, 1}, Case{0, 80, 1, 0},
                       Case{1, 50, 144, 0.5f}}) {
    Param(KaleidoEnableMotionBlur).u.bd.value = c.on;
    Param(KaleidoMotionBlur).u.fs_d.value = c.amount;
    const KaleidoParams p = ReadAe();
    EXPECT_EQ(p.sampleCount, c.samples) << c.amount;
    EXPECT_EQ(p.blurAmount, c.m) << c.amount;
  }
}

// Popup items 1 to 6 give 8 to 28 segments in steps of 4. The angles arrive in 16.16 fixed point,
// so 32768 is half a degree. The wipe angle becomes radians with its sign flipped (90 becomes
// -pi/2), and the rotation angle stays in degrees with its sign flipped.
TEST_F(KaleidoBlockTest, SegmentsAndCentreAndAngles) {
  const int32_t counts[] = {8, 12, 16, 20, 24, 28};
  for (int32_t item = 1; item <= 6; ++item) {
    Param(KaleidoSegments).u.pd.value = item;
    EXPECT_EQ(ReadAe().segments, counts[item - 1]);
  }
  Param(KaleidoInnerZoomCenter).u.td.x_value = -192 * 65536;  // may leave the layer
  Param(KaleidoInnerZoomCenter).u.td.y_value = 810 * 65536;
  Param(KaleidoWipeAngle).u.ad.value = 90 * 65536;
  Param(KaleidoRotationAngle).u.ad.value = 30 * 65536 + 32768;
  const KaleidoParams p = ReadAe();
  EXPECT_FLOAT_EQ(p.centerX, -0.1f);
  EXPECT_FLOAT_EQ(p.centerY, 0.75f);
  EXPECT_FLOAT_EQ(p.wipeAngle, float(-Pi / 2));
  EXPECT_FLOAT_EQ(p.rotationAngle, -30.5f);
}

// The block is otherwise zeroed, so S is the outer half-turn count alone. It is stored negative so
// that only its magnitude can decide the flips.
TEST(KaleidoFlips, EachModeMirrorsTheClipsItsDriftStartsAndEndsOn) {
  struct Case {
    int32_t mode;
    int32_t halfTurns;  // S
    float a[2], b[2];
  };
  const Case cases[] = {
      {KaleidoMotionNone, 0, {0, 0}, {0, 0}},
      {KaleidoMotionNone, 1, {0, 0}, {1, 1}},  // an odd S turns B in both directions
      {KaleidoMotionTopRight, 0, {1, 0}, {0, 1}},
      {KaleidoMotionTopRight, 3, {1, 0}, {1, 0}},
      {KaleidoMotionTopLeft, 2, {1, 1}, {0, 0}},
      {KaleidoMotionBottomRight, 0, {0, 0}, {1, 1}},
      {KaleidoMotionBottomRight, 1, {0, 0}, {0, 0}},
      {KaleidoMotionBottomLeft, 1, {0, 1}, {0, 1}},
  };
  for (const Case& c : cases) {
    KaleidoParams p{};
    p.motionMode = c.mode;
    p.outerHalfTurns = -c.halfTurns;  // magnitudes count
    KaleidoDeriveValues(p);
    EXPECT_EQ(p.flipA[0], c.a[0]) << c.mode << " S " << c.halfTurns;
    EXPECT_EQ(p.flipA[1], c.a[1]) << c.mode << " S " << c.halfTurns;
    EXPECT_EQ(p.flipB[0], c.b[0]) << c.mode << " S " << c.halfTurns;
    EXPECT_EQ(p.flipB[1], c.b[1]) << c.mode << " S " << c.halfTurns;
  }
}

// With no clip missing, progress passes straight through, and wipe is remapped inside a window of
// the given length. With clip A missing, progress becomes (p + 1) / 2, so 0.3 gives 0.65; with
// clip B missing it becomes p / 2, so 0.6 gives 0.3. The wipe is then taken at that progress.
TEST(KaleidoTimes, WipeWindowAndMissingClips) {
  struct Case {
    float p, wipeLength;
    uint32_t flags;
    float wipe, progress;
    double tolerance;
  };
  const Case cases[] = {
      {0.4f, 0.5f, 0, 0.30002f, 0.4f, 1e-5},
      {0.49994f, 0.0f, 0, 0.0f, 0.49994f, 0},  // 0 %: a cut at the middle
      {0.50006f, 0.0f, 0, 1.0f, 0.50006f, 0},
      {0.37f, 1.0f, 0, 0.37f, 0.37f, 1e-7},  // 100 %: w = p
      {0.3f, 0.5f, MissingA, 0.59994f, 0.65f, 1e-5},
      {0.6f, 0.5f, MissingB, 0.20008f, 0.3f, 1e-5},
      {0.3f, 0.5f, MissingA | MissingB, 0.59994f, 0.65f, 1e-5},  // clip A's rule decides
      {0.0f, 0.5f, MissingA, 0.0f, 0.5f, 0},
      {1.0f, 0.5f, MissingB, 1.0f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    const KaleidoTimes t = KaleidoTimesAt(c.p, c.wipeLength, c.flags);
    EXPECT_NEAR(t.wipe, c.wipe, c.tolerance) << c.p << " flags " << c.flags;
    EXPECT_FLOAT_EQ(t.progress, c.progress) << c.p << " flags " << c.flags;
  }
  // Whatever the window length, the first and last frames give a wipe of exactly 0 and exactly 1.
  for (const float wipeLength : {0.0f, 0.5f, 1.0f}) {
    EXPECT_EQ(KaleidoTimesAt(0.0f, wipeLength, 0).wipe, 0.0f);
    EXPECT_EQ(KaleidoTimesAt(1.0f, wipeLength, 0).wipe, 1.0f);
  }
}

// A window of 0 is a step at the middle, and a window of 1 is the cosine ease across the whole
// transition.
TEST(KaleidoEase, WindowsOfNoneAndOfTheWholeTransition) {
  EXPECT_EQ(KaleidoEase(0.49994, 0.0), 0.0);
  EXPECT_EQ(KaleidoEase(0.50006, 0.0), 1.0);
  for (const double t : {0.0, 0.1, 0.37, 0.5, 0.8, 1.0})
    EXPECT_NEAR(KaleidoEase(t, 1.0), (1 - std::cos(Pi * t)) / 2, 1e-12) << t;
}

// At rest the zoom, scale and drift factors are 1 or 0 and nothing is turned. At the end the one
// half-turn has come round to 180 degrees, which rotate gives in radians as pi.
TEST(KaleidoSamples, TheDefaultsZoomAndTurnThroughTheTransitionAndEndAtRest) {
  // Zoom 1200, Inner Zoom 400, zoom time 100 %, one outer and one inner half-turn, angle 45,
  // rotation time 80 %, motion time 50 %; the values within worked out by hand.
  auto at = [](float t) { return KaleidoSampleAt(t, 0.3f, 0.1f, 1.0f, 1, 1, 45.0f, 0.8f, 0.5f); };
  const KaleidoSample middle = at(0.5f);
  EXPECT_NEAR(middle.zoom, 1 / 31.0, 1e-7);
  EXPECT_NEAR(middle.scale, 1 / 11.0, 1e-7);
  const KaleidoSample early = at(0.4f);
  EXPECT_NEAR(early.rotate, 0.96969, 1e-4);
  EXPECT_NEAR(early.turn, 92.671, 1e-3);
  const KaleidoSample start = at(0.0f);
  EXPECT_EQ(start.rotate, 0.0f);
  EXPECT_EQ(start.turn, 0.0f);
  EXPECT_EQ(start.zoom, 1.0f);
  EXPECT_EQ(start.scale, 1.0f);
  EXPECT_EQ(start.drift, 0.0f);
  const KaleidoSample end = at(1.0f);
  EXPECT_EQ(end.zoom, 1.0f);
  EXPECT_EQ(end.scale, 1.0f);
  EXPECT_EQ(end.drift, 1.0f);
  EXPECT_NEAR(end.turn, 180.0f, 1e-4);
  EXPECT_FLOAT_EQ(end.rotate, float(Pi));
}

TEST(KaleidoSamples, TimesSpreadOverTheShutterAndClampAtTheEnds) {
  // m = 0.5: shutter 0.03; at p = 0.5 the window is [0.5, 0.53].
  const float shutter = 0.5f * 0.06f;
  const float t0 = (2.0f * shutter + 1.0f) * 0.5f - shutter;
  EXPECT_NEAR(KaleidoSampleTime(t0, shutter, 0, 3), 0.505f, 1e-6);
  EXPECT_NEAR(KaleidoSampleTime(t0, shutter, 2, 3), 0.525f, 1e-6);
  // At p = 0 the window starts at -0.06, and at p = 1 it starts at 1.06. Every sample time is
  // clamped back to the end it lies past.
  for (const float p : {0.0f, 1.0f}) {
    const float start = (2.0f * 0.06f + 1.0f) * p - 0.06f;
    for (const int32_t i : {0, 80, 159}) EXPECT_EQ(KaleidoSampleTime(start, 0.06f, i, 160), p);
  }
  EXPECT_EQ(KaleidoSampleTime(0.3f, 0.0f, 0, 1), 0.3f) << "without motion blur: p itself";
}

// The cell width K for 12 segments at 16:9 gives W, and H is W over the aspect ratio. At
// mid-motion every drifting mode sums to (W / 2, -H / 2), and no motion sums to 0.
TEST(KaleidoMotion, AllModesPassTheMiddleOfTheirRectangle) {
  const KaleidoCell cell = KaleidoCellOf(KaleidoRatio(1920, 1080, 1.0f), 12);
  const double W = cell.K, H = cell.K / (16.0 / 9.0);
  EXPECT_NEAR(W, 1.19067, 1e-5);
  EXPECT_NEAR(H, 0.66975, 1e-5);
  for (int32_t mode = KaleidoMotionTopRight; mode <= KaleidoMotionBottomLeft; ++mode) {
    const KaleidoOffset o = KaleidoMotionOffset(mode, 0.5f, W, H);
    EXPECT_NEAR(o.startX + o.driftX, 0.59533, 1e-5) << mode;
    EXPECT_NEAR(o.startY + o.driftY, -0.33488, 1e-5) << mode;
  }
  const KaleidoOffset none = KaleidoMotionOffset(KaleidoMotionNone, 0.5f, W, H);
  EXPECT_EQ(none.startX + none.driftX + none.startY + none.driftY, 0.0f);
}

// The direction point is (cos, sin) of the angle scaled to the half-diagonal sqrt(r^2 + 1), then
// clamped into [-r, r] x [-1, 1]. At angle 0 the clamp lands it on (r, 0). The flag arguments
// mirror it: with 1, 1 the x is negated, and at -pi/2 the flags 0, 1 turn y from -1 to 1.
TEST(KaleidoWipe, DirectionPointOnTheFramesBorder) {
  const float r = KaleidoRatio(1920, 1080, 1.0f);
  float pt2[2];
  KaleidoWipePoint(r, 0.0f, 0, 0, pt2);
  EXPECT_FLOAT_EQ(pt2[0], 16.0f / 9.0f);
  EXPECT_EQ(pt2[1], 0.0f);
  KaleidoWipePoint(r, 0.0f, 1, 1, pt2);
  EXPECT_FLOAT_EQ(pt2[0], -16.0f / 9.0f) << "mirrored with clip A";
  KaleidoWipePoint(r, float(-Pi / 2), 0, 0, pt2);
  EXPECT_NEAR(pt2[0], 0.0f, 1e-6);
  EXPECT_EQ(pt2[1], -1.0f);
  KaleidoWipePoint(r, float(-Pi / 2), 0, 1, pt2);
  EXPECT_EQ(pt2[1], 1.0f);
  // 45 degrees: the half-diagonal's point lies beyond the top, and is clamped onto it.
  KaleidoWipePoint(r, float(Pi / 4), 0, 0, pt2);
  EXPECT_NEAR(pt2[0], std::sqrt(r * r + 1.0) * std::cos(Pi / 4), 1e-5);
  EXPECT_EQ(pt2[1], 1.0f);
}

// The worker is given a pixel format it does not handle. It returns 0 and must not write a single
// byte, so every 0x5A in the fill survives.
TEST(KaleidoWorker, AnUnsupportedPixelFormatLeavesTheOutputUntouched) {
  std::vector<uint8_t> out(16 * 16 * 4, 0x5A);
  MyThreadInData job{};
  job.width = 16, job.height = 16, job.rowBytesOut = 64;
  job.dataOut = out.data();
  job.pixelFormat = 0x41424344;
  EXPECT_EQ(KaleidoRenderWorkerAe(&job, 0), 0);
  for (const uint8_t b : out) ASSERT_EQ(b, 0x5A);
}

}  // namespace
