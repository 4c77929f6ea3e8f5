// The one reader of the effects' controls, rule by rule on both render paths: each control set
// once in the host's units and read through the effect-API reader (the render call's array) and
// through the GPU reader (the host's GetParam records of the same settings) gives the same value.
// Then the range rule: whatever a stored project holds, each path's value comes out within what
// the control's row declares.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "framework/host/param_reader.h"
#include "tests/support/gpu_param_records.h"

namespace {

// The frame size both readers are built for; point fractions here are pixel positions divided by
// it, so 288 / 1920 = 0.15.
constexpr int32_t W = 1920, H = 1080;

// One row of each kind, at these indices of the array.
enum Row : int32_t { SliderRow = 1, AngleRow, PopupRow, CheckboxRow, PointRow, ColorRow, RowCount };

// Holds one PF_ParamDef per Row index, with index 0 left untyped, and reads the same settings
// through both readers so each test compares the two results.
class ParamReaderTest : public testing::Test {
 protected:
  // Only the types are set here; each test writes the value it then reads.
  ParamReaderTest() : defs(RowCount) {
    defs[SliderRow].param_type = PF_Param_FLOAT_SLIDER;
    defs[AngleRow].param_type = PF_Param_ANGLE;
    defs[PopupRow].param_type = PF_Param_POPUP;
    defs[CheckboxRow].param_type = PF_Param_CHECKBOX;
    defs[PointRow].param_type = PF_Param_POINT;
    defs[ColorRow].param_type = PF_Param_COLOR;
  }

  // The effect-API path stores points as 16.16 pixels, so 288 becomes 288 x 65536.
  void SetPoint(double x, double y) {
    defs[PointRow].u.td.x_value = PF_Fixed(x * 65536.0);
    defs[PointRow].u.td.y_value = PF_Fixed(y * 65536.0);
  }

  // `read` of the effect-API reader and of the GPU reader of a W x H frame with `pixelAspect`.
  template <typename Read>
  auto OnBothPaths(Read read, float pixelAspect = 1.0f) {
    // The effect-API reader takes an array of pointers rather than the defs; it is rebuilt on each
    // call because a test may have changed `defs` in between.
    std::vector<PF_ParamDef*> pointers;
    for (PF_ParamDef& d : defs) pointers.push_back(&d);
    const auto effectApi = read(EffectApiReader(pointers.data(), W, H, pixelAspect));
    // The GPU records are made from the same defs, so both readers see one setting, each in its
    // own path's form.
    const testing_support::GpuParamRecords records(defs, W, H);
    const auto gpu = read(GpuReader(records.Source(7), W, H, pixelAspect));
    return std::make_pair(effectApi, gpu);
  }

  std::vector<PF_ParamDef> defs;
};

// The effect-API path stores popup items counted from 1, and both readers return them counted from
// 0: item 3 reads as 2.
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
  // -(45 << 16) - 32768 is -45 x 65536 minus half of 65536, so -45.5 degrees, and (370 << 16) +
  // 16384 is 370.25; turns past 360 are kept, not wrapped.
  for (const Case c : {Case{-(45 << 16) - 32768, -45.5}, Case{(370 << 16) + 16384, 370.25},
                       Case{90 << 16, 90.0}}) {
    defs[AngleRow].u.ad.value = c.fixed;
    const auto read = OnBothPaths([](const ParamReader& r) { return ReadAngle(r, AngleRow); });
    EXPECT_EQ(read.first, c.degrees);
    EXPECT_EQ(read.second, c.degrees);
  }
}

TEST_F(ParamReaderTest, SlidersAreTheirValueAndPercentsItsHundredth) {
  // The value reads as itself; ReadPercent divides it by 100 and returns a float, so 37.5 gives
  // 0.375.
  defs[SliderRow].u.fs_d.value = 37.5;
  const auto slider = OnBothPaths([](const ParamReader& r) { return ReadSlider(r, SliderRow); });
  EXPECT_EQ(slider.first, 37.5);
  EXPECT_EQ(slider.second, 37.5);
  const auto percent = OnBothPaths([](const ParamReader& r) { return ReadPercent(r, SliderRow); });
  EXPECT_EQ(percent.first, 0.375f);
  EXPECT_EQ(percent.second, 0.375f);
}

