// Zizo's GPU path held to its effect-API float path away from the defaults: both moves off the
// centre, a pivot off the centre, turns, scales and tilts, each curve with its own controls, a
// Start-End window, and pixel aspects other than 1, which widen the moves.
#include <gtest/gtest.h>

#include "effects/warp/warp_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t W = kFrameWidth, H = kFrameHeight;

const std::vector<AgreementCase> kCases = {
    {"moved, turned and tilted about a pivot off the centre, unblurred",
     {{WarpMove, W * 0.3, H * -0.2},
      {WarpPivotPoint, W * 0.3, H * 0.7},
      {WarpRotation, 40},
      {WarpScale, 300},
      {WarpTimedMove, W * 0.25, H * 0.1},
      {WarpTimedRotation, -60},
      {WarpTimedScale, 200},
      {WarpFlipX, 15},
      {WarpFlipY, -5},
      {WarpEnableMotionBlur, 0}},
     {0.3, 0.6},
     {4, 3}},
    {"overshoot, undershoot prevented, full blur, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {WarpType, 2},  // Overshoot, counted from 1 as stored
      {WarpFrequency, 5},
      {WarpAmplitude, 60},
      {WarpDecay, 30},
      {WarpPreventUndershoot, 1},
      {WarpTimedMove, W * -0.2, H * 0.3},
      {WarpMotionBlur, 100},
      {WarpDissolveTime, 80},
      {WarpDissolveCenter, 60}},
     {0.4},
     {10, 11}},
    {"bounce from a velocity",
     {{WarpType, 1},  // Bounce, counted from 1 as stored
      {WarpBounces, 3},
      {WarpInitialVelocity, 60},
      {WarpElasticity, 40},
      {WarpEaseIn, 70},
      {WarpEaseOut, 20}},
     {0.25, 0.7},
     {1, 1}},
};

class WarpAgreementTest : public GpuAgreementTest {
 protected:
  WarpAgreementTest() : GpuAgreementTest("AE_Kelda_Warp") {}
};

TEST_P(WarpAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: the same texels on both paths; a 16-bit device frame rounds the clips and
  // the result to half floats.
  ExpectCasesAgreeWithTheFloatPath(kCases, {1e-4f, 4e-3f, 1e-5, 1e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, WarpAgreementTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
