// Whatever a stored project holds, every plug-in renders: on all four paths (the effect API in
// 8-bit and float frames, the GPU path on the test CUDA device in 32-bit frames and on OpenCL in
// 16-bit frames), a frame finishes, holds only finite values and is no error frame (no value of
// a parameter calls for one).
//
// One table of cases serves every plug-in: each case writes a value into every parameter of
// one kind at once (or into the parameters of one name), as each path stores it, the way older
// versions, damaged files and expressions hand them over. The work of a frame is bounded by the
// draws it asks GL for, counted in front of the GL library.
#include <EGL/egl.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <compat_control.h>
#include <compat_gl_control.h>

#include "framework/render/error_frame.h"
#include "host/lib/gpu_devices.h"
#include "host/lib/gpu_render.h"
#include "host/lib/render.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"
#include "host/lib/timeline.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/render_fixture.h"

// --- The draws a frame asks for ------------------------------------------------------------
//
// The test stands in front of the GL library for every plug-in it loads: glBegin (the passes'
// quads) and glDrawRangeElements (the meshes, which the slots' function tables reach through
// eglGetProcAddress) count each call. Past the bound a frame's draws are counted but not passed
// on, so that a frame that asks for too many still finishes and the count tells; one that asks
// for ten times as many (a sample count of billions) is not waited for.

namespace {

// Well above the most any frame here draws (a few hundred thousand: Kaleido's fans, once per
// motion sample), well below what a sample count from a stored 1100 asks for (millions).
constexpr int64_t kDrawBound = 1000000;
std::atomic<int64_t> drawsAsked{0};

bool PassDrawOn() {
  const int64_t asked = ++drawsAsked;
  if (asked > 10 * kDrawBound) {
    std::fprintf(stderr, "A frame asked for more than %lld draws: the test stops here.\n",
                 static_cast<long long>(10 * kDrawBound));
    std::abort();
  }
  return asked <= kDrawBound;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using DrawRangeElements = void (*)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*);
DrawRangeElements drawRangeElements = nullptr;

void CountedDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                              const void* indices) {
  if (PassDrawOn()) drawRangeElements(mode, start, end, count, type, indices);
}

// A swallowed glBegin's glEnd is swallowed too; the vertices between them fall outside any
// primitive, which GL ignores.
thread_local bool swallowing = false;

}  // namespace

extern "C" __attribute__((visibility("default"))) void glBegin(GLenum mode) {
  static const auto next = Next<void (*)(GLenum)>("glBegin");
  swallowing = !PassDrawOn();
  if (!swallowing) next(mode);
}

extern "C" __attribute__((visibility("default"))) void glEnd() {
  static const auto next = Next<void (*)()>("glEnd");
  if (!swallowing) next();
  swallowing = false;
}

extern "C" __attribute__((visibility("default"))) __eglMustCastToProperFunctionPointerType
eglGetProcAddress(const char* name) {
  static const auto next =
      Next<__eglMustCastToProperFunctionPointerType (*)(const char*)>("eglGetProcAddress");
  const auto function = next(name);
  if (!function || std::strcmp(name, "glDrawRangeElements") != 0) return function;
  drawRangeElements = reinterpret_cast<DrawRangeElements>(function);
  return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(CountedDrawRangeElements);
}

