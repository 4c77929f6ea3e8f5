// Plateau Wipe's GPU path held to its effect-API float path away from the defaults: other lifts
// and angles, grading in colours whose red and blue differ, a Start-End window, and pixel aspects
// other than 1.
#include <gtest/gtest.h>

#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

const std::vector<AgreementCase> kCases = {
    {"steep, clip B lifted high, graded blue, unblurred",
     {{PlateauWipeLiftClipA, 30},
      {PlateauWipeLiftClipB, 90},
      {PlateauWipeAngle, -50},
      {PlateauWipeAnimationAngle, 120},
      {PlateauWipeWipeFeather, 80},
      {PlateauWipeDesaturate, 40},
      {PlateauWipeContrast, 60},
      {PlateauWipeColorize, 80},
      {PlateauWipeColor, 0x2060ff},
      {PlateauWipeEnableMotionBlur, 0}},
     {0.3, 0.65},
     {4, 3}},
    {"graded orange, full blur, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {PlateauWipeColorize, 50},
      {PlateauWipeColor, 0xff8000},
      {PlateauWipeMotionBlur, 100}},
     {0.5},
     {10, 11}},
};

class PlateauWipeAgreementTest : public GpuAgreementTest {
 protected:
  PlateauWipeAgreementTest() : GpuAgreementTest("AE_Kelda_Plateau_Wipe") {}
};

TEST_P(PlateauWipeAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: a 16-bit device frame rounds the clips and the result to half floats.
  ExpectCasesAgreeWithTheFloatPath(kCases, {1e-4f, 4e-3f, 1e-5, 1e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, PlateauWipeAgreementTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
