// Lens Blur's GPU path held to its effect-API float path away from the defaults: other iris
// shapes and turns, rings, highlights and RGB split, the dissolve window, a Start-End window, and
// pixel aspects other than 1.
#include <gtest/gtest.h>

#include "effects/lens_blur/lens_blur_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

const std::vector<AgreementCase> kCases = {
    {"seven round blades turned, strong rings and split",
     {{LensBlurBlur, 80},
      {LensBlurIrisBlades, 7},
      {LensBlurIrisRoundness, 70},
      {LensBlurRotation, 20},
      {LensBlurDiffractionRings, 90},
      {LensBlurHighlights, 40},
      {LensBlurRgbSplit, 70},
      {LensBlurDissolveTime, 70},
      {LensBlurEdgeBehavior, 3}},
     {0.3, 0.6},
     {4, 3}},
    {"three sharp blades, no rings, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {LensBlurIrisBlades, 3},
      {LensBlurIrisRoundness, 0},
      {LensBlurRotation, -75},
      {LensBlurDiffractionRings, 0}},
     {0.45},
     {10, 11}},
};

class LensBlurAgreementTest : public GpuAgreementTest {
 protected:
  LensBlurAgreementTest() : GpuAgreementTest("AE_Kelda_Lens_Blur") {}
};

TEST_P(LensBlurAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: a 16-bit device frame rounds the clips and the result to half floats.
  ExpectCasesAgreeWithTheFloatPath(kCases, {1e-4f, 8e-3f, 1e-5, 1e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, LensBlurAgreementTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
