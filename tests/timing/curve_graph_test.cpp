// Zizo's Curve Graph control, drawn by the real plug-in on the bundled host's recording Drawbot
// surface: what it draws for each curve, the panel colour rule, which events it draws for, and
// how it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/timing/easing.h"
#include "host/lib/drawing.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/support/curve_graph_checks.h"
#include "tests/support/plugin_fixture.h"

namespace {

using host::CustomUiEvent;
using host::CustomUiResult;
using host::DrawFigure;
using host::DrawOp;
using namespace testing_support;

constexpr int32_t kCurveGraph = 6, kType = 8, kBounces = 9, kInitialVelocity = 10,
                  kElasticity = 11, kFrequency = 12, kAmplitude = 13, kDecay = 14,
                  kPreventUndershoot = 15, kEaseIn = 16, kEaseOut = 17, kDissolveTime = 39,
                  kDissolveCenter = 40;

const char kMissingSuiteMessage[] = "Not able to acquire AEFX Suite.";

// The order in which the graph paints: the box, then the guides, the dissolve window and the
// curve.
enum OpIndex { kBox, kGuides, kDissolve, kCurve, kOpCount };

// y of each sample as the graph maps values: the range from min(0, samples) to max(1, samples)
// fills the 150-pixel height, y growing downwards.
std::vector<float> ExpectedY(const std::function<float(float)>& curve, float* lo, float* range) {
  std::vector<float> v;
  for (int i = 0; i < 250; ++i) v.push_back(curve(float(i) / 250));
  *lo = std::min(0.f, *std::min_element(v.begin(), v.end()));
  const float hi = std::max(1.f, *std::max_element(v.begin(), v.end()));
  *range = hi - *lo;
  std::vector<float> y;
  for (float value : v) y.push_back(150 * (1 - (value - *lo) / *range));
  return y;
}

void ExpectFigureAt(const DrawFigure& figure, const std::vector<float>& y) {
  ASSERT_EQ(figure.size(), y.size());
  for (size_t i = 0; i < y.size(); ++i) {
    EXPECT_EQ(figure[i].x, float(i));
    EXPECT_NEAR(figure[i].y, y[i], 1e-3) << "x = " << i;
  }
}

struct CurveCase {
  const char* name;
  int32_t type;
  std::vector<std::pair<int32_t, double>> sliders;
  bool preventUndershoot;
  std::function<float(float)> curve;
};

class CurveGraphTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    ASSERT_EQ(host::FindCustomControl(effect.instance), kCurveGraph);
    host::ClearCallCounts();
    host::ClearSuiteLog();
  }

  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }
  void SetSlider(int32_t index, double value) { Param(index).u.fs_d.value = value; }

  CustomUiResult Draw(const CustomUiEvent& event = CustomUiEvent{}) {
    return host::SendCustomUiEvent(effect.instance, event);
  }

  const PF_OutData& OutData() { return effect.instance.outData; }

  // For each case, on a fresh instance: with its Type, Prevent Undershoot and sliders, the graph
  // draws its curve.
  void ExpectCurves(const std::vector<CurveCase>& cases) {
    for (const CurveCase& c : cases) {
      SCOPED_TRACE(c.name);
      SetUp();
      Param(kType).u.pd.value = c.type;
      Param(kPreventUndershoot).u.bd.value = c.preventUndershoot;
      for (const auto& s : c.sliders) SetSlider(s.first, s.second);
      const CustomUiResult r = Draw();
      ASSERT_EQ(r.err, PF_Err_NONE);
      ASSERT_EQ(r.drawing.ops.size(), size_t(kOpCount));
      float lo, range;
      ExpectFigureAt(r.drawing.ops[kCurve].figures.at(0), ExpectedY(c.curve, &lo, &range));
    }
  }

  LoadedEffect effect{"AE_Kelda_Warp"};
};