namespace {

using testing_support::Frame;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kProgress = 0.5;

struct Plugin {
  const char* name;
  const char* matchName;
};
void PrintTo(const Plugin& plugin, std::ostream* os) { *os << plugin.name; }
const Plugin kPlugins[] = {
    {"Zizo", "AE_Kelda_Warp"},          {"Vazud", "AE_Kelda_Slice"},
    {"Zodovi", "AE_Kelda_Grunge"},      {"VodaVede", "AE_Kelda_Page_Peel"},
    {"Split", "AE_Kelda_Split"},        {"VuduradIror", "AE_Kelda_Stretch_Wipe"},
    {"Dezarir", "AE_Kelda_Dezarir"},    {"LensBlur", "AE_Kelda_Lens_Blur"},
    {"Kaleido", "AE_Kelda_Kaleido"},    {"PlateauWipe", "AE_Kelda_Plateau_Wipe"},
    {"Dissolve", "AE_Kelda_Dissolve"},
};

// --- The table of cases ----------------------------------------------------------------------

enum class Kind { Slider, Angle, Popup, Checkbox, Point, Colour };

// What a damage writes: `value`, or a value relative to the parameter's definition (a slider's
// valid range, a popup's item count), or a colour's bits. Sliders and angles take `value` as it
// is (degrees), popups and checkboxes as a 32-bit integer (popups as the number each path
// stores, the same on both), points as a fraction of the layer on both axes.
enum class Stored {
  Value,
  Lowest,
  Highest,
  BelowLowest,
  AboveHighest,
  Items,
  ItemsPlusOne,
  NoBits,
  AllBits,
};

struct Damage {
  Kind kind;
  Stored how;
  double value = 0;
  const char* name = nullptr;  // only the parameters of this name, of any kind
};

// Each process renders one group of cases for one plug-in.
enum class Group { Limits, Huge, NotFinite, ReadAsValid, Together };

std::string GroupName(Group g) {
  switch (g) {
    case Group::Limits: return "AtAndBeyondTheLimits";
    case Group::Huge: return "FarBeyond";
    case Group::NotFinite: return "NotFinite";
    case Group::ReadAsValid: return "OneValueReadAsValid";
    case Group::Together: return "EverythingAtOnce";
  }
  return "";
}

void PrintTo(Group g, std::ostream* os) { *os << GroupName(g); }

struct StoredCase {
  Group group;
  const char* name;
  std::vector<Damage> damages;
};

Damage EverySlider(double value) { return {Kind::Slider, Stored::Value, value}; }
Damage EveryAngle(double value) { return {Kind::Angle, Stored::Value, value}; }
Damage EveryPoint(double value) { return {Kind::Point, Stored::Value, value}; }

const std::vector<StoredCase>& Cases() {
  static const std::vector<StoredCase> cases = {
      // At the limits of what each parameter declares, and just beyond.
      {Group::Limits, "SlidersAtTheirLowest", {{Kind::Slider, Stored::Lowest}}},
      {Group::Limits, "SlidersAtTheirHighest", {{Kind::Slider, Stored::Highest}}},
      {Group::Limits, "SlidersJustBelowTheirRange", {{Kind::Slider, Stored::BelowLowest}}},
      {Group::Limits, "SlidersJustAboveTheirRange", {{Kind::Slider, Stored::AboveHighest}}},
      {Group::Limits, "SlidersNegative", {EverySlider(-100)}},
      {Group::Limits, "AnglesAtTheEffectApiPathsHighest", {EveryAngle(32768)}},
      {Group::Limits, "AnglesAtTheEffectApiPathsLowest", {EveryAngle(-32768)}},
      {Group::Limits, "AnglesNegative", {EveryAngle(-725.5)}},
      {Group::Limits, "PopupsAtZero", {{Kind::Popup, Stored::Value, 0}}},
      {Group::Limits, "PopupsAtMinusOne", {{Kind::Popup, Stored::Value, -1}}},
      {Group::Limits, "PopupsAtTheirItemCount", {{Kind::Popup, Stored::Items}}},
      {Group::Limits, "PopupsOnePastTheirItemCount", {{Kind::Popup, Stored::ItemsPlusOne}}},
      {Group::Limits, "CheckboxesAtMinusOne", {{Kind::Checkbox, Stored::Value, -1}}},
      {Group::Limits, "CheckboxesAtTwo", {{Kind::Checkbox, Stored::Value, 2}}},
      {Group::Limits, "PointsAtTheLayersOrigin", {EveryPoint(0)}},
      {Group::Limits, "PointsAtTheLayersFarCorner", {EveryPoint(1)}},
      {Group::Limits, "PointsNegative", {EveryPoint(-1)}},
      {Group::Limits, "PointsBeyondTheLayer", {EveryPoint(2)}},
      {Group::Limits, "ColoursWithNoBitSet", {{Kind::Colour, Stored::NoBits}}},
      {Group::Limits, "ColoursWithEveryBitSet", {{Kind::Colour, Stored::AllBits}}},
      // Far beyond: what no control produces.
      {Group::Huge, "SlidersAt1e30", {EverySlider(1e30)}},
      {Group::Huge, "SlidersAtMinus1e30", {EverySlider(-1e30)}},
      {Group::Huge, "AnglesAt1e30", {EveryAngle(1e30)}},
      {Group::Huge, "AnglesAtMinus1e30", {EveryAngle(-1e30)}},
      {Group::Huge, "PopupsAtInt32Min", {{Kind::Popup, Stored::Value, INT32_MIN}}},
      {Group::Huge, "PopupsAtInt32Max", {{Kind::Popup, Stored::Value, INT32_MAX}}},
      {Group::Huge, "CheckboxesAtInt32Min", {{Kind::Checkbox, Stored::Value, INT32_MIN}}},
      {Group::Huge, "CheckboxesAtInt32Max", {{Kind::Checkbox, Stored::Value, INT32_MAX}}},
      {Group::Huge, "PointsAt1e30", {EveryPoint(1e30)}},
      {Group::Huge, "PointsAtMinus1e30", {EveryPoint(-1e30)}},
      // Not a number at all. The effect-API path stores angles and points in 16.16: there
      // these become the nearest value it can hold (NaN the lowest).
      {Group::NotFinite, "SlidersNaN", {EverySlider(kNaN)}},
      {Group::NotFinite, "SlidersInfinite", {EverySlider(kInf)}},
      {Group::NotFinite, "SlidersMinusInfinite", {EverySlider(-kInf)}},
      {Group::NotFinite, "AnglesNaN", {EveryAngle(kNaN)}},
      {Group::NotFinite, "AnglesInfinite", {EveryAngle(kInf)}},
      {Group::NotFinite, "AnglesMinusInfinite", {EveryAngle(-kInf)}},
      {Group::NotFinite, "PointsNaN", {EveryPoint(kNaN)}},
      {Group::NotFinite, "PointsInfinite", {EveryPoint(kInf)}},
      {Group::NotFinite, "PointsMinusInfinite", {EveryPoint(-kInf)}},
      // One parameter alone, at a value that would hang a frame, fill it with NaN or meet
      // undefined behaviour if it were used as stored; each renders exactly as the valid value
      // the reader reads it as (popups at INT32_MIN: PopupsAtInt32Min above).
      {Group::ReadAsValid,
       "MotionBlurAt1100",
       {{Kind::Slider, Stored::Value, 1100, "Motion Blur"}}},
      {Group::ReadAsValid, "StartAtMinus1e30", {{Kind::Slider, Stored::Value, -1e30, "Start"}}},
      {Group::ReadAsValid,
       "DiffractionRingsAt1e30",
       {{Kind::Slider, Stored::Value, 1e30, "Diffraction Rings"}}},
      {Group::ReadAsValid,
       "RotationNaN",
       {{Kind::Slider, Stored::Value, kNaN, "Rotation"},
        {Kind::Angle, Stored::Value, kNaN, "Rotation"}}},
      // A Type outside its list (the number each path stores: 0 is the first item on the GPU
      // path only, 3 past the list of two on both) rendered one mode on the CPU and another in
      // the kernels; it reads as the default on every path.
      {Group::ReadAsValid, "TypeAtZero", {{Kind::Popup, Stored::Value, 0, "Type"}}},
      {Group::ReadAsValid, "TypeAtThree", {{Kind::Popup, Stored::Value, 3, "Type"}}},
      {Group::ReadAsValid, "TypeAtMinusOne", {{Kind::Popup, Stored::Value, -1, "Type"}}},
      {Group::ReadAsValid, "TypeAtInt32Max", {{Kind::Popup, Stored::Value, INT32_MAX, "Type"}}},
      // Every kind damaged at once; these also run on a 1 x 1 and a 3 x 401 layer.
      {Group::Together,
       "EverythingAtItsHighest",
       {EverySlider(1e30), EveryAngle(1e30), {Kind::Popup, Stored::Value, INT32_MAX},
        {Kind::Checkbox, Stored::Value, INT32_MAX}, EveryPoint(1e30),
        {Kind::Colour, Stored::AllBits}}},
      {Group::Together,
       "EverythingAtItsLowest",
       {EverySlider(-1e30), EveryAngle(-1e30), {Kind::Popup, Stored::Value, INT32_MIN},
        {Kind::Checkbox, Stored::Value, INT32_MIN}, EveryPoint(-1e30),
        {Kind::Colour, Stored::NoBits}}},
      {Group::Together,
       "EverythingNaN",
       {EverySlider(kNaN), EveryAngle(kNaN), {Kind::Popup, Stored::Value, INT32_MIN},
        {Kind::Checkbox, Stored::Value, -1}, EveryPoint(kNaN),
        {Kind::Colour, Stored::AllBits}}},
      {Group::Together,
       "EverythingInfinite",
       {EverySlider(kInf), EveryAngle(-kInf), {Kind::Popup, Stored::Items},
        {Kind::Checkbox, Stored::Value, 2}, EveryPoint(kInf), {Kind::Colour, Stored::NoBits}}},
  };
  return cases;
}

struct LayerSize {
  int32_t width, height;
};
const LayerSize kSmall = {32, 18};
const LayerSize kOddSizes[] = {{1, 1}, {3, 401}};

// --- Writing a value as each path stores it ---------------------------------------------------

bool OfKind(const PF_ParamDef& def, Kind kind) {
  switch (kind) {
    case Kind::Slider: return def.param_type == PF_Param_FLOAT_SLIDER;
    case Kind::Angle: return def.param_type == PF_Param_ANGLE;
    case Kind::Popup: return def.param_type == PF_Param_POPUP;
    case Kind::Checkbox: return def.param_type == PF_Param_CHECKBOX;
    case Kind::Point: return def.param_type == PF_Param_POINT;
    case Kind::Colour: return def.param_type == PF_Param_COLOR;
  }
  return false;
}

// The nearest 16.16 value; NaN the lowest.
PF_Fixed Fixed(double v) {
  if (std::isnan(v)) return INT32_MIN;
  const double f = v * 65536.0;
  return f <= double(INT32_MIN) ? INT32_MIN : f >= double(INT32_MAX) ? INT32_MAX : PF_Fixed(f);
}

// The value of `d` for the parameter `def` as a number; colours take their bits apart.
double ValueFor(const Damage& d, const PF_ParamDef& def) {
  switch (d.how) {
    case Stored::Lowest: return def.u.fs_d.valid_min;
    case Stored::Highest: return def.u.fs_d.valid_max;
    case Stored::BelowLowest: return double(def.u.fs_d.valid_min) - 1;
    case Stored::AboveHighest: return double(def.u.fs_d.valid_max) + 1;
    case Stored::Items: return def.u.pd.num_choices;
    case Stored::ItemsPlusOne: return def.u.pd.num_choices + 1;
    case Stored::Value:
    case Stored::NoBits:
    case Stored::AllBits: break;
  }
  return d.value;
}

// `def` (the effect-API path's storage) and `record` (the GPU path's) holding `d`.
void Write(const Damage& d, const host::EffectInstance& instance, PF_ParamDef* def,
           PrParam* record) {
  *record = PrParam{};
  const double v = ValueFor(d, *def);
  switch (d.kind) {
    case Kind::Slider:
      def->u.fs_d.value = v;
      record->mType = kPrParamType_Float64, record->mFloat64 = v;
      break;
    case Kind::Angle:
      def->u.ad.value = Fixed(v);
      record->mType = kPrParamType_Float32, record->mFloat32 = float(v);
      break;
    case Kind::Popup:
      def->u.pd.value = int32_t(v);
      record->mType = kPrParamType_Int32, record->mInt32 = int32_t(v);
      break;
    case Kind::Checkbox:
      def->u.bd.value = int32_t(v);
      record->mType = kPrParamType_Bool, record->mInt32 = int32_t(v);
      break;
    case Kind::Point:
      def->u.td.x_value = Fixed(v * instance.layerWidth);
      def->u.td.y_value = Fixed(v * instance.layerHeight);
      record->mType = kPrParamType_Point, record->mPoint = {v, v};
      break;
    case Kind::Colour: {
      const bool all = d.how == Stored::AllBits;
      const uint8_t byte = all ? 255 : 0;
      def->u.cd.value = PF_Pixel{byte, byte, byte, byte};
      record->mType = kPrParamType_Int64, record->mInt64 = all ? -1 : 0;
      break;
    }
  }
}

// What the reader makes of `d` on each path, written as the paths store it: a slider within its
// valid range, a GPU angle within what 16.16 holds (the effect-API path's 16.16 value needs
// nothing), NaN the default, a popup item outside the list the default item (counted from 1 on
// the effect-API path, from 0 on the GPU path). The cases read as valid values, the only ones
// written this way, damage nothing else.
void WriteAsRead(const Damage& d, PF_ParamDef* def, PrParam* record) {
  *record = PrParam{};
  const double v = ValueFor(d, *def);
  if (d.kind == Kind::Slider) {
    const PF_FloatSliderDef& s = def->u.fs_d;
    const double read =
        std::isnan(v) ? s.dephault : std::clamp(v, double(s.valid_min), double(s.valid_max));
    def->u.fs_d.value = read;
    record->mType = kPrParamType_Float64, record->mFloat64 = read;
  } else if (d.kind == Kind::Angle) {
    def->u.ad.value = Fixed(v);
    const float degrees = float(v);
    record->mType = kPrParamType_Float32;
    record->mFloat32 = std::isnan(degrees) ? float(def->u.ad.dephault / 65536.0)
                                           : std::clamp(degrees, -32768.0f, 32768.0f);
  } else if (d.kind == Kind::Popup) {
    const int32_t stored = int32_t(v), items = def->u.pd.num_choices, dflt = def->u.pd.dephault;
    def->u.pd.value = stored >= 1 && stored <= items ? stored : dflt;
    record->mType = kPrParamType_Int32;
    record->mInt32 = stored >= 0 && stored < items ? stored : dflt - 1;
  } else {
    ADD_FAILURE() << "no value read as valid of this kind";
  }
}

// What GetParam of the video segment suite answers for the damaged parameters (index - 1);
// every other parameter is the host's own conversion of the instance's value.
std::map<int32_t, PrParam>& StoredGpuRecords() {
  static std::map<int32_t, PrParam> records;
  return records;
}

prSuiteError GetStoredParam(int32_t node, int32_t index, PrTime time, PrParam* param) {
  auto it = StoredGpuRecords().find(index);
  if (it == StoredGpuRecords().end()) return host::GetNodeParam(node, index, time, param);
  *param = it->second;
  return suiteError_NoError;
}

// The host's video segment suite with GetStoredParam in place of its GetParam, until
// RestoreHostSuite.
void OfferStoredParams() {
  static PrSDKVideoSegmentSuite suite = [] {
    const void* host = nullptr;
    host::BasicSuite()->AcquireSuite(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion4,
                                     &host);
    PrSDKVideoSegmentSuite copy = *static_cast<const PrSDKVideoSegmentSuite*>(host);
    host::BasicSuite()->ReleaseSuite(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion4);
    copy.GetParam = GetStoredParam;
    return copy;
  }();
  host::RegisterSuite(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion4, &suite);
  host::RegisterSuite(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion6, &suite);
}

void RestoreHostSuite() { host::RegisterVideoSegmentSuite(); }

// --- What a frame must be --------------------------------------------------------------------

using Pixel = std::tuple<float, float, float, float>;

// The colours an error frame is painted in, on the effect-API path or the GPU path.
std::set<Pixel> ErrorFramePalette(bool gpu) {
  const int32_t w = testing_support::kFrameWidth, h = testing_support::kFrameHeight;
  Frame painted(size_t(w) * size_t(h) * 4);
  if (gpu) {
    PaintErrorFrameGpu(painted.data(), w * 16, 16, w, h, 888888);
  } else {
    MyThreadInData job{};
    job.width = w, job.height = h, job.rowBytesOut = w * 16, job.dataOut = painted.data();
    PaintErrorFrameBgra32f(job, 888888);
  }
  std::set<Pixel> palette;
  for (size_t k = 0; k < painted.size(); k += 4)
    palette.insert({painted[k], painted[k + 1], painted[k + 2], painted[k + 3]});
  return palette;
}

// Every pixel in the error frame's colours, and more than one of them: the red fill and the
// yellow band across the middle, with the glyphs in black, show on any frame of more than one
// row. (A single pixel cannot tell: it may well be black.)
bool IsErrorFrame(const Frame& frame, bool gpu) {
  static const std::set<Pixel> palettes[2] = {ErrorFramePalette(false), ErrorFramePalette(true)};
  std::set<Pixel> seen;
  for (size_t k = 0; k < frame.size(); k += 4) {
    const Pixel p = {frame[k], frame[k + 1], frame[k + 2], frame[k + 3]};
    if (!palettes[gpu].count(p)) return false;
    seen.insert(p);
  }
  return seen.size() > 1;
}

size_t NonFiniteValues(const Frame& frame) {
  size_t count = 0;
  for (const float v : frame) count += !std::isfinite(v);
  return count;
}

// --- The test --------------------------------------------------------------------------------

struct GpuPath {
  const char* name;
  PrGPUDeviceFramework framework;
  bool float32;
};
const GpuPath kGpuPaths[] = {{"CUDA 32f", PrGPUDeviceFramework_CUDA, true},
                             {"OpenCL 16f", PrGPUDeviceFramework_OpenCL, false}};

class StoredValueTest : public testing::TestWithParam<std::tuple<Plugin, Group>> {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    host::ResetGpuDevices();
    effect = std::make_unique<testing_support::LoadedEffect>(ThePlugin().matchName);
    ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
    OfferStoredParams();
    for (size_t k = 0; k < std::size(kGpuPaths); ++k) {
      std::string error;
      if (!host::OpenGpuRenderSession(Instance(), kGpuPaths[k].framework, kGpuPaths[k].float32,
                                      &sessions[k], &error))
        GTEST_SKIP() << kGpuPaths[k].name << ": " << error;
      open[k] = true;
    }
  }

