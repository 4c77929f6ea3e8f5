// Vudurad Iror's GPU path held to its effect-API float path away from the defaults: oblique and
// steep wipes, one clip stretched and not the other, strong exposure, a Start-End window, and
// pixel aspects other than 1, which turn the streaks.
#include <gtest/gtest.h>

#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

const std::vector<AgreementCase> kCases = {
    {"oblique, only clip B stretched, bright, unblurred",
     {{StretchWipeAngle, 120},
      {StretchWipeStretch, 70},
      {StretchWipeStretchClipA, 0},
      {StretchWipeEnableMotionBlur, 0},
      {StretchWipeExposure, 80},
      {StretchWipeEdgeBehavior, 2}},
     {0.35, 0.6},
     {4, 3}},
    {"steep, only clip A stretched, full blur, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {StretchWipeAngle, -60},
      {StretchWipeStretchClipB, 0},
      {StretchWipeMotionBlur, 100}},
     {0.5},
     {10, 11}},
};

class StretchWipeAgreementTest : public GpuAgreementTest {
 protected:
  StretchWipeAgreementTest() : GpuAgreementTest("AE_Kelda_Stretch_Wipe") {}
};

TEST_P(StretchWipeAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: a 16-bit device frame rounds the clips and every work texture to half
  // floats.
  ExpectCasesAgreeWithTheFloatPath(kCases, {1e-4f, 8e-3f, 1e-5, 1e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, StretchWipeAgreementTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
