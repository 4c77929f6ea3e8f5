// Split's GPU path held to its effect-API float path away from the defaults: Close and Open,
// split points off the centre, other angles, curves and stretches, the hidden background move,
// both edge behaviours, a Start-End window, and pixel aspects other than 1.
#include <gtest/gtest.h>

#include "effects/split/split_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t W = kFrameWidth, H = kFrameHeight;

const std::vector<AgreementCase> kCases = {
    {"closing from a point off the centre, moved background, transparent edges, unblurred",
     {{SplitSimpleEase, 70},
      {SplitStop, 40},
      {SplitDrive, 60},
      {SplitMode, 2},
      {SplitAngle, 50},
      {SplitSplitPoint, W * 0.3, H * 0.7},
      {SplitStretch, 80},
      {SplitScale, 300},
      {SplitMove, 120},
      {SplitEnableMotionBlur, 0},
      {SplitEdgeBehavior, 2}},
     {0.3, 0.7},
     {4, 3}},
    {"opening steeply from another point, full blur, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {SplitAngle, -80},
      {SplitSplitPoint, W * 0.7, H * 0.25},
      {SplitMove, -200},
      {SplitMotionBlur, 100}},
     {0.5},
     {10, 11}},
};

class SplitAgreementTest : public GpuAgreementTest {
 protected:
  SplitAgreementTest() : GpuAgreementTest("AE_Kelda_Split") {}
};

TEST_P(SplitAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: a 16-bit device frame rounds the clips and the result to half floats.
  ExpectCasesAgreeWithTheFloatPath(kCases, {1e-4f, 4e-3f, 1e-5, 1e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, SplitAgreementTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
