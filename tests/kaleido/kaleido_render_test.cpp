// Whole Kaleido frames through the plug-in in the bundled host, 8-bit and float: the mark turns
// with the half-turns and the angle while clip B stays upright, clip B comes in behind the wipe,
// and the sample mask's depth buffer lasts from frame to frame. What every transition shares (ends,
// opacity, missing clips, failed builds, the GPU path) is held in
// tests/render/transition_invariants_test.cpp; Kaleido's seams under many settings, and that its
// frames move and blur their motion, in kaleido_opaque_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "compat_control.h"
#include "effects/kaleido/kaleido_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

class KaleidoRenderTest : public PluginRenderTest {
 protected:
  KaleidoRenderTest() : PluginRenderTest("AE_Kelda_Kaleido") {}

  void SetUp() override {
    PluginRenderTest::SetUp();
    // Most cases need one sample per frame; the motion-blur cases turn it back on.
    Param(KaleidoEnableMotionBlur).u.bd.value = 0;
  }
};

TEST_F(KaleidoRenderTest, TheMarkTurnsWithTheHalfTurnsAndTheAngleAndClipBStaysUpright) {
  // Both clips carry the mark 15 pixels right of and 8 above the centre. Without zoom or drift
  // the frame's middle is the picture turned about the centre: the pattern by
  //   sin(pi e) x Rotation Angle' + outer half-turns x 180 e  degrees (glRotatef: from +x
  //   towards +y of the view, whose y runs with the rows in memory),
  // the picture inside it the other way by inner half-turns x 180 e (its texture coordinate is
  // turned by that), with e = (1 - cos(pi t)) / 2 over a Rotation Time of 100 %, Rotation Angle'
  // = -Rotation Angle and the outer half-turns = -Rotation. A Wipe Time of 0 cuts from clip A to
  // clip B at the middle, and clip B comes pre-turned by 180 degrees (mirrored on both axes) for
  // every odd count of half-turns, so that the last frame shows it upright.
  const Spot centre{W / 2.0, H / 2.0}, mark{centre.x + 15, centre.y - 8};
  FillClips(MarkedPicture(kGroundA, {mark}), MarkedPicture(kGroundB, {mark}));
  Set({{KaleidoZoom, 0},
       {KaleidoInnerZoom, 0},
       {KaleidoRotationTime, 100},
       {KaleidoWipeTime, 0},
       {KaleidoMotion, 1}});
  struct Case {
    const char* what;
    double rotation, angle, inner, progress;
  };
  const Case cases[] = {
      {"a half-turn, clip A", -1, 0, 0, 0.25},
      {"a half-turn, clip B", -1, 0, 0, 0.75},
      {"a half-turn, the last frame", -1, 0, 0, 1.0},
      {"two half-turns back", 2, 0, 0, 0.3},
      {"the angle's swing", 0, -90, 0, 0.25},
      {"the picture's own turns", 0, 0, 2, 0.25},
      {"all three, clip B", -1, 30, 1, 0.6},
  };
  const double pi = 3.141592653589793;
  for (const Case& c : cases) {
    Set({{KaleidoRotation, c.rotation},
         {KaleidoRotationAngle, c.angle},
         {KaleidoInnerRotation, c.inner}});
    const double e = (1 - std::cos(pi * c.progress)) / 2;
    const double outer = -c.rotation, inner = c.inner;
    double turn = std::sin(pi * e) * -c.angle + (outer - inner) * 180 * e;
    const bool clipB = c.progress > 0.5;
    if (clipB && int(std::fabs(outer) + std::fabs(inner)) % 2 == 1) turn += 180;
    ExpectMarkAt(Render(PrPixelFormat_BGRA_4444_32f, c.progress), W, Turned(mark, centre, turn),
                 c.what);
  }
}

TEST_F(KaleidoRenderTest, ClipBComesInBehindTheWipe) {
  // Without zoom, turn or drift the middle frame is the wiped picture itself. Halfway through a
  // Wipe Time of 50 % the wipe stands at w = 1/2, its edge through the centre, clip B behind it:
  // on the side away from pt2 = (cos a', sin a') L clamped to [-r, r] x [-1, 1], a' = -Wipe
  // Angle, L = sqrt(r^2 + 1), in height units about the centre with y down the rows.
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {}));
  Set({{KaleidoZoom, 0},
       {KaleidoInnerZoom, 0},
       {KaleidoRotation, 0},
       {KaleidoRotationAngle, 0},
       {KaleidoInnerRotation, 0},
       {KaleidoMotion, 1},
       {KaleidoWipeFeather, 0}});
  const double pi = 3.141592653589793, r = double(W) / H, reach = std::sqrt(r * r + 1);
  for (const double angle : {0.0, 90.0, 30.0, -120.0, 200.0}) {
    Set({KaleidoWipeAngle, angle});
    const double a = -angle * pi / 180;
    const double px = std::min(r, std::max(-r, std::cos(a) * reach));
    const double py = std::min(1.0, std::max(-1.0, std::sin(a) * reach));
    const ShareCheck check =
        CheckShareOfB(Render(PrPixelFormat_BGRA_4444_32f, 0.5), W, [&](int32_t x, int32_t y) {
          const double qx = ((x + 0.5) / W * 2 - 1) * r, qy = (y + 0.5) / H * 2 - 1;
          const double along = (qx * px + qy * py) / std::hypot(px, py);
          return std::fabs(along) > 0.05 ? double(along < 0) : kUnchecked;
        });
    EXPECT_LE(check.worst, 0.02) << "Wipe Angle " << angle;
  }
}

// The depth buffer of the sample mask is the slot's: frames of one size, with and without motion
// blur and in both formats, make it once, and global setdown deletes it.
TEST_F(KaleidoRenderTest, FramesOfOneSizeMakeTheDepthBufferOnceAndSetdownDeletesIt) {
  for (const int32_t blur : {0, 1}) {
    Param(KaleidoEnableMotionBlur).u.bd.value = blur;
    for (const PrPixelFormat f : kEffectApiFormats)
      for (const double progress : {0.3, 0.7}) Render(f, progress);
  }
  EXPECT_EQ(CompatCallCount("glRenderbufferStorageEXT"), 1u);
  EXPECT_EQ(CompatCallCount("glDeleteRenderbuffersEXT"), 0u);
  SetDownSlots();
  EXPECT_EQ(CompatCallCount("glDeleteRenderbuffersEXT"), 1u);
}

}  // namespace
