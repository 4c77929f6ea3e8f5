// Zodovi's GPU path held to its effect-API float path away from the defaults: a tint whose red
// and blue differ, strong wiggle, roll, dirt, scratches, flashes and vignette, a stepped frame
// rate, a Start-End window, and pixel aspects other than 1.
#include <gtest/gtest.h>

#include "effects/grunge/grunge_params.h"
#include "framework/host/param_frame.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

const std::vector<AgreementCase> kCases = {
    {"blue tint, strong wiggle, rolled, stepped",
     {{GrungeSeed, 123},
      {GrungeWiggleX, 40},
      {GrungeWiggleY, 20},
      {GrungeWiggleScale, 50},
      {GrungeRoll, 3},
      {GrungeColorGrunge, 100},
      {GrungeDirt, 100},
      {GrungeScratches, 100},
      {GrungeDetail, 30},
      {GrungeFlashIntensity, 100},
      {GrungeColor, 0x2090ff},
      {GrungeColorize, 100},
      {GrungeVignette, 60},
      {GrungeStrobe, 3},
      {GrungeDissolveTime, 80}},
     {0.35, 0.6},
     {4, 3}},
    {"orange tint, rolled down, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {GrungeRoll, -2},
      {GrungeColor, 0xff8000},
      {GrungeColorize, 70},
      {GrungeDissolveTime, 20}},
     {0.45},
     {10, 11}},
};

class GrungeAgreementTest : public GpuAgreementTest {
 protected:
  GrungeAgreementTest() : GpuAgreementTest("AE_Kelda_Grunge") {}
};

TEST_P(GrungeAgreementTest, GpuPathAgreesWithTheFloatPathAwayFromTheDefaults) {
  // As at the defaults: half floats round the clips, the work textures and the result, and the
  // grunge's thresholds (speck edges, frame line) may then fall a texel apart.
  ExpectCasesAgreeWithTheFloatPath(kCases, {1e-4f, 0.25f, 1e-5, 5e-3});
}

INSTANTIATE_TEST_SUITE_P(Devices, GrungeAgreementTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
