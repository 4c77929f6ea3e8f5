// The one reader of the effects' controls, rule by rule on both render paths: each control set
// once in the host's units and read through the effect-API reader (the render call's array) and
// through the GPU reader (the host's GetParam records of the same settings) gives the same value.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/host/param_reader.h"
#include "tests/support/gpu_param_records.h"

namespace {

constexpr int32_t W = 1920, H = 1080;

// One row of each kind, at these indices of the array.
enum Row : int32_t { SliderRow = 1, AngleRow, PopupRow, CheckboxRow, PointRow, ColorRow, RowCount };

class ParamReaderTest : public testing::Test {
 protected:
  ParamReaderTest() : defs(RowCount) {
    defs[SliderRow].param_type = PF_Param_FLOAT_SLIDER;
    defs[AngleRow].param_type = PF_Param_ANGLE;
    defs[PopupRow].param_type = PF_Param_POPUP;
    defs[CheckboxRow].param_type = PF_Param_CHECKBOX;
    defs[PointRow].param_type = PF_Param_POINT;
    defs[ColorRow].param_type = PF_Param_COLOR;
  }

  void SetPoint(double x, double y) {
    defs[PointRow].u.td.x_value = PF_Fixed(x * 65536.0);
    defs[PointRow].u.td.y_value = PF_Fixed(y * 65536.0);
  }

  // `read` of the effect-API reader and of the GPU reader of a W x H frame with `pixelAspect`.
  template <typename Read>
  auto OnBothPaths(Read read, float pixelAspect = 1.0f) {
    std::vector<PF_ParamDef*> pointers;
    for (PF_ParamDef& d : defs) pointers.push_back(&d);
    const auto effectApi = read(EffectApiReader(pointers.data(), W, H, pixelAspect));
    const testing_support::GpuParamRecords records(defs, W, H);
    const auto gpu = read(GpuReader(records.Source(7), W, H, pixelAspect));
    return std::make_pair(effectApi, gpu);
  }

  std::vector<PF_ParamDef> defs;
};

TEST_F(ParamReaderTest, PopupsCountFromZeroOnBothPaths) {
  for (int32_t item = 1; item <= 3; ++item) {
    defs[PopupRow].u.pd.value = item;
    const auto read = OnBothPaths([](const ParamReader& r) { return ReadPopup(r, PopupRow); });
    EXPECT_EQ(read.first, item - 1) << "effect API, item " << item;
    EXPECT_EQ(read.second, item - 1) << "GPU path, item " << item;
  }
}

TEST_F(ParamReaderTest, AnglesAreDegreesOnBothPaths) {
  struct Case {
    PF_Fixed fixed;
    double degrees;
  };
  for (const Case c : {Case{-(45 << 16) - 32768, -45.5}, Case{(370 << 16) + 16384, 370.25},
                       Case{90 << 16, 90.0}}) {
    defs[AngleRow].u.ad.value = c.fixed;
    const auto read = OnBothPaths([](const ParamReader& r) { return ReadAngle(r, AngleRow); });
    EXPECT_EQ(read.first, c.degrees);
    EXPECT_EQ(read.second, c.degrees);
  }
}

TEST_F(ParamReaderTest, SlidersAreTheirValueAndPercentsItsHundredth) {
  defs[SliderRow].u.fs_d.value = 37.5;
  const auto slider = OnBothPaths([](const ParamReader& r) { return ReadSlider(r, SliderRow); });
  EXPECT_EQ(slider.first, 37.5);
  EXPECT_EQ(slider.second, 37.5);
  const auto percent = OnBothPaths([](const ParamReader& r) { return ReadPercent(r, SliderRow); });
  EXPECT_EQ(percent.first, 0.375f);
  EXPECT_EQ(percent.second, 0.375f);
}

TEST_F(ParamReaderTest, CheckboxesAreOnForAnyNonZeroValue) {
  for (const int32_t value : {0, 1, 7}) {
    defs[CheckboxRow].u.bd.value = value;
    const auto read = OnBothPaths([](const ParamReader& r) { return ReadCheckbox(r, CheckboxRow); });
    EXPECT_EQ(read.first, value != 0) << value;
    EXPECT_EQ(read.second, value != 0) << value;
  }
}

TEST_F(ParamReaderTest, PointsAreFractionsOfTheFrameOnBothPaths) {
  SetPoint(288, 756);  // 15 % across, 70 % down
  const auto read = OnBothPaths([](const ParamReader& r) { return ReadPoint(r, PointRow); }, 0.9f);
  for (const PointFraction& p : {read.first, read.second}) {
    EXPECT_DOUBLE_EQ(p.x, 0.15) << "the pixel aspect leaves a plain point alone";
    EXPECT_DOUBLE_EQ(p.y, 0.7);
  }
}

TEST_F(ParamReaderTest, PointsWithTheAspectWidenXByThePixelAspectOnBothPaths) {
  SetPoint(288, 756);
  for (const float aspect : {0.9f, 1.0f, 2.0f}) {
    const auto read = OnBothPaths(
        [](const ParamReader& r) { return ReadPointWithAspect(r, PointRow); }, aspect);
    for (const PointFraction& p : {read.first, read.second}) {
      EXPECT_DOUBLE_EQ(p.x, 0.15 * double(aspect)) << aspect;
      EXPECT_DOUBLE_EQ(p.y, 0.7) << aspect;
    }
  }
}

TEST_F(ParamReaderTest, ColoursAreTheUsersOnBothPaths) {
  defs[ColorRow].u.cd.value = PF_Pixel{7, 255, 128, 1};  // alpha, red, green, blue
  const auto read = OnBothPaths([](const ParamReader& r) { return ReadColor(r, ColorRow); });
  for (const ParamColor& c : {read.first, read.second}) {
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.green, 128);
    EXPECT_EQ(c.blue, 1);
    EXPECT_EQ(ColorWord(c), 0xFF8001) << "red x 65536 + green x 256 + blue";
  }
}

TEST(ParamReaderWithoutSource, ReadsZeroForEverything) {
  for (const ParamReader& r : {EffectApiReader(nullptr, W, H), GpuReader({nullptr, 7, 0}, W, H)}) {
    EXPECT_EQ(ReadSlider(r, SliderRow), 0.0);
    EXPECT_EQ(ReadAngle(r, AngleRow), 0.0);
    EXPECT_EQ(ReadPopup(r, PopupRow), 0) << "the first item";
    EXPECT_FALSE(ReadCheckbox(r, CheckboxRow));
    EXPECT_EQ(ReadPoint(r, PointRow).x, 0.0);
    EXPECT_EQ(ColorWord(ReadColor(r, ColorRow)), 0);
  }
}

}  // namespace
