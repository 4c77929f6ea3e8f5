// Vazud's GPU path held to its effect-API float path away from the defaults: slices turned both
// ways at oblique angles, in seeded random order, with a burn colour whose red and blue differ,
// a Start-End window, and pixel aspects other than 1.
#include <gtest/gtest.h>

#include "effects/slice/slice_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

const std::vector<AgreementCase> kCases = {
    {"turned vertical slices in random order, orange burn, unblurred",
     {{SliceSlices, 12},
      {SliceAngle, 35},
      {SliceHorizontal, 0},
      {SliceStartCenter, 30},
      {SliceEndCenter, 70},
      {SliceDelay, 40},
      {SliceRandom, 1},
      {SliceSeed, 77},
      {SliceBurnWidth, 40},
      {SliceBurnColor, 0xff8000},
      {SliceBurnWhite, 20},
      {SliceEnableMotionBlur, 0}},
     {0.3, 0.6},
     {4, 3}},
    {"three slices turned back, pink burn, full blur, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {SliceSlices, 3},
      {SliceAngle, -70},
      {SliceBurnAmount, 60},
      {SliceBurnColor, 0xff40c0},
      {SliceMotionBlur, 100}},
     {0.5},
     {10, 11}},
};

class SliceAgreementTest : public GpuAgreementTest {
 protected:
  SliceAgreementTest() : GpuAgreementTest("AE_Kelda_Slice") {}
};

TEST_P(SliceAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: the slices' motion-blur sums round in the float planes, and a 16-bit
  // device frame rounds the clips and the result to half floats.
  ExpectCasesAgreeWithTheFloatPath(kCases, {2e-4f, 4e-3f, 2e-5, 1e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, SliceAgreementTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