TEST_F(ParamReaderTest, CheckboxesAreOnForAnyNonZeroValue) {
  // 7 shows that any non-zero value, not only 1, reads as on.
  for (const int32_t value : {0, 1, 7}) {
    defs[CheckboxRow].u.bd.value = value;
    const auto read =
        OnBothPaths([](const ParamReader& r) { return ReadCheckbox(r, CheckboxRow); });
    EXPECT_EQ(read.first, value != 0) << value;
    EXPECT_EQ(read.second, value != 0) << value;
  }
}

TEST_F(ParamReaderTest, PointsAreFractionsOfTheFrameOnBothPaths) {
  // 288 / 1920 = 0.15 and 756 / 1080 = 0.7; the 0.9 pixel aspect passed below must leave them
  // unchanged.
  SetPoint(288, 756);  // 15 % across, 70 % down
  const auto read = OnBothPaths([](const ParamReader& r) { return ReadPoint(r, PointRow); }, 0.9f);
  for (const PointFraction& p : {read.first, read.second}) {
    EXPECT_DOUBLE_EQ(p.x, 0.15) << "the pixel aspect leaves a plain point alone";
    EXPECT_DOUBLE_EQ(p.y, 0.7);
  }
}

TEST_F(ParamReaderTest, PointsWithTheAspectWidenXByThePixelAspectOnBothPaths) {
  SetPoint(288, 756);
  // Only x is multiplied by the aspect: at 2.0 an x of 0.15 reads as 0.3 while y stays 0.7, and
  // 1.0 gives what ReadPoint gives.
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
  // Alpha is set to 7, but neither the read colour nor its word 0xFF8001 carries it.
  for (const ParamColor& c : {read.first, read.second}) {
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.green, 128);
    EXPECT_EQ(c.blue, 1);
    EXPECT_EQ(ColorWord(c), 0xFF8001) << "red x 65536 + green x 256 + blue";
  }
}

// With no parameter source, every read on either path is zero, which means the first popup item
// and an unchecked checkbox.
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

// --- The range rule ---------------------------------------------------------------------------

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The rows a plug-in's table would declare at the indices above.
const ParamRow kDeclared[RowCount] = {
    Layer("Own layer"),
    FloatSlider("Slider", 30, -10, 50, 1, kPlain, kSupervised),
    Angle("Angle", 25, kSupervised),
    Popup("Popup", 3, 2, "First|Second|Third", kFixed),
    Checkbox("Checkbox", false, kSupervised),
    Point("Point", 15, 70, 0),
    Color("Color", PF_Pixel{255, 1, 2, 3}, kSupervised),
};
// Returns the declared row for indices 0 to RowCount - 1 and null for any other index.
const ParamRow* DeclaredRowAt(int32_t index) {
  return index >= 0 && index < RowCount ? &kDeclared[index] : nullptr;
}

// Each record sets only its type and the one field of that type; everything else stays zero.
PrParam Float64Record(double value) {
  PrParam r{};
  r.mType = kPrParamType_Float64, r.mFloat64 = value;
  return r;
}
PrParam Float32Record(float value) {
  PrParam r{};
  r.mType = kPrParamType_Float32, r.mFloat32 = value;
  return r;
}
PrParam Int32Record(int32_t value) {
  PrParam r{};
  r.mType = kPrParamType_Int32, r.mInt32 = value;
  return r;
}
PrParam PointRecord(double x, double y) {
  PrParam r{};
  r.mType = kPrParamType_Point, r.mPoint = {x, y};
  return r;
}

// Attaches the declared rows to both readers, so a stored value outside what its row declares is
// brought back within it; kAspect 2.0 makes the widening of x easy to see.
class ParamRangeRuleTest : public ParamReaderTest {
 protected:

  // The effect-API reader of `defs` with the declared rows.
  ParamReader EffectApi(int32_t width = W, int32_t height = H) {
    // The pointer array is a member rather than a local, so it outlives this call while the
    // returned reader is in use; it is refilled on every call.
    pointers.clear();
    for (PF_ParamDef& d : defs) pointers.push_back(&d);
    return WithRows(EffectApiReader(pointers.data(), width, height, kAspect), DeclaredRowAt);
  }
  // The GPU reader with the declared rows, whose GetParam answers `record` for `row`.
  ParamReader Gpu(int32_t row, const PrParam& record) {
    // Only `row` gets the given record; the other rows keep the records made from `defs`.
    records.Set(row, record);
    return WithRows(GpuReader(records.Source(7), W, H, kAspect), DeclaredRowAt);
  }