  void TearDown() override {
    for (size_t k = 0; k < std::size(kGpuPaths); ++k)
      if (open[k]) host::CloseGpuRenderSession(&sessions[k]);
    host::ClearGpuTransitionNodes();
    if (effect) host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    RestoreHostSuite();
    StoredGpuRecords().clear();
    host::ResetGpuDevices();
    CompatReset();
    CompatGlReset();
  }

  static const Plugin& ThePlugin() { return std::get<0>(GetParam()); }
  host::EffectInstance& Instance() { return effect->instance; }

  // The instance's parameters: `defaults` with the case's values written as each path stores
  // them or, `asRead`, as the reader reads them. False when no parameter takes any of them.
  bool Apply(const StoredCase& c, const std::vector<PF_ParamDef>& defaults, bool asRead) {
    Instance().params = defaults;
    StoredGpuRecords().clear();
    bool any = false;
    for (const Damage& d : c.damages) {
      for (size_t i = 1; i < defaults.size(); ++i) {
        PF_ParamDef& def = Instance().params[i];
        if (!OfKind(def, d.kind) || (d.name && std::strcmp(def.name, d.name) != 0)) continue;
        PrParam* record = &StoredGpuRecords()[int32_t(i) - 1];
        if (asRead)
          WriteAsRead(d, &def, record);
        else
          Write(d, Instance(), &def, record);
        any = true;
      }
    }
    return any;
  }