TEST_F(CurveGraphTest, DefaultsDrawBoxGuidesDissolveWindowAndBezierCurve) {
  CustomUiEvent event;
  event.panel = {0x4000, 0x8000, 0xC000};
  const CustomUiResult r = Draw(event);
  ASSERT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.outFlags, PF_EO_HANDLED_EVENT);
  ExpectEverythingReleased(r);
  EXPECT_EQ(r.drawing.objectsMade, 6);  // three paths, three pens
  const std::vector<DrawOp>& ops = r.drawing.ops;
  ASSERT_EQ(ops.size(), size_t(kOpCount));

  // Every Bezier sample lies in 0 to 1, so the guides sit 1.5 pixels inside the box.
  ExpectBoxAndGuides(ops, event.panel);

  // Dissolve Time 40 % around the centre 10 %: the window runs from 0.06 to 0.46.
  const DrawOp& dissolve = ops[kDissolve];
  EXPECT_EQ(dissolve.penWidth, 2);
  ExpectColour(dissolve.colour, 0, 75 / 255.f, 112 / 255.f);
  ASSERT_EQ(dissolve.figures.size(), 1u);
  float lo, range;
  ExpectFigureAt(dissolve.figures[0],
                 ExpectedY([](float x) { return Smoothstep(0.06f, 0.46f, x); }, &lo, &range));
  EXPECT_FLOAT_EQ(dissolve.figures[0][0].y, 150);
  EXPECT_FLOAT_EQ(dissolve.figures[0][115].y, 0);

  const DrawOp& curve = ops[kCurve];
  EXPECT_EQ(curve.penWidth, 2);
  ExpectColour(curve.colour, 190 / 255.f, 190 / 255.f, 190 / 255.f);
  ASSERT_EQ(curve.figures.size(), 1u);
  const std::vector<float> y =
      ExpectedY([](float t) { return EaseBezier(t, 0.32f, 1.0f); }, &lo, &range);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(range, 1);
  ExpectFigureAt(curve.figures[0], y);
  EXPECT_EQ(curve.figures[0][0].x, 0);
  EXPECT_FLOAT_EQ(curve.figures[0][0].y, 150);
}

TEST_F(CurveGraphTest, EachTypeDrawsItsCurveFromItsOwnRows) {
  ExpectCurves({
      {"Bezier", 3, {{kEaseIn, 80}, {kEaseOut, 10}}, false,
       [](float t) { return EaseBezier(t, 0.8f, 0.1f); }},
      {"Overshoot", 2, {{kFrequency, 5}, {kAmplitude, 60}, {kDecay, 30}}, true,
       [](float t) { return EaseOvershoot(t, 5, 0.6f, 0.3f, 1, 1); }},
      // 2.5 bounces round half away from zero to 3; the graph draws the height itself.
      {"Bounce", 1, {{kBounces, 2.5}, {kInitialVelocity, 40}, {kElasticity, 30}}, false,
       [](float t) { return EaseBounce(t, 3, 0.4f, 0.3f); }},
  });
}

TEST_F(CurveGraphTest, StoredValuesOutsideTheRowsDrawTheCurveOfTheValuesTheyReadAs) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // A NaN reads as its row's default, a slider beyond its range as the nearest end, a Type
  // outside the list as Bezier, the default.
  ExpectCurves({
      {"Bounce", 1, {{kBounces, 1e30}, {kInitialVelocity, kNaN}, {kElasticity, 80}}, false,
       [](float t) { return EaseBounce(t, 20, 0.0f, 0.5f); }},
      {"Overshoot", 2, {{kFrequency, kNaN}, {kAmplitude, 1e30}, {kDecay, -kInf}}, false,
       [](float t) { return EaseOvershoot(t, 3, 1.0f, 0.0f, 1, 0); }},
      {"Type INT32_MIN", INT32_MIN, {{kEaseIn, kNaN}, {kEaseOut, 1e30}}, false,
       [](float t) { return EaseBezier(t, 0.32f, 1.0f); }},
  });
}