  static constexpr float kAspect = 2.0f;
  // Built from `defs`, which the base constructor has already filled, so its records start from
  // those settings.
  testing_support::GpuParamRecords records{defs, W, H};
  std::vector<PF_ParamDef*> pointers;
};

// The declared slider runs from -10 to 50 with a default of 30: values beyond either end,
// infinities included, read as that end, and NaN reads as 30.
TEST_F(ParamRangeRuleTest, SlidersReadWithinTheirValidRangeAndNaNAsTheDefault) {
  struct Case {
    const char* what;
    double stored, read;
  };
  const Case cases[] = {
      {"inside the range", 12.5, 12.5},      {"at its lowest", -10, -10},
      {"at its highest", 50, 50},            {"just above it", 50.001, 50},
      {"negative, below it", -11, -10},      {"far above it", 1e30, 50},
      {"far below it", -1e30, -10},          {"infinite", kInf, 50},
      {"minus infinite", -kInf, -10},        {"NaN", kNaN, 30},
  };
  for (const Case& c : cases) {
    defs[SliderRow].u.fs_d.value = c.stored;
    EXPECT_EQ(ReadSlider(EffectApi(), SliderRow), c.read) << "effect API, " << c.what;
    EXPECT_EQ(ReadSlider(Gpu(SliderRow, Float64Record(c.stored)), SliderRow), c.read)
        << "GPU path, " << c.what;
  }
  // NaN reads as the default 30, so its percent is 0.3.
  defs[SliderRow].u.fs_d.value = kNaN;
  EXPECT_EQ(ReadPercent(EffectApi(), SliderRow), 0.3f) << "a percent of the value NaN reads as";
}

// The angle's declared default is 25; on the GPU path, float degrees outside -32768 to 32768 read
// as the nearer end, and NaN reads as 25.
TEST_F(ParamRangeRuleTest, AnglesReadWithinWhatTheEffectApiPathStoresAndNaNAsTheDefault) {
  struct Case {
    const char* what;
    float stored, read;
  };
  // The GPU path's float degrees can hold anything.
  const Case cases[] = {
      {"a few turns", -725.5f, -725.5f},   {"just inside", 32767.5f, 32767.5f},
      {"beyond", -40000, -32768},          {"far beyond", 1e30f, 32768},
      {"infinite", float(kInf), 32768},    {"minus infinite", float(-kInf), -32768},
      {"NaN", float(kNaN), 25},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadAngle(Gpu(AngleRow, Float32Record(c.stored)), AngleRow), c.read) << c.what;
  // The effect-API path's 16.16 degrees come out as they are, to its very ends.
  for (const PF_Fixed fixed : {INT32_MIN, INT32_MAX, -(45 << 16)}) {
    defs[AngleRow].u.ad.value = fixed;
    EXPECT_EQ(ReadAngle(EffectApi(), AngleRow), double(fixed) / 65536.0) << fixed;
  }
}

// The declared popup has three items with the second as default, so any stored number outside a
// path's list reads as item 1, counted from 0.
TEST_F(ParamRangeRuleTest, PopupsOutsideTheirListReadAsTheDefaultItem) {
  struct Case {
    RenderPath path;
    int32_t stored, item;
  };
  // Three items, the second the default: 1 to 3 on the effect-API path, 0 to 2 on the GPU path.
  const Case cases[] = {
      {RenderPath::EffectApi, 1, 0},         {RenderPath::EffectApi, 3, 2},
      {RenderPath::EffectApi, 0, 1},         {RenderPath::EffectApi, 4, 1},
      {RenderPath::EffectApi, -1, 1},        {RenderPath::EffectApi, INT32_MIN, 1},
      {RenderPath::EffectApi, INT32_MAX, 1}, {RenderPath::Gpu, 0, 0},
      {RenderPath::Gpu, 2, 2},               {RenderPath::Gpu, 3, 1},
      {RenderPath::Gpu, -1, 1},              {RenderPath::Gpu, INT32_MIN, 1},
      {RenderPath::Gpu, INT32_MAX, 1},
  };
  for (const Case& c : cases) {
    // Both storages get the same number; each case reads only through the path it names.
    defs[PopupRow].u.pd.value = c.stored;
    const ParamReader r =
        c.path == RenderPath::Gpu ? Gpu(PopupRow, Int32Record(c.stored)) : EffectApi();
    EXPECT_EQ(ReadPopup(r, PopupRow), c.item)
        << (c.path == RenderPath::Gpu ? "GPU path " : "effect API ") << c.stored;
  }
}