  // A frame of each path at kProgress from the sample clips on the instance's layer, each
  // within the bound of draws, finite and no error frame.
  std::vector<Frame> RenderEveryPath(LayerSize size, const std::string& where) {
    std::vector<Frame> frames;
    host::World clipA[2], clipB[2];
    for (const PrPixelFormat f : testing_support::kEffectApiFormats) {
      const int i = f == PrPixelFormat_BGRA_4444_32f;
      host::MakeWorld(&clipA[i], size.width, size.height, f);
      host::MakeWorld(&clipB[i], size.width, size.height, f);
      host::FillSampleFrame(&clipA[i], 0);
      host::FillSampleFrame(&clipB[i], 1);
      host::World out;
      host::MakeWorld(&out, size.width, size.height, f);
      drawsAsked = 0;
      EXPECT_EQ(host::RenderEffectFrame(Instance(), &clipA[i], &clipB[i], &out,
                                        host::TimeAtProgress(kProgress)),
                PF_Err_NONE)
          << where << testing_support::FormatName(f);
      frames.push_back(testing_support::Channels(out));
      ExpectSound(frames.back(), false, where + "effect API" + testing_support::FormatName(f));
    }
    for (size_t k = 0; k < std::size(kGpuPaths); ++k) {
      host::World out;
      host::MakeWorld(&out, size.width, size.height, PrPixelFormat_BGRA_4444_32f);
      drawsAsked = 0;
      EXPECT_EQ(host::RenderGpuWorlds(sessions[k], &clipA[1], &clipB[1], &out, kProgress),
                suiteError_NoError)
          << where << kGpuPaths[k].name;
      frames.push_back(testing_support::Channels(out));
      ExpectSound(frames.back(), true, where + kGpuPaths[k].name);
    }
    return frames;
  }