TEST_F(CurveGraphTest, OvershootAboveOneWidensTheRangeAndTouchesTheTop) {
  Param(kType).u.pd.value = 2;
  SetSlider(kAmplitude, 100);
  SetSlider(kDecay, 0);
  float lo, range;
  const std::vector<float> y =
      ExpectedY([](float t) { return EaseOvershoot(t, 3, 1.0f, 0.0f, 1, 0); }, &lo, &range);
  ASSERT_GT(range, 1.1f) << "the case must overshoot";

  const CustomUiResult r = Draw();
  ASSERT_EQ(r.err, PF_Err_NONE);
  ASSERT_EQ(r.drawing.ops.size(), size_t(kOpCount));
  const DrawFigure& curve = r.drawing.ops[kCurve].figures.at(0);
  ExpectFigureAt(curve, y);
  const auto peak = std::min_element(curve.begin(), curve.end(),
                                     [](auto& a, auto& b) { return a.y < b.y; });
  EXPECT_NEAR(peak->y, 0, 1e-3);
  EXPECT_NEAR(curve[0].y, 150 * (1 + lo / range), 1e-3);  // value 0 stays on the bottom

  // The guides stay at the values 0.99 and 0.01 of a 0-to-1 curve, scaled down with it.
  const std::vector<DrawFigure>& guides = r.drawing.ops[kGuides].figures;
  ASSERT_EQ(guides.size(), 2u);
  EXPECT_NEAR(guides[0][0].y, 150 - 150 * (std::fabs(lo) + 0.99) / range, 1e-3);
  EXPECT_NEAR(guides[1][0].y, 150 - 150 * (0.01 - lo / range), 1e-3);
  EXPECT_GT(guides[0][0].y, 10);

  // The dissolve window is scaled with the curve: its value 1 lies below the top.
  const DrawFigure& dissolve = r.drawing.ops[kDissolve].figures.at(0);
  EXPECT_NEAR(dissolve.back().y, 150 * (1 - (1 - lo) / range), 1e-3);
}

TEST_F(CurveGraphTest, DissolveWithoutWidthIsAStepAtItsCentre) {
  SetSlider(kDissolveTime, 0);
  SetSlider(kDissolveCenter, 40);
  const CustomUiResult r = Draw();
  ASSERT_EQ(r.err, PF_Err_NONE);
  ASSERT_EQ(r.drawing.ops.size(), size_t(kOpCount));
  const DrawFigure& dissolve = r.drawing.ops[kDissolve].figures.at(0);
  ASSERT_EQ(dissolve.size(), 250u);
  for (size_t i = 0; i < dissolve.size(); ++i)
    EXPECT_EQ(dissolve[i].y, i <= 99 ? 150 : 0) << "x = " << i;
}

struct VersionCase {
  PrAppVersion version;
  bool mapped;
};

TEST_F(CurveGraphTest, OnlyHostVersion11_0MapsThePanelColour) {
  const VersionCase cases[] = {
      {{11, 0}, true}, {{11, 1}, false}, {{12, 0}, false}, {{10, 0}, false}};
  CustomUiEvent event;
  event.panel = {0x2000, 0x6000, 0xF000};
  const uint16_t panel[3] = {event.panel.red, event.panel.green, event.panel.blue};
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.version.major) + "." + std::to_string(c.version.minor));
    host::Settings().version = c.version;
    const CustomUiResult r = Draw(event);
    ASSERT_EQ(r.err, PF_Err_NONE);
    ASSERT_FALSE(r.drawing.ops.empty());
    const DRAWBOT_ColorRGBA& bg = r.drawing.ops[kBox].colour;
    const float got[3] = {bg.red, bg.green, bg.blue};
    for (int ch = 0; ch < 3; ++ch) {
      const float v = panel[ch] / 65535.f;
      const float expected =
          c.mapped ? (v - 0.14999619f) / 0.20001526f * 0.023318414f + v * 0.733352f : v;
      EXPECT_FLOAT_EQ(got[ch], expected) << "channel " << ch;
    }
    EXPECT_EQ(bg.alpha, 1);
  }
}

TEST_F(CurveGraphTest, MissingAppInfoSuiteKeepsThePanelColourAndStillDraws) {
  host::Settings().version = {11, 0};
  host::SetSuiteMissing(kPrSDKAppInfoSuite);
  CustomUiEvent event;
  event.panel = {0x2000, 0x6000, 0xF000};
  const CustomUiResult r = Draw(event);
  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.outFlags, PF_EO_HANDLED_EVENT);
  ASSERT_EQ(r.drawing.ops.size(), size_t(kOpCount));
  ExpectColour(r.drawing.ops[kBox].colour, 0x2000 / 65535.f, 0x6000 / 65535.f, 0xF000 / 65535.f);
  EXPECT_TRUE(OutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
  EXPECT_STREQ(OutData().return_msg, kMissingSuiteMessage);
  ExpectEverythingReleased(r);
}

struct EventCase {
  const char* name;
  PF_EventType type;
  PF_WindowType window;
  PF_EffectArea area;
  int32_t outFlags;  // after the event; the host hands in 0x40
  bool drawingSuitesUsed;
};

