// Voda Vede's GPU path held to its effect-API float path away from the defaults: Reverse Peel
// and Peel, the outgoing clip on the back, a back colour whose red and blue differ, other angles,
// light, shadow and opacity, a Start-End window, and pixel aspects other than 1.
#include <gtest/gtest.h>

#include "effects/page_peel/page_peel_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

const std::vector<AgreementCase> kCases = {
    {"reverse peel from another corner, outgoing back tinted blue, unblurred",
     {{PagePeelMode, 2},
      {PagePeelRadius, 40},
      {PagePeelAngle, 60},
      {PagePeelAnimationAngle, 200},
      {PagePeelLighting, 90},
      {PagePeelShadow, 70},
      {PagePeelBackSide, 2},
      {PagePeelOpacity, 70},
      {PagePeelDesaturate, 60},
      {PagePeelColor, 0x3080ff},
      {PagePeelColorize, 80},
      {PagePeelEnableMotionBlur, 0}},
     {0.3, 0.65},
     {4, 3}},
    {"peel tinted orange, full blur, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {PagePeelAngle, -30},
      {PagePeelColor, 0xff8000},
      {PagePeelColorize, 60},
      {PagePeelMotionBlur, 100}},
     {0.5},
     {10, 11}},
};

class PagePeelAgreementTest : public GpuAgreementTest {
 protected:
  PagePeelAgreementTest() : GpuAgreementTest("AE_Kelda_Page_Peel") {}
};

TEST_P(PagePeelAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: a 16-bit device frame rounds the clips and the result to half floats,
  // which moves the roll's edges by a texel here and there.
  ExpectCasesAgreeWithTheFloatPath(kCases, {1e-4f, 0.1f, 1e-5, 4e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, PagePeelAgreementTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