  static void ExpectSound(const Frame& frame, bool gpu, const std::string& what) {
    EXPECT_LE(drawsAsked, kDrawBound) << what;
    EXPECT_EQ(NonFiniteValues(frame), 0u) << what;
    EXPECT_FALSE(IsErrorFrame(frame, gpu)) << what;
  }

  std::unique_ptr<testing_support::LoadedEffect> effect;
  host::GpuRenderSession sessions[std::size(kGpuPaths)];
  bool open[std::size(kGpuPaths)] = {};
};

const char* const kPathNames[] = {"effect API 8-bit", "effect API float", kGpuPaths[0].name,
                                  kGpuPaths[1].name};

// Every case of the test's group on every path: the frame finishes within the bound of draws,
// holds only finite values and is no error frame. The cases read as valid values show exactly
// what the values they are read as show.
TEST_P(StoredValueTest, FramesFinishWithinTheirDrawsFiniteAndWithoutAnErrorFrame) {
  const Group group = std::get<1>(GetParam());
  std::vector<LayerSize> sizes = {kSmall};
  if (group == Group::Together)
    sizes.insert(sizes.end(), std::begin(kOddSizes), std::end(kOddSizes));
  for (const StoredCase& c : Cases()) {
    if (c.group != group) continue;
    for (const LayerSize size : sizes) {
      host::PlaceOnLayer(Instance(), size.width, size.height);
      const std::vector<PF_ParamDef> defaults = Instance().params;
      if (!Apply(c, defaults, false)) continue;
      const std::string where = std::string(c.name) + " on a " + std::to_string(size.width) +
                                " x " + std::to_string(size.height) + " layer, ";
      const std::vector<Frame> frames = RenderEveryPath(size, where);
      if (group == Group::ReadAsValid) {
        Apply(c, defaults, true);
        const std::vector<Frame> asRead = RenderEveryPath(size, where + "as read, ");
        for (size_t k = 0; k < frames.size(); ++k)
          EXPECT_EQ(testing_support::MaxDifference(frames[k], asRead[k]), 0.0f)
              << where << kPathNames[k] << ": as the value it is read as";
      }
      Instance().params = defaults;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, StoredValueTest,
    testing::Combine(testing::ValuesIn(kPlugins),
                     testing::Values(Group::Limits, Group::Huge, Group::NotFinite,
                                     Group::ReadAsValid, Group::Together)),
    [](const testing::TestParamInfo<std::tuple<Plugin, Group>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             GroupName(std::get<1>(info.param));
    });

}  // namespace