TEST_F(CurveGraphTest, OnlyDrawEventsOfTheEffectWindowAreSeen) {
  const int32_t untouched = 0x40;
  const EventCase cases[] = {
      {"click in the effect window", PF_Event_DO_CLICK, PF_Window_EFFECT, PF_EA_CONTROL, untouched,
       false},
      {"draw in the composition window", PF_Event_DRAW, PF_Window_COMP, PF_EA_CONTROL,
       PF_EO_HANDLED_EVENT, false},
      {"draw in the layer window", PF_Event_DRAW, PF_Window_LAYER, PF_EA_CONTROL,
       PF_EO_HANDLED_EVENT, false},
      {"draw in another window", PF_Event_DRAW, PF_WindowType(3), PF_EA_CONTROL, untouched, false},
      {"draw of the row's title", PF_Event_DRAW, PF_Window_EFFECT, PF_EA_TITLE,
       PF_EO_HANDLED_EVENT, true},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::ClearSuiteLog();
    CustomUiEvent event;
    event.type = c.type;
    event.window = c.window;
    event.area = c.area;
    event.outFlags = untouched;
    ExpectNothingDrawn(Draw(event), c.outFlags);
    EXPECT_EQ(!host::SuiteLog().empty(), c.drawingSuitesUsed);
  }
}

TEST_F(CurveGraphTest, MissingSuiteStopsTheGraphAndReleasesWhatWasAcquired) {
  const char* suites[] = {kDRAWBOT_DrawSuite,    kDRAWBOT_SupplierSuite, kDRAWBOT_SurfaceSuite,
                          kDRAWBOT_PathSuite,    kPFEffectCustomUISuite, kPFAppSuite};
  for (const char* suite : suites) {
    SCOPED_TRACE(suite);
    host::ClearFaults();
    host::ClearCallCounts();
    host::SetSuiteMissing(suite);
    const CustomUiResult r = Draw();
    EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(r.outFlags, PF_EO_NONE);
    EXPECT_TRUE(r.drawing.ops.empty());
    EXPECT_EQ(r.drawing.objectsMade, 0);
    EXPECT_TRUE(OutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(OutData().return_msg, kMissingSuiteMessage);
    EXPECT_EQ(host::CallCount("GetAppInfo"), 0);
    ExpectEverythingReleased(r);
  }
}

TEST_F(CurveGraphTest, FailingCallStopsTheGraphAndEverythingMadeIsReleased) {
  ExpectFailuresStopTheGraph(
      [this] { return Draw(); },
      {
          {"PF_GetDrawingReference", 0, 0, 0},
          {"GetSupplier", 0, 0, 0},
          {"GetSurface", 0, 0, 0},
          {"PF_AppGetBgColor", 0, 0, 0},
          {"NewPath", 1, 1, 0},
          {"NewPen", 2, 5, 0},
          {"PaintRect", 0, 6, 0},
          {"MoveTo", 0, 6, 1},
          // 2 line-tos of the guides and 249 of the dissolve window go through; the curve's fail.
          {"LineTo", 300, 6, 1},
          {"StrokePath", 1, 6, 2},
      });
  // The host version is asked even when the colour query failed.
  host::ClearCallCounts();
  host::FailCall("PF_AppGetBgColor", 0x1234, 1);
  Draw();
  EXPECT_EQ(host::CallCount("GetAppInfo"), 1);
}

TEST_F(CurveGraphTest, EveryReleaseIsAttemptedAndTheFirstErrorWins) {
  // A failing release is returned, and the other five objects are still released.
  host::FailCall("ReleaseObject", 0x777, 1);
  CustomUiResult r = Draw();
  EXPECT_EQ(r.err, 0x777);
  EXPECT_EQ(r.outFlags, PF_EO_NONE);
  EXPECT_EQ(host::CallCount("ReleaseObject"), 6);
  EXPECT_EQ(r.drawing.objectsReleased, 5);
  EXPECT_EQ(host::OutstandingSuites(), 0);

  // An earlier drawing error stays the result when a release fails after it.
  host::ClearFaults();
  host::ClearCallCounts();
  host::FailCall("LineTo", 0x555, 1, 10);
  host::FailCall("ReleaseObject", 0x777, 1);
  r = Draw();
  EXPECT_EQ(r.err, 0x555);
  EXPECT_EQ(host::CallCount("ReleaseObject"), 6);
}

}  // namespace
