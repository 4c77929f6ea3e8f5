// Dezarir's GPU path held to its effect-API float path away from the defaults: moves, scales,
// turns about an anchor off the centre, flips, grading in colours whose red and blue differ,
// scanlines, the strobe, a Start-End window, and pixel aspects other than 1. Each case's two
// progress values are a step apart: a step of clip B, then one of clip A.
#include <gtest/gtest.h>

#include "effects/dezarir/dezarir_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t W = kFrameWidth, H = kFrameHeight;

const std::vector<AgreementCase> kCases = {
    {"moved, scaled and turned about an anchor, flipped, graded orange, steps unlimited",
     {{DezarirLimitDezarirs, 0},
      {DezarirSeed, 42},
      {DezarirPositionOffset, W * 0.2, H * -0.1},
      {DezarirScaleX, 250},
      {DezarirUniformScale, 0},
      {DezarirScaleY, 150},
      {DezarirRotation, 35},
      {DezarirAnchor, W * 0.3, H * 0.6},
      {DezarirFlipHorizontal, 1},
      {DezarirDesaturate, 30},
      {DezarirContrast, 50},
      {DezarirRgbSplit, 40},
      {DezarirColorize, 60},
      {DezarirColor, 0xff8000},
      {DezarirHueVariation, 20},
      {DezarirGrain, 30},
      {DezarirVerticalScanlines, 40},
      {DezarirVerticalScanlineCount, 40},
      {DezarirHorizontalScanlines, 30},
      {DezarirHorizontalScanlineCount, 20},
      {DezarirEdgeBehavior, 3}},
     {0.4, 0.401},
     {4, 3}},
    {"flipped upside down, tinted blue, stepped, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {DezarirFlipVertical, 1},
      {DezarirColorize, 100},
      {DezarirColor, 0x2040ff},
      {DezarirStrobe, 3}},
     {0.35, 0.353},
     {10, 11}},
};

class DezarirAgreementTest : public GpuAgreementTest {
 protected:
  DezarirAgreementTest() : GpuAgreementTest("AE_Kelda_Dezarir") {}
};

TEST_P(DezarirAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: a 16-bit device frame rounds the clips and the result to half floats.
  ExpectCasesAgreeWithTheFloatPath(kCases, {1e-4f, 4e-3f, 1e-5, 1e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, DezarirAgreementTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
