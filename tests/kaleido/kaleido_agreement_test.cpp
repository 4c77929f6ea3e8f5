// Kaleido's GPU path held to its effect-API float path away from the defaults: other segment
// counts, zooms about a centre off the middle, turns, wipes and drifts, motion blur, a Start-End
// window, and pixel aspects other than 1.
#include <gtest/gtest.h>

#include "effects/kaleido/kaleido_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t W = kFrameWidth, H = kFrameHeight;

const std::vector<AgreementCase> kCases = {
    {"twelve segments about a centre off the middle, drifting up and right, unblurred",
     {{KaleidoSegments, 2},
      {KaleidoZoom, 2000},
      {KaleidoInnerZoom, 800},
      {KaleidoInnerZoomCenter, W * 0.3, H * 0.7},
      {KaleidoZoomTime, 60},
      {KaleidoRotation, 2},
      {KaleidoRotationAngle, 30},
      {KaleidoInnerRotation, -1},
      {KaleidoRotationTime, 50},
      {KaleidoWipeAngle, 60},
      {KaleidoWipeFeather, 50},
      {KaleidoWipeTime, 70},
      {KaleidoMotion, 2},
      {KaleidoMotionTime, 80},
      {KaleidoEnableMotionBlur, 0}},
     {0.3, 0.6},
     {4, 3}},
    {"28 segments, wiped backwards, blurred, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {KaleidoSegments, 6},
      {KaleidoWipeAngle, -120},
      {KaleidoMotionBlur, 60}},
     {0.5},
     {10, 11}},
};

class KaleidoAgreementTest : public GpuAgreementTest {
 protected:
  KaleidoAgreementTest() : GpuAgreementTest("AE_Kelda_Kaleido") {}
};

TEST_P(KaleidoAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: a 16-bit device frame rounds the clips and the result to half floats.
  ExpectCasesAgreeWithTheFloatPath(kCases, {1e-4f, 4e-3f, 1e-5, 1e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, KaleidoAgreementTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