// Point defaults are 15 % and 70 %. An axis that is not finite reads as its own default while the
// other axis keeps its value; finite values are held within -32768 to 32768 but may stay off the
// layer.
TEST_F(ParamRangeRuleTest, PointsStayFiniteAndWithinTheirLimit) {
  struct Case {
    const char* what;
    double x, y;            // stored fractions of the frame (GPU path)
    double readX, readY;    // as read, before the pixel aspect
  };
  const Case cases[] = {
      {"on the layer", 0.25, 0.5, 0.25, 0.5},
      {"far off the layer", -300, 4000, -300, 4000},
      {"x NaN: its default", kNaN, 0.5, 0.15, 0.5},
      {"y infinite: its default", 0.25, kInf, 0.25, 0.7},
      {"both beyond the limit", 1e30, -1e30, 32768, -32768},
      {"neither finite", -kInf, kNaN, 0.15, 0.7},
  };
  for (const Case& c : cases) {
    const PointFraction p = ReadPoint(Gpu(PointRow, PointRecord(c.x, c.y)), PointRow);
    EXPECT_EQ(p.x, c.readX) << c.what;
    EXPECT_EQ(p.y, c.readY) << c.what;
    // The aspect is applied after the range rule, so the 32768 limit on x reads as 65536 with
    // kAspect 2.0.
    const PointFraction wide = ReadPointWithAspect(Gpu(PointRow, PointRecord(c.x, c.y)), PointRow);
    EXPECT_EQ(wide.x, c.readX * kAspect) << c.what << ", with the pixel aspect";
    EXPECT_EQ(wide.y, c.readY) << c.what << ", with the pixel aspect";
  }
  // The effect-API path's pixels are finite; over a frame without a size they are not, and the
  // point is its default.
  SetPoint(288, 756);
  const PointFraction plain = ReadPoint(EffectApi(0, 0), PointRow);
  const PointFraction wide = ReadPointWithAspect(EffectApi(0, 0), PointRow);
  EXPECT_EQ(plain.x, 0.15);
  EXPECT_EQ(plain.y, 0.7);
  EXPECT_EQ(wide.x, 0.15 * kAspect);
  EXPECT_EQ(wide.y, 0.7);
}

// Without declared rows, or with a row of another kind at the index, values come out as stored:
// nothing is clamped and NaN gets no default.
TEST_F(ParamRangeRuleTest, AnIndexWithoutARowOfItsKindReadsAsStoredWithoutOverflow) {
  // The AngleRow index is read as a slider; its declared row is an angle, so no slider range
  // applies and 1e30 comes out unchanged.
  EXPECT_EQ(ReadSlider(Gpu(AngleRow, Float64Record(1e30)), AngleRow), 1e30)
      << "an angle's row is not a slider's";
  defs[SliderRow].u.fs_d.value = 1e30;
  defs[PopupRow].u.pd.value = INT32_MIN;
  EXPECT_EQ(ReadSlider(WithRows(EffectApi(), nullptr), SliderRow), 1e30);
  // Counting INT32_MIN down from 1 to 0 would overflow int32; the reader returns INT32_MIN
  // instead, so it is still the lowest item.
  EXPECT_EQ(ReadPopup(WithRows(EffectApi(), nullptr), PopupRow), INT32_MIN)
      << "the lowest item stays the lowest";
  EXPECT_TRUE(std::isnan(ReadSlider(WithRows(Gpu(SliderRow, Float64Record(kNaN)), nullptr),
                                    SliderRow)));
}

}  // namespace
