// What every OpenGL transition's frames share, held once over a table with a row per plug-in:
// progress 0 shows the first clip and progress 1 shows clip B whatever the settings, on the
// effect-API path in 8-bit and float and on the GPU path (CUDA and OpenCL, 32-bit and 16-bit
// device frames); motion blur at the ends equals no motion blur; opaque clips give frames of
// alpha exactly 1 but where a setting shows transparent edges; a missing clip stands in as
// transparent black; a new slot builds each of its programs once, a failed build or context
// paints its code and the next frame sets the slot up again; global setdown leaves no window or
// context behind; and the GPU path agrees with the float effect-API path. What only one
// transition does lives in its own render test.
#include <compat_control.h>
#include <compat_gl_control.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "effects/dezarir/dezarir_params.h"
#include "effects/grunge/grunge_params.h"
#include "effects/kaleido/kaleido_params.h"
#include "effects/lens_blur/lens_blur_params.h"
#include "effects/page_peel/page_peel_params.h"
#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "effects/slice/slice_params.h"
#include "effects/split/split_params.h"
#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "effects/warp/warp_params.h"
#include "framework/host/param_frame.h"
#include "framework/render/gl.h"
#include "tests/dezarir/dezarir_settings.h"
#include "tests/grunge/grunge_settings.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t W = kFrameWidth, H = kFrameHeight;
// Error frames show their code's six digits from 59 pixels left of the frame's centre to 59
// right of it: a narrower frame cuts the last digit off, and with it the difference between a
// failed vertex shader, fragment shader and link. The failing frames are that wide.
constexpr int32_t kCodeWidth = 128, kCodeHeight = 72;

// --- Building the rows ------------------------------------------------------------------------

// Every combination of one case from each list, its settings joined and its name made of theirs.
std::vector<Settings> Product(const std::vector<std::vector<Settings>>& lists) {
  std::vector<Settings> out = {{"", {}}};
  for (const std::vector<Settings>& list : lists) {
    std::vector<Settings> next;
    for (const Settings& before : out) {
      for (const Settings& s : list) {
        Settings joined = before;
        joined.name += (joined.name.empty() ? "" : ", ") + s.name;
        joined.values.insert(joined.values.end(), s.values.begin(), s.values.end());
        next.push_back(joined);
      }
    }
    out = next;
  }
  return out;
}

// One case for each value of the control at `index`, named "<label> <value>".
std::vector<Settings> Each(int32_t index, const std::string& label,
                           const std::vector<double>& values) {
  std::vector<Settings> out;
  for (const double v : values) {
    std::string number = std::to_string(v);
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    out.push_back({label + " " + number, {{index, v}}});
  }
  return out;
}

// The items `first` to `last` of a popup, or the states of a checkbox.
std::vector<Settings> Items(int32_t index, const std::string& label, int32_t first, int32_t last) {
  std::vector<double> values;
  for (int32_t v = first; v <= last; ++v) values.push_back(v);
  return Each(index, label, values);
}

// The lists one after the other.
template <class Case>
std::vector<Case> Joined(const std::vector<std::vector<Case>>& lists) {
  std::vector<Case> out;
  for (const std::vector<Case>& list : lists) out.insert(out.end(), list.begin(), list.end());
  return out;
}

// --- The table's columns ----------------------------------------------------------------------

// The clip the first frame of the transition shows with the defaults.
enum class First { ClipA, ClipB };

// The ends: how far each end's frame may stray from its clip; the clip progress 0 shows; and the
// cases, each over the defaults, that the ends must not depend on, on the effect-API path and on
// the GPU path. Between them the cases of each path set every item of every popup a user sees.
struct Ends {
  EndTolerances tolerances;
  First first;
  std::vector<Settings> effectApi, gpu;
};

// Motion blur: the checkbox that turns it on (0: the transition has none); the cases, each over
// the defaults, at whose ends the frames with it equal those without; and how far float frames
// may differ, their samples' sum rounding in the last bits (8-bit samples, half floats, sum
// exactly).
struct MotionBlur {
  int32_t enable = 0;
  std::vector<Settings> cases;
  float floatTolerance = 0;
};

// Settings over the defaults and the progress values at which their frames are looked at, as
// whole frames or as the upper field of interlaced footage.
struct AlphaCase {
  Settings settings;
  std::vector<double> progress;
  bool field = false;
};

// The clips of the opacity checks: the sample clips, or light clip A and saturated clip B, whose
// mixes stay light where a fringe darkened towards transparent black would not.
enum class Clips { Sample, LightAndSaturated };
// Cases whose frames stay opaque: alpha exactly 1 in every pixel, in 8-bit, float and device
// frames alike (1 is a half float too), unless the row allows it to stray from 1 by a tolerance
// on the effect-API path or on the devices.
struct Opaque {
  std::vector<AlphaCase> cases;
  float effectApiTolerance = 0, deviceTolerance = 0;
};
// Cases that legitimately show transparent edges: their frames' lowest alpha at most `ceiling`.
struct Transparent {
  std::vector<AlphaCase> cases;
  float ceiling = 0;
};
struct Alpha {
  Clips clips;
  Opaque opaque;
  Transparent transparent;
};

// A step of a frame that GL refuses as a driver short of memory refuses it (compat_gl_control.h):
// the call, the codes the frame may then show (GL_OUT_OF_MEMORY is their last digit; a buffer
// is a mesh's or, on the GPU path, a transfer's), and whether only the frame's first such call
// is made to fail (its framebuffer's check: later checks of an effect's own attachments may fall
// back by design).
struct StepFault {
  const char* call;
  std::vector<RenderErrorCode> codes;
  bool firstOnly = false;
};
const std::vector<StepFault> kStepFaults = {
    {"glTexImage2D", {TextureNotMadeBase + 5}},
    {"glGenerateMipmapEXT", {TextureNotMadeBase + 5}},
    {"glRenderbufferStorageEXT", {RenderbufferNotMadeBase + 5}},
    {"glBufferData", {MeshBufferNotMadeBase + 5, PixelBufferNotMadeBase + 5}},
    {"glMapBuffer", {PixelBufferNotMappedBase + 5}},
    {"glUnmapBuffer", {PixelBufferNotMappedBase + 5}},
    {"glReadPixels", {ReadbackFailedBase + 5}},
    {"glCheckFramebufferStatusEXT", {FramebufferIncomplete}, true},
};

// A new slot's setup made to fail, and the code its frame then shows: the `skip + 1`-th call of
// `call` fails (shader builds fail as compat_gl_control.h says; a refused allocation leaves
// GL_OUT_OF_MEMORY), or, with `glVersion`, every context reports that version.
struct SetupFault {
  const char* what;
  const char* call;
  unsigned skip;
  RenderErrorCode code;
  const char* glVersion = nullptr;
};

// A new slot of one path: the programs it builds, and the faults of its setup.
struct Slot {
  unsigned programs;
  std::vector<SetupFault> faults;
};
// Building the slots: the progress values of the failing frames, and the slots of the effect-API
// path and of the GPU path.
struct Builds {
  std::vector<double> progress;
  Slot effectApi, gpu;
};

// A case of the GPU path held to the effect-API float path: settings over the defaults, the
// progress values at which the two paths' frames are compared, and the pixel aspect of both.
struct AgreementCase {
  std::string name;
  std::vector<Setting> values;
  std::vector<double> progress;
  PF_RationalScale pixelAspect{1, 1};
};
// How far the two paths' frames may differ: the largest difference of a channel and the RMS of
// the differences over the whole frame, with 32-bit and with 16-bit float device frames.
struct AgreementBounds {
  float max32, max16;
  double rms32, rms16;
};
// The GPU path held to the effect-API float path: the cases (the first also with every popup
// item) and the bounds.
struct Agreement {
  std::vector<AgreementCase> cases;
  AgreementBounds bounds;
};

struct Transition {
  const char* name;  // in the tests' names
  const char* matchName;
  Ends ends;
  MotionBlur motionBlur;
  Alpha alpha;
  Builds builds;
  Agreement agreement;
};

void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }

// --- The rows' cases --------------------------------------------------------------------------

// Zizo: at both ends every sample lands on one clip, read at its own texels.
const std::vector<Settings> kWarpEnds =
    Product({{{"from off its apex, undershooting",
               {{WarpPreventUndershoot, 0}, {WarpInitialVelocity, 37}}}},
             Items(WarpType, "type", 1, 3),
             Items(WarpEdgeBehavior, "edge", 1, 5),
             Items(WarpEnableMotionBlur, "blur", 0, 1)});
const std::vector<Settings> kWarpGpuEnds = Joined<Settings>(
    {Product({Items(WarpType, "type", 1, 3), Each(WarpEdgeBehavior, "edge", {2, 4, 5}),
              Items(WarpEnableMotionBlur, "blur", 0, 1)}),
     Each(WarpEdgeBehavior, "edge", {1, 3})});
const std::vector<AgreementCase> kWarpAgreement = {
    {"moved, turned and tilted about a pivot off the centre, unblurred",
     {{WarpMove, W * 0.3, H * -0.2},
      {WarpPivotPoint, W * 0.3, H * 0.7},
      {WarpRotation, 40},
      {WarpScale, 300},
      {WarpTimedMove, W * 0.25, H * 0.1},
      {WarpTimedRotation, -60},
      {WarpTimedScale, 200},
      {WarpFlipX, 15},
      {WarpFlipY, -5},
      {WarpEnableMotionBlur, 0}},
     {0.3, 0.6},
     {4, 3}},
    {"overshoot, undershoot prevented, full blur, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {WarpType, 2},  // Overshoot, counted from 1 as stored
      {WarpFrequency, 5},
      {WarpAmplitude, 60},
      {WarpDecay, 30},
      {WarpPreventUndershoot, 1},
      {WarpTimedMove, W * -0.2, H * 0.3},
      {WarpMotionBlur, 100},
      {WarpDissolveTime, 80},
      {WarpDissolveCenter, 60}},
     {0.4},
     {10, 11}},
    {"bounce from a velocity",
     {{WarpType, 1},  // Bounce, counted from 1 as stored
      {WarpBounces, 3},
      {WarpInitialVelocity, 60},
      {WarpElasticity, 40},
      {WarpEaseIn, 70},
      {WarpEaseOut, 20}},
     {0.25, 0.7},
     {1, 1}},
    {"defaults", {}, {0.1, 0.3, 0.6}},
};

// Vazud: layouts, orders and motion blurs; at both ends every strip shows one clip at rest.
const std::vector<Settings> kSliceLayouts = {
    {"defaults", {}},
    {"angle 30", {{SliceAngle, 30}}},
    {"angle 90, 2 slices", {{SliceAngle, 90}, {SliceSlices, 2}}},
    {"angle -135, 32 slices", {{SliceAngle, -135}, {SliceSlices, 32}}},
    {"random order", {{SliceRandom, 1}, {SliceSeed, 77}}},
    {"horizontal off, delay 0", {{SliceHorizontal, 0}, {SliceDelay, 0}}},
    {"start centre 60, end centre 30", {{SliceStartCenter, 60}, {SliceEndCenter, 30}}},
    {"motion blur off", {{SliceEnableMotionBlur, 0}}},
    {"full motion blur, wide burn", {{SliceMotionBlur, 100}, {SliceBurnWidth, 100}}},
};
// Every sample of every pixel is covered by exactly one strip. Along a lane it is a strip's
// picture or, where clip A's strip has left before clip B's arrives (the corner lanes at oblique
// angles), the nearer picture's edge pixels drawn out by the clamped wrap; across the lanes it is
// the strip of the sample's own lane, and the outer lanes reach past the rim however far the
// jitter moves them. So two opaque clips give alpha 1, not a little less where one sample of a
// pixel finds no strip. The cases turn the cuts through whole diagonals of pixel centres (45 and
// 135 degrees) and at odd angles, with few and many slices in both orders, and render fields
// (half the pixel aspect: the jitter then reaches more than half a pixel across).
const std::vector<double> kSliceOpaqueProgress = {0.1, 0.25, 0.5, 0.75, 0.9};
const std::vector<AlphaCase> kSliceOpaque = {
    {{"defaults", {}}, kSliceOpaqueProgress},
    {{"defaults", {}}, kSliceOpaqueProgress, true},
    {{"90 degrees", {{SliceAngle, 90}}}, kSliceOpaqueProgress, true},
    {{"30 degrees, 32 slices", {{SliceAngle, 30}, {SliceSlices, 32}}}, kSliceOpaqueProgress},
    {{"45 degrees, 32 slices one way in random order",
      {{SliceAngle, 45},
       {SliceSlices, 32},
       {SliceHorizontal, 0},
       {SliceRandom, 1},
       {SliceSeed, 7}}},
     kSliceOpaqueProgress},
    {{"45 degrees, 16 slices", {{SliceAngle, 45}, {SliceSlices, 16}}}, kSliceOpaqueProgress, true},
    {{"135 degrees, 16 slices one way",
      {{SliceAngle, 135}, {SliceSlices, 16}, {SliceHorizontal, 0}}},
     kSliceOpaqueProgress},
    {{"135 degrees, 32 slices in random order",
      {{SliceAngle, 135}, {SliceSlices, 32}, {SliceRandom, 1}, {SliceSeed, 7}}},
     kSliceOpaqueProgress,
     true},
    {{"-135 degrees, 16 slices", {{SliceAngle, -135}, {SliceSlices, 16}}}, kSliceOpaqueProgress},
    {{"17 degrees, 2 slices in random order",
      {{SliceAngle, 17}, {SliceSlices, 2}, {SliceRandom, 1}, {SliceSeed, 3}}},
     kSliceOpaqueProgress},
    {{"-61 degrees, 11 slices", {{SliceAngle, -61}, {SliceSlices, 11}}},
     kSliceOpaqueProgress,
     true},
};
const std::vector<AgreementCase> kSliceAgreement = {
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
    // On the GPU path texture red holds the frame's blue: an orange glow comes out orange on both.
    {"orange burn, 40 wide", {{SliceBurnColor, 0xff8000}, {SliceBurnWidth, 40}}, {0.2, 0.5, 0.7}},
};

// Zodovi: each end reads one clip at its own texels and the composite is at rest.
const std::vector<Settings> kGrungeGpuEnds = Joined<Settings>(
    {kGrungeSettings,
     {{"rolled, cut", {{GrungeRoll, 3}, {GrungeDissolveTime, 0}}},
      {"rolled, whole dissolve", {{GrungeRoll, 3}, {GrungeDissolveTime, 100}}},
      Product({{kGrungeEverything}, {{"whole dissolve", {{GrungeDissolveTime, 100}}}}})[0]}});
std::vector<AlphaCase> GrungeOpaque() {
  std::vector<AlphaCase> cases = {{kGrungeSettings[0], {0.2, 0.3, 0.45, 0.5, 0.7, 0.8}}};
  for (size_t i = 1; i < kGrungeSettings.size(); ++i)
    cases.push_back({kGrungeSettings[i], {0.2, 0.45, 0.5, 0.8}});
  return cases;
}
const std::vector<AgreementCase> kGrungeAgreement = {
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
    // The textures' channel order differs on the GPU path: an orange tint shows whether the
    // colour lands on the same channels.
    {"orange tint", {{GrungeColor, 0xff8000}, {GrungeColorize, 100}}, {0.3, 0.45, 0.6}},
};

// Voda Vede: where and how the page goes, in both modes, with either clip on the back.
const std::vector<Settings> kPagePeelEnds = Product(
    {{{"defaults", {}},
      {"Radius 0", {{PagePeelRadius, 0}}},
      {"Radius 100", {{PagePeelRadius, 100}}},
      {"straight up", {{PagePeelAngle, 0}, {PagePeelAnimationAngle, 0}}},
      {"turning far", {{PagePeelRadius, 60}, {PagePeelAngle, 45}, {PagePeelAnimationAngle, -200}}}},
     Items(PagePeelMode, "mode", 1, 2),
     Items(PagePeelBackSide, "back", 1, 2),
     Items(PagePeelEnableMotionBlur, "blur", 0, 1),
     {{"Motion Blur 100", {{PagePeelMotionBlur, 100}}}}});
const std::vector<Settings> kPagePeelGpuEnds = Joined<Settings>(
    {Product({Items(PagePeelMode, "mode", 1, 2), Items(PagePeelEnableMotionBlur, "blur", 0, 1)}),
     Each(PagePeelBackSide, "back", {2})});
const std::vector<AgreementCase> kPagePeelAgreement = {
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
    // The device frames' channel order differs: a red back colour shows that the back is tinted
    // the same on both.
    {"red outgoing back, shadow 60",
     {{PagePeelColor, 0xff0000},
      {PagePeelColorize, 60},
      {PagePeelBackSide, 2},
      {PagePeelShadow, 60}},
     {0.2, 0.5, 0.8}},
};

// Split: cuts through points on and off the centre, both modes and edge behaviours.
const std::vector<Settings> kSplitEnds = Product(
    {{{"Move 300", {{SplitMove, 300}}}},
     {{"angle -7.5 through the centre", {{SplitAngle, -7.5}, {SplitSplitPoint, W * 0.5, H * 0.5}}},
      {"angle 40 near a corner", {{SplitAngle, 40}, {SplitSplitPoint, W * 0.2, H * 0.9}}},
      {"angle 90 on the right edge", {{SplitAngle, 90}, {SplitSplitPoint, W * 1.0, H * 0.3}}}},
     Items(SplitMode, "mode", 1, 2),
     Items(SplitEdgeBehavior, "edge", 1, 2),
     Items(SplitEnableMotionBlur, "blur", 0, 1)});
const Settings kSplitOffCentre = {"angle 25 from a point off the centre",
                                  {{SplitAngle, 25}, {SplitSplitPoint, W * 0.4, H * 0.6}}};
// The picture behind reads far outside itself, and so do the pieces' far parts.
const Settings kSplitFarOut = {"picture behind far out", {{SplitMove, 400}, {SplitStretch, 0}}};
const std::vector<AgreementCase> kSplitAgreement = {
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
    {kSplitOffCentre.name, kSplitOffCentre.values, {0.2, 0.5, 0.85}},
};

// Vudurad Iror: angles, stretches, the switches, edge behaviours and exposures; at both ends the
// streaks are empty.
Settings StretchWipeCase(double angle, double stretch, int32_t stretchA, int32_t stretchB,
                         int32_t edge, double exposure) {
  return {"angle " + std::to_string(angle) + " stretch " + std::to_string(stretch) + " switches " +
              std::to_string(stretchA) + std::to_string(stretchB) + " edge " +
              std::to_string(edge) + " exposure " + std::to_string(exposure),
          {{StretchWipeAngle, angle},
           {StretchWipeStretch, stretch},
           {StretchWipeStretchClipA, double(stretchA)},
           {StretchWipeStretchClipB, double(stretchB)},
           {StretchWipeEdgeBehavior, double(edge)},
           {StretchWipeExposure, exposure}}};
}
const std::vector<Settings> kStretchWipeStretches = {
    StretchWipeCase(0, 25, 1, 1, 1, 10),    StretchWipeCase(90, 100, 1, 1, 2, 100),
    StretchWipeCase(-30, 0, 1, 0, 3, 50),   StretchWipeCase(135, 60, 0, 1, 1, 0),
    StretchWipeCase(270, 100, 0, 0, 2, 10), StretchWipeCase(217.5, 40, 1, 1, 3, 100),
};
const std::vector<AgreementCase> kStretchWipeAgreement = {
    {"oblique, only clip B stretched, bright, unblurred",
     {{StretchWipeAngle, 120},
      {StretchWipeStretch, 70},
      {StretchWipeStretchClipA, 0},
      {StretchWipeEnableMotionBlur, 0},
      {StretchWipeExposure, 80},
      {StretchWipeEdgeBehavior, 2}},
     {0.35, 0.6},
     {4, 3}},
    {"steep, only clip A stretched, full blur, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {StretchWipeAngle, -60},
      {StretchWipeStretchClipB, 0},
      {StretchWipeMotionBlur, 100}},
     {0.5},
     {10, 11}},
    // The GPU path's textures hold the frame's blue in red, which no shader mixes.
    {"exposure 60 at angle 30",
     {{StretchWipeExposure, 60}, {StretchWipeAngle, 30}},
     {0.2, 0.45, 0.7}},
};
const Settings kStretchWipeBright = {
    "bright at 30 degrees",
    {{StretchWipeStretch, 100}, {StretchWipeExposure, 100}, {StretchWipeAngle, 30}}};

// Dezarir: its first step shows clip B. End 0 holds the completion at 0 in every step, so that
// every step draws the same random values; the first ten frames are its first ten steps.
Settings Still(const Settings& s) { return Product({{s}, {{"still", {{EndParam, 0}}}}})[0]; }
const std::vector<double> kDezarirFirstSteps = {0,     0.001, 0.002, 0.003, 0.004,
                                                0.005, 0.006, 0.007, 0.008, 0.009};
const std::vector<double> kDezarirAgreementSteps = {0, 0.001, 0.002, 0.003, 0.008};
const std::vector<AgreementCase> kDezarirAgreement = {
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
    // The GPU textures' channel order differs, which no step tells apart.
    {"still", Still(kDezarirDefaults).values, kDezarirAgreementSteps},
    {"moving, still", Still(kDezarirMoving).values, kDezarirAgreementSteps},
    {"graded, still", Still(kDezarirGraded).values, kDezarirAgreementSteps},
    {"everything, still", Still(kDezarirEverything).values, kDezarirAgreementSteps},
};

// Lens Blur: at both ends every bokeh sample reads its own texel and the gain and split are off.
Settings Defocus(double blur, double blades, double roundness, double rotation, double diffraction,
                 double highlights, double split, double dissolve, int32_t edge) {
  return {"blur " + std::to_string(blur) + " blades " + std::to_string(blades) + " diffraction " +
              std::to_string(diffraction) + " highlights " + std::to_string(highlights) +
              " split " + std::to_string(split) + " dissolve " + std::to_string(dissolve) +
              " edge " + std::to_string(edge),
          {{LensBlurBlur, blur},
           {LensBlurIrisBlades, blades},
           {LensBlurIrisRoundness, roundness},
           {LensBlurRotation, rotation},
           {LensBlurDiffractionRings, diffraction},
           {LensBlurHighlights, highlights},
           {LensBlurRgbSplit, split},
           {LensBlurDissolveTime, dissolve},
           {LensBlurEdgeBehavior, double(edge)}}};
}
const std::vector<Settings> kLensBlurDefocuses = {
    Defocus(30, 5, 25, 55, 50, 90, 20, 40, 2),  // the defaults
    Defocus(100, 3, 0, -45, 100, 100, 100, 0, 1),
    Defocus(0, 10, 100, 0, 100, 0, 0, 100, 3),
    Defocus(65, 7.5, 60, 200, 0, 50, 70, 20, 4),
};
// Full blur reaches past the frame's edges in the middle, where Edge Behavior answers.
const Settings kLensBlurReaching = {"full blur and split",
                                    {{LensBlurBlur, 100}, {LensBlurRgbSplit, 100}}};
const Settings kLensBlurAtFull = {
    "blur, highlights and split at full",
    {{LensBlurBlur, 100}, {LensBlurHighlights, 100}, {LensBlurRgbSplit, 100}}};
const std::vector<AgreementCase> kLensBlurAgreement = {
    {"seven round blades turned, strong rings and split",
     {{LensBlurBlur, 80},
      {LensBlurIrisBlades, 7},
      {LensBlurIrisRoundness, 70},
      {LensBlurRotation, 20},
      {LensBlurDiffractionRings, 90},
      {LensBlurHighlights, 40},
      {LensBlurRgbSplit, 70},
      {LensBlurDissolveTime, 70},
      {LensBlurEdgeBehavior, 3}},
     {0.3, 0.6},
     {4, 3}},
    {"three sharp blades, no rings, a window",
     {{StartParam, 10},
      {EndParam, 60},
      {LensBlurIrisBlades, 3},
      {LensBlurIrisRoundness, 0},
      {LensBlurRotation, -75},
      {LensBlurDiffractionRings, 0}},
     {0.45},
     {10, 11}},
    // The GPU textures hold the frame's blue in red, for which the split trades red's and
    // blue's scales.
    {kLensBlurAtFull.name, kLensBlurAtFull.values, {0.3, 0.5, 0.7}},
};

// Kaleido: at both ends the frame is one upright copy of one clip. Half-turn settings (Rotation,
// Inner Rotation) whose sum of magnitudes is even and odd: every odd sum leaves the pattern, and
// clip B in it, upside down unless the wipe mirrors B to match.
const std::vector<Settings> kKaleidoTurns = {
    {"turns -1 and 1", {{KaleidoRotation, -1}, {KaleidoInnerRotation, 1}}},
    {"turns 0 and 1", {{KaleidoRotation, 0}, {KaleidoInnerRotation, 1}}},
    {"turns 2 and -1", {{KaleidoRotation, 2}, {KaleidoInnerRotation, -1}}},
    {"turns 0 and 0", {{KaleidoRotation, 0}, {KaleidoInnerRotation, 0}}},
    {"turns -0.5 and 0", {{KaleidoRotation, -0.5}, {KaleidoInnerRotation, 0}}},
};
const Settings kKaleidoUnblurred = {"unblurred", {{KaleidoEnableMotionBlur, 0}}};
// A zoom centre off the picture's centre with an odd number of inner half-turns; every segment
// count; wipes that jump, span the whole transition, or feather across the frame.
Settings KaleidoPattern(const std::string& what, int32_t segments, double centerX, double centerY,
                        double wipeAngle, double feather, double wipeTime) {
  return {what,
          {{KaleidoEnableMotionBlur, 0},
           {KaleidoSegments, double(segments)},
           {KaleidoInnerZoomCenter, centerX / 100 * W, centerY / 100 * H},
           {KaleidoWipeAngle, wipeAngle},
           {KaleidoWipeFeather, feather},
           {KaleidoWipeTime, wipeTime}}};
}
const std::vector<Settings> kKaleidoEnds = Joined<Settings>(
    {Product({{kKaleidoUnblurred}, Items(KaleidoMotion, "motion", 1, 5), kKaleidoTurns}),
     {KaleidoPattern("8 segments, centre at the corner", 1, 0, 0, 0, 20, 50),
      KaleidoPattern("12 segments, centre outside", 2, 130, -20, 90, 0, 0),
      KaleidoPattern("20 segments, oblique full feather", 4, 20, 70, 33, 100, 100),
      KaleidoPattern("24 segments", 5, 50, 50, -135, 50, 30),
      KaleidoPattern("28 segments", 6, 75, 25, 180, 5, 70)}});
const std::vector<Settings> kKaleidoGpuEnds =
    Joined<Settings>({Product({{kKaleidoUnblurred},
                               Each(KaleidoMotion, "motion", {1, 2, 5}),
                               {kKaleidoTurns[0], kKaleidoTurns[1]}}),
                      Product({{kKaleidoUnblurred}, Each(KaleidoMotion, "motion", {3, 4})}),
                      Product({{kKaleidoUnblurred}, Items(KaleidoSegments, "segments", 1, 6)})});
const std::vector<AgreementCase> kKaleidoAgreement = {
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
    {"defaults", {}, {0.2, 0.55}},
};

// Plateau Wipe: at the ends the clip at rest is read at its own texels.
const std::vector<Settings> kPlateauWipeSettings = {
    {"defaults", {}},
    {"hard wipe, no blur", {{PlateauWipeWipeFeather, 0}, {PlateauWipeEnableMotionBlur, 0}}},
    {"flat planes", {{PlateauWipeLiftClipA, 0}, {PlateauWipeLiftClipB, 0}}},
    {"full grading in orange",
     {{PlateauWipeColor, 0xff8000},
      {PlateauWipeDesaturate, 100},
      {PlateauWipeContrast, 100},
      {PlateauWipeColorize, 100},
      {PlateauWipeLiftClipB, 100}}},
    {"steep, turning, full blur",
     {{PlateauWipeAngle, -75},
      {PlateauWipeAnimationAngle, 200},
      {PlateauWipeMotionBlur, 100},
      {PlateauWipeWipeFeather, 100}}},
};
std::vector<AgreementCase> PlateauWipeAgreement() {
  std::vector<AgreementCase> cases = {{"steep, clip B lifted high, graded blue, unblurred",
                                       {{PlateauWipeLiftClipA, 30},
                                        {PlateauWipeLiftClipB, 90},
                                        {PlateauWipeAngle, -50},
                                        {PlateauWipeAnimationAngle, 120},
                                        {PlateauWipeWipeFeather, 80},
                                        {PlateauWipeDesaturate, 40},
                                        {PlateauWipeContrast, 60},
                                        {PlateauWipeColorize, 80},
                                        {PlateauWipeColor, 0x2060ff},
                                        {PlateauWipeEnableMotionBlur, 0}},
                                       {0.3, 0.65},
                                       {4, 3}},
                                      {"graded orange, full blur, a window",
                                       {{StartParam, 10},
                                        {EndParam, 60},
                                        {PlateauWipeColorize, 50},
                                        {PlateauWipeColor, 0xff8000},
                                        {PlateauWipeMotionBlur, 100}},
                                       {0.5},
                                       {10, 11}}};
  // The GPU textures' channel order differs, which the grading must not notice.
  for (const Settings& s : kPlateauWipeSettings)
    cases.push_back({s.name, s.values, {0.2, 0.5, 0.8}});
  return cases;
}
std::vector<AlphaCase> WithProgress(const std::vector<Settings>& settings,
                                    const std::vector<double>& progress) {
  std::vector<AlphaCase> cases;
  for (const Settings& s : settings) cases.push_back({s, progress});
  return cases;
}

// The agreement bounds of most rows: the same passes on the same GL, with a 16-bit device frame
// rounding the clips and the result to half floats.
constexpr AgreementBounds kHalfFloatRounding = {1e-4f, 4e-3f, 1e-5, 1e-3};
const std::vector<double> kAtStart = {0.0};

// --- The table --------------------------------------------------------------------------------

const Transition kTransitions[] = {
    {"Warp", "AE_Kelda_Warp",
     Ends{{1.0f / 255, 2e-4f, 2e-4f, 1e-3f}, First::ClipA, kWarpEnds, kWarpGpuEnds},
     MotionBlur{WarpEnableMotionBlur, {{"144 samples", {{WarpMotionBlur, 100}}}}, 1e-5f},
     // Every edge behaviour but Transparent fills the whole frame; Transparent shows its border
     // wherever a clip has left the frame.
     Alpha{Clips::Sample,
           Opaque{WithProgress(Items(WarpEdgeBehavior, "edge", 1, 4), {0.25, 0.5, 0.75})},
           Transparent{WithProgress(Items(WarpEdgeBehavior, "edge", 5, 5), {0.25, 0.5, 0.75}),
                       0.98f}},
     // The mesh pass is the first program a new effect-API slot builds; a new GPU slot builds
     // the input prepass and the framework's three before it.
     Builds{kAtStart,
            Slot{3,
                 {{"MeshVertex", "glCompileShader:vertex", 0, 400280},
                  {"MeshFragment", "glCompileShader:fragment", 0, 400281},
                  {"MeshLink", "glLinkProgram", 0, 400282}}},
            Slot{6,
                 {{"InputPrepass", "glCompileShader:vertex", 0, InputPrepassBase},
                  {"Mesh", "glCompileShader:vertex", 4, 400280},
                  {"Resolve", "glCompileShader:vertex", 5, MotionBlurResolvePassBase}}}},
     Agreement{kWarpAgreement, kHalfFloatRounding}},

    {"Slice", "AE_Kelda_Slice",
     Ends{{1.0f / 255, 2e-4f, 2e-4f, 1e-3f}, First::ClipA, kSliceLayouts,
          {kSliceLayouts[0], kSliceLayouts[1], kSliceLayouts[4], kSliceLayouts[7]}},
     MotionBlur{SliceEnableMotionBlur, {{"96 and 12 samples", {{SliceMotionBlur, 100}}}}, 1e-5f},
     Alpha{Clips::LightAndSaturated, Opaque{kSliceOpaque}, Transparent{}},
     // The effect-API slot builds burn, step, blend, input prepass, mesh, motion blur and
     // directional blur, then the variants of the burn, mesh and step programs (upright and open
     // burn, upright and open mesh, upright step), whose failures carry their pass's code; the
     // GPU slot the input prepass and the framework's three, then all but the effect-API
     // slot's own prepass.
     Builds{kAtStart,
            Slot{12,
                 {{"GlVersion20", nullptr, 0, 800200, "2.0 Mesa"},
                  {"Burn", "glCompileShader:fragment", 0, 400171},
                  {"Step", "glCompileShader:fragment", 1, 400201},
                  {"Blend", "glCompileShader:fragment", 2, 400191},
                  {"InputPrepassWithRatio", "glCompileShader:fragment", 3, 400851},
                  {"Mesh", "glCompileShader:fragment", 4, 400181},
                  {"MotionBlur", "glCompileShader:fragment", 5, 400771},
                  {"DirectionalBlur", "glCompileShader:fragment", 6, 400281},
                  {"UprightBurn", "glCompileShader:fragment", 7, 400171},
                  {"OpenBurn", "glLinkProgram", 8, 400172},
                  {"UprightMesh", "glCompileShader:fragment", 9, 400181},
                  {"OpenMesh", "glCompileShader:fragment", 10, 400181},
                  {"UprightStep", "glCompileShader:fragment", 11, 400201}}},
            Slot{15,
                 {{"InputPrepass", "glCompileShader:vertex", 0, InputPrepassBase},
                  {"Burn", "glCompileShader:fragment", 4, 400171},
                  {"Step", "glCompileShader:vertex", 5, 400200},
                  {"Blend", "glCompileShader:vertex", 6, 400190},
                  {"Mesh", "glCompileShader:vertex", 7, 400180},
                  {"MotionBlur", "glCompileShader:vertex", 8, 400770},
                  {"DirectionalBlur", "glCompileShader:fragment", 9, 400281},
                  {"OpenBurn", "glCompileShader:fragment", 11, 400171},
                  {"OpenMesh", "glLinkProgram", 13, 400182},
                  {"UprightStep", "glCompileShader:vertex", 14, 400200}}}},
     // The slices' motion-blur sums round in the float planes.
     Agreement{kSliceAgreement, {2e-4f, 4e-3f, 2e-5, 1e-3}}},

    {"Grunge", "AE_Kelda_Grunge",
     // 8-bit clips pass through half-float work textures that hold their 8-bit values: exact.
     Ends{{0.0f, 0.0f, 0.0f, 1e-3f}, First::ClipA, kGrungeSettings, kGrungeGpuEnds},
     MotionBlur{},
     Alpha{Clips::Sample, Opaque{GrungeOpaque()}, Transparent{}},
     // The effect-API slot builds the scratch, composite, blur, blend, 3 x 3 filter and 3 x 3
     // softening passes in that order; the GPU slot the input copy and the framework's three first.
     Builds{kAtStart,
            Slot{6,
                 {{"ScratchVertex", "glCompileShader:vertex", 0, 400350},
                  {"CompositeFragment", "glCompileShader:fragment", 1, 400361},
                  {"BlurVertex", "glCompileShader:vertex", 2, 400280},
                  {"BlendLink", "glLinkProgram", 3, 400342},
                  {"FilterFragment", "glCompileShader:fragment", 4, 400861},
                  {"SoftenLink", "glLinkProgram", 5, 400872}}},
            Slot{10,
                 {{"InputCopyFragment", "glCompileShader:fragment", 0, 400941},
                  {"Scratch", "glCompileShader:vertex", 4, 400350},
                  {"Composite", "glCompileShader:vertex", 5, 400360},
                  {"Blur", "glCompileShader:vertex", 6, 400280},
                  {"Blend", "glCompileShader:vertex", 7, 400340},
                  {"Filter", "glCompileShader:vertex", 8, 400860},
                  {"Soften", "glCompileShader:vertex", 9, 400870}}}},
     // Half floats round the clips, the work textures and the result; the grunge's thresholds
     // (speck edges, frame line) may then fall a texel apart.
     Agreement{kGrungeAgreement, {1e-4f, 0.25f, 1e-5, 5e-3}}},

    {"PagePeel", "AE_Kelda_Page_Peel",
     Ends{{1.0f / 255, 2e-4f, 2e-4f, 1e-3f}, First::ClipA, kPagePeelEnds, kPagePeelGpuEnds},
     MotionBlur{PagePeelEnableMotionBlur,
                Product({{{"80 samples", {{PagePeelMotionBlur, 100}}}},
                         Items(PagePeelMode, "mode", 1, 2)}),
                1e-5f},
     Alpha{Clips::Sample,
           Opaque{WithProgress(Product({Items(PagePeelMode, "mode", 1, 2),
                                        Each(PagePeelOpacity, "opacity", {100, 30}),
                                        {{"shadow 100", {{PagePeelShadow, 100}}}}}),
                               {0.15, 0.5, 0.85})},
           Transparent{}},
     // A new effect-API slot builds the page pass, the prepass, the composite, the mask pass and
     // the blur, in that order; `skip` counts the builds of the same step that succeed first. A
     // new GPU slot builds the input prepass and the framework's three before the page pass.
     Builds{kAtStart,
            Slot{5,
                 {{"PageVertex", "glCompileShader:vertex", 0, 400270},
                  {"PageFragment", "glCompileShader:fragment", 0, 400271},
                  {"PageLink", "glLinkProgram", 0, 400272},
                  {"CompositeVertex", "glCompileShader:vertex", 2, 400250},
                  {"MaskFragment", "glCompileShader:fragment", 3, 400261},
                  {"BlurLink", "glLinkProgram", 4, 400282}}},
            Slot{8,
                 {{"InputPrepass", "glCompileShader:vertex", 0, InputPrepassBase},
                  {"Page", "glCompileShader:vertex", 4, 400270},
                  {"Composite", "glCompileShader:vertex", 5, 400250},
                  {"Mask", "glCompileShader:vertex", 6, 400260},
                  {"Blur", "glCompileShader:vertex", 7, 400280}}}},
     // A 16-bit device frame moves the roll's edges by a texel here and there.
     Agreement{kPagePeelAgreement, {1e-4f, 0.1f, 1e-5, 4e-3}}},

    {"Split", "AE_Kelda_Split",
     Ends{{1.0f / 255, 2e-4f, 2e-4f, 1e-3f}, First::ClipA, kSplitEnds,
          Product({Items(SplitMode, "mode", 1, 2), Items(SplitEdgeBehavior, "edge", 1, 2)})},
     MotionBlur{SplitEnableMotionBlur, {{"80 samples", {{SplitMotionBlur, 100}}}}, 1e-5f},
     // Transparent leaves the zoomed-out picture's surroundings in the gap empty.
     Alpha{Clips::Sample,
           Opaque{{{kSplitFarOut, {0.1, 0.5, 0.8, 0.95}}, {kSplitOffCentre, {0.2, 0.5, 0.85}}}},
           Transparent{
               {{Product({{kSplitFarOut}, Each(SplitEdgeBehavior, "edge", {2})})[0], {0.5}}},
               0.98f}},
     // The effect-API slot builds the prepass, then the mesh pass's two programs (Mirror Repeat,
     // Transparent), then the resolve; the GPU slot the input prepass and the framework's three,
     // the mesh pass's two and the resolve. A context that cannot be made fails the frame before
     // any build.
     Builds{kAtStart,
            Slot{4,
                 {{"MeshVertex", "glCompileShader:vertex", 1, 400330},
                  {"MeshFragment", "glCompileShader:fragment", 1, 400331},
                  {"MeshLink", "glLinkProgram", 1, 400332},
                  {"TransparentMeshFragment", "glCompileShader:fragment", 2, 400331},
                  {"TransparentMeshLink", "glLinkProgram", 2, 400332},
                  {"Context", "wglCreateContext", 0, ContextNotCreated}}},
            Slot{7,
                 {{"InputPrepass", "glCompileShader:vertex", 0, InputPrepassBase},
                  {"Mesh", "glCompileShader:vertex", 4, 400330},
                  {"TransparentMesh", "glCompileShader:vertex", 5, 400330},
                  {"Resolve", "glCompileShader:vertex", 6, MotionBlurResolvePassBase}}}},
     Agreement{kSplitAgreement, kHalfFloatRounding}},

    {"StretchWipe", "AE_Kelda_Stretch_Wipe",
     Ends{{1.0f / 255, 2e-4f, 2e-4f, 1e-3f}, First::ClipA,
          Product({kStretchWipeStretches, Items(StretchWipeEnableMotionBlur, "blur", 0, 1)}),
          Product({{kStretchWipeStretches[0], kStretchWipeStretches[1], kStretchWipeStretches[5]},
                   Items(StretchWipeEnableMotionBlur, "blur", 0, 1)})},
     MotionBlur{StretchWipeEnableMotionBlur,
                {{"48 samples", {{StretchWipeMotionBlur, 100}}},
                 {"48 samples, exposed",
                  {{StretchWipeMotionBlur, 100}, {StretchWipeExposure, 100}}}},
                1e-6f},
     // Mirror Repeat and Repeat Edge Pixels fill every stretched read. Transparent shows its
     // border where a read leaves the picture: at an oblique angle the reads along the travel
     // leave it across the side edges all through the wipe.
     Alpha{Clips::Sample,
           Opaque{Joined<AlphaCase>({WithProgress(Product({{kStretchWipeBright},
                                                           Items(StretchWipeEdgeBehavior, "edge",
                                                                 1, 2)}),
                                                  {0.35, 0.5, 0.65}),
                                     {{{"defaults", {}}, {0.5}}}})},
           Transparent{WithProgress(Product({{kStretchWipeBright},
                                             Each(StretchWipeEdgeBehavior, "edge", {3})}),
                                    {0.35, 0.5, 0.65}),
                       0.49f}},
     // The effect-API slot builds blur, resolve, prepass, mesh, streak, exposure in this order;
     // the GPU slot the input prepass and the framework's three, then all but the prepass.
     Builds{{0.0, 0.5},
            Slot{6,
                 {{"BlurVertex", "glCompileShader:vertex", 0, 400280},
                  {"ResolveVertex", "glCompileShader:vertex", 1, 400840},
                  {"ResolveFragment", "glCompileShader:fragment", 1, 400841},
                  {"ResolveLink", "glLinkProgram", 1, 400842},
                  {"MeshVertex", "glCompileShader:vertex", 3, 400140},
                  {"MeshFragment", "glCompileShader:fragment", 3, 400141},
                  {"MeshLink", "glLinkProgram", 3, 400142},
                  {"StreakVertex", "glCompileShader:vertex", 4, 400150},
                  {"StreakFragment", "glCompileShader:fragment", 4, 400151},
                  {"StreakLink", "glLinkProgram", 4, 400152},
                  {"ExposureVertex", "glCompileShader:vertex", 5, 400160},
                  {"ExposureFragment", "glCompileShader:fragment", 5, 400161},
                  {"ExposureLink", "glLinkProgram", 5, 400162},
                  {"Context", "wglCreateContext", 0, ContextNotCreated}}},
            Slot{9,
                 {{"InputPrepass", "glCompileShader:vertex", 0, InputPrepassBase},
                  {"Blur", "glCompileShader:vertex", 4, 400280},
                  {"Resolve", "glCompileShader:vertex", 5, 400840},
                  {"Mesh", "glCompileShader:vertex", 6, 400140},
                  {"Streak", "glCompileShader:vertex", 7, 400150},
                  {"Exposure", "glCompileShader:vertex", 8, 400160}}}},
     // A 16-bit device frame rounds the clips and every work texture to half floats.
     Agreement{kStretchWipeAgreement, {1e-4f, 8e-3f, 1e-5, 1e-3}}},

    {"Dezarir", "AE_Kelda_Dezarir",
     // A clip at rest is read at its own texels: the 8-bit frame comes back exactly, the float
     // one to the rounding of the interpolated texture coordinate under linear filtering.
     Ends{{0.0f, 2e-5f, 2e-5f, 1e-3f}, First::ClipB, Items(DezarirEdgeBehavior, "edge", 1, 4),
          Items(DezarirEdgeBehavior, "edge", 1, 4)},
     MotionBlur{},
     // Transparent edges: where the moved picture does not reach, transparent black.
     Alpha{Clips::Sample,
           Opaque{WithProgress({Still(kDezarirMoving), Still(kDezarirGraded),
                                Still(kDezarirEverything)},
                               kDezarirFirstSteps)},
           Transparent{{{Product({{Still(kDezarirEverything)},
                                  Each(DezarirEdgeBehavior, "edge", {4})})[0],
                         {0.0}}},
                       0.0f}},
     // A new effect-API slot builds the input filter, the pattern, then the composite; a new
     // GPU slot the input prepass, the framework's copy, emptiness and content-bounds passes,
     // then the pattern and the composite. `skip` counts the compiles or links of the programs
     // built before.
     Builds{kAtStart,
            Slot{3,
                 {{"FilterVertex", "glCompileShader:vertex", 0, 400860},
                  {"FilterLink", "glLinkProgram", 0, 400862},
                  {"PatternVertex", "glCompileShader:vertex", 1, 400120},
                  {"PatternFragment", "glCompileShader:fragment", 1, 400121},
                  {"PatternLink", "glLinkProgram", 1, 400122},
                  {"CompositeVertex", "glCompileShader:vertex", 2, 400130},
                  {"CompositeFragment", "glCompileShader:fragment", 2, 400131},
                  {"CompositeLink", "glLinkProgram", 2, 400132}}},
            Slot{6,
                 {{"InputPrepass", "glCompileShader:fragment", 0, 400971},
                  {"Pattern", "glCompileShader:fragment", 4, 400121},
                  {"Composite", "glCompileShader:fragment", 5, 400131}}}},
     Agreement{kDezarirAgreement, kHalfFloatRounding}},

    {"LensBlur", "AE_Kelda_Lens_Blur",
     // The stages read their sources linearly at texture coordinates that land on the texel
     // centres only to about 1e-7, which weighs a neighbour in by up to some 1e-5.
     Ends{{0.0f, 5e-5f, 5e-5f, 1e-3f}, First::ClipA, kLensBlurDefocuses, kLensBlurDefocuses},
     MotionBlur{},
     // Repeat, Mirror Repeat and Repeat Edge Pixels answer the samples past the frame's edges
     // with picture; Transparent with its transparent border.
     Alpha{Clips::Sample,
           Opaque{Joined<AlphaCase>({WithProgress(Product({{kLensBlurReaching},
                                                           Items(LensBlurEdgeBehavior, "edge", 1,
                                                                 3)}),
                                                  {0.25, 0.5, 0.75}),
                                     {{kLensBlurAtFull, {0.3, 0.5, 0.7}}}})},
           Transparent{WithProgress(Product({{kLensBlurReaching},
                                             Each(LensBlurEdgeBehavior, "edge", {4})}),
                                    {0.25, 0.5, 0.75}),
                       0.94f}},
     // The effect-API slot builds the mix, the resolve, the bokeh, the split and the 3 x 3
     // softening in this order; a new GPU slot first the input copy, the copy and the two
     // measuring passes.
     Builds{{0.5},
            Slot{5,
                 {{"MixVertex", "glCompileShader:vertex", 0, 400310},
                  {"MixFragment", "glCompileShader:fragment", 0, 400311},
                  {"MixLink", "glLinkProgram", 0, 400312},
                  {"ResolveVertex", "glCompileShader:vertex", 1, 400840},
                  {"ResolveFragment", "glCompileShader:fragment", 1, 400841},
                  {"ResolveLink", "glLinkProgram", 1, 400842},
                  {"BokehVertex", "glCompileShader:vertex", 2, 400320},
                  {"BokehFragment", "glCompileShader:fragment", 2, 400321},
                  {"BokehLink", "glLinkProgram", 2, 400322},
                  {"SplitVertex", "glCompileShader:vertex", 3, 400300},
                  {"SplitFragment", "glCompileShader:fragment", 3, 400301},
                  {"SplitLink", "glLinkProgram", 3, 400302},
                  {"SoftenVertex", "glCompileShader:vertex", 4, 400870},
                  {"SoftenFragment", "glCompileShader:fragment", 4, 400871},
                  {"SoftenLink", "glLinkProgram", 4, 400872}}},
            Slot{9,
                 {{"InputCopy", "glCompileShader:vertex", 0, 400940},
                  {"Copy", "glCompileShader:vertex", 1, CopyPassBase},
                  {"Emptiness", "glCompileShader:vertex", 2, EmptinessQueryPassBase},
                  {"ContentBounds", "glCompileShader:vertex", 3, ContentBoundsPassBase},
                  {"Mix", "glCompileShader:vertex", 4, 400310},
                  {"Bokeh", "glCompileShader:vertex", 6, 400320},
                  {"Soften", "glCompileShader:vertex", 8, 400870}}}},
     Agreement{kLensBlurAgreement, {1e-4f, 8e-3f, 1e-5, 1e-3}}},

    {"Kaleido", "AE_Kelda_Kaleido",
     // Read at the texel centres through linear filtering: 8-bit exactly, float within the
     // filter's rounding of slightly off-centre reads.
     Ends{{0.0f, 2e-4f, 2e-4f, 1e-3f}, First::ClipA, kKaleidoEnds, kKaleidoGpuEnds},
     MotionBlur{KaleidoEnableMotionBlur, {{"66 samples", {}}}, 1e-6f},
     Alpha{Clips::Sample,
           Opaque{{{kKaleidoUnblurred, {0.1, 0.3, 0.5, 0.7, 0.9}},
                   {{"Motion Blur 40", {{KaleidoMotionBlur, 40}}}, {0.4}},
                   {{"blurred", {}}, {0.2, 0.55}}}},
           Transparent{}},
     // A new effect-API slot builds the mesh pass, the resolve, the wipe, then the prepass; a
     // new GPU slot the input copy, the copy, the two measuring passes, then the mesh pass, the
     // resolve, the wipe and the prepass. The first frame then makes the slot's depth buffer,
     // whose storage GL may refuse (GL_OUT_OF_MEMORY).
     Builds{kAtStart,
            Slot{4,
                 {{"MeshVertex", "glCompileShader:vertex", 0, 400220},
                  {"MeshFragment", "glCompileShader:fragment", 0, 400221},
                  {"MeshLink", "glLinkProgram", 0, 400222},
                  {"ResolveVertex", "glCompileShader:vertex", 1, 400830},
                  {"WipeVertex", "glCompileShader:vertex", 2, 400230},
                  {"WipeFragment", "glCompileShader:fragment", 2, 400231},
                  {"WipeLink", "glLinkProgram", 2, 400232},
                  {"PrepassFragment", "glCompileShader:fragment", 3, 400851},
                  {"DepthBuffer", "glRenderbufferStorageEXT", 0, RenderbufferNotMadeBase + 5}}},
            Slot{8,
                 {{"InputCopy", "glCompileShader:vertex", 0, 400940},
                  {"Mesh", "glCompileShader:vertex", 4, 400220},
                  {"Resolve", "glCompileShader:vertex", 5, MotionBlurResolvePassBase},
                  {"Wipe", "glCompileShader:vertex", 6, 400230},
                  {"Prepass", "glCompileShader:vertex", 7, InputPrepassWithRatioBase},
                  {"DepthBuffer", "glRenderbufferStorageEXT", 0, RenderbufferNotMadeBase + 5}}}},
     Agreement{kKaleidoAgreement, kHalfFloatRounding}},

    {"PlateauWipe", "AE_Kelda_Plateau_Wipe",
     // At the ends the clip at rest is read at its own texels: the 8-bit frame comes back
     // exactly, the float one to the rounding of the interpolated texture coordinate.
     Ends{{0.0f, 2e-5f, 2e-5f, 1e-3f}, First::ClipA, kPlateauWipeSettings, kPlateauWipeSettings},
     // At the ends every sample is the same render, 32 of them at Motion Blur 0.
     MotionBlur{PlateauWipeEnableMotionBlur,
                Each(PlateauWipeMotionBlur, "Motion Blur", {0, 60, 100}), 1e-6f},
     // The frames' alpha strays from 1 by a few float steps, from 1 - 4.2e-7 to 1 + 4.8e-7 in
     // float and 32-bit device frames, where the two planes meet and under motion blur.
     Alpha{Clips::Sample,
           Opaque{WithProgress(kPlateauWipeSettings, {0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9}), 1e-6f,
                  1e-3f},
           Transparent{}},
     // A new effect-API slot builds clip A's plane, clip B's plane, the resolve, then the
     // prepass; `skip` counts the compiles or links of the programs built before. A new GPU slot
     // builds the input prepass and the framework's three first, and no prepass of its own.
     Builds{kAtStart,
            Slot{4,
                 {{"PlaneVertex", "glCompileShader:vertex", 0, 400110},
                  {"PlaneFragment", "glCompileShader:fragment", 0, 400111},
                  {"PlaneLink", "glLinkProgram", 0, 400112},
                  {"DualTargetVertex", "glCompileShader:vertex", 1, 400110},
                  {"DualTargetLink", "glLinkProgram", 1, 400112},
                  {"ResolveFragment", "glCompileShader:fragment", 2, 400131},
                  {"ResolveLink", "glLinkProgram", 2, 400132},
                  {"PrepassVertex", "glCompileShader:vertex", 3, 400850}}},
            Slot{7,
                 {{"InputPrepass", "glCompileShader:vertex", 0, InputPrepassBase},
                  {"Plane", "glCompileShader:vertex", 4, 400110},
                  {"DualTarget", "glCompileShader:vertex", 5, 400110},
                  {"Resolve", "glCompileShader:vertex", 6, 400130}}}},
     Agreement{PlateauWipeAgreement(), kHalfFloatRounding}},
};

std::vector<Transition> Rows(bool (*keep)(const Transition&)) {
  std::vector<Transition> rows;
  for (const Transition& t : kTransitions)
    if (keep(t)) rows.push_back(t);
  return rows;
}
bool WithMotionBlur(const Transition& t) { return t.motionBlur.enable != 0; }
bool WithTransparentEdges(const Transition& t) { return !t.alpha.transparent.cases.empty(); }

// --- The fixtures -----------------------------------------------------------------------------

// One render path's frames: the frame at a progress (a clip left out is missing), the frame at
// a progress wide enough to show an error code whole, the error frame of a code as that path
// paints it, the clips as its frames hold them, and how far its frames may stray.
struct Path {
  std::string name;
  std::function<Frame(double progress, bool withA, bool withB)> render;
  std::function<Frame(double progress)> renderShowingTheCode;
  std::function<Frame(RenderErrorCode code)> errorFrame;
  Frame a, b;
  float endTolerance;
  float motionBlurTolerance;  // at the ends, with motion blur against without
  float alphaTolerance;       // how far the alpha of an opaque frame may stray from 1
};

// A transition of the table set up on the render fixture's layer, and the checks of what every
// transition shares, each made on every path the test renders.
class TransitionFixture : public PluginRenderTest {
 protected:
  explicit TransitionFixture(const Transition& t)
      : PluginRenderTest(t.matchName, t.ends.tolerances), row(t) {}

  // The effect-API path in 8-bit and in float frames.
  virtual std::vector<Path> Paths() {
    std::vector<Path> paths;
    for (const PrPixelFormat f : kEffectApiFormats) {
      const bool bytes = f == PrPixelFormat_BGRA_4444_8u;
      paths.push_back(
          {bytes ? "8-bit" : "float",
           [this, f](double p, bool withA, bool withB) { return Render(f, p, withA, withB); },
           [this, f](double p) { return RenderShowingTheCode(f, p); },
           [this, f](RenderErrorCode code) {
             return ErrorFrame(f, code, kCodeWidth, kCodeHeight);
           },
           A(f), B(f), EndTolerance(f), bytes ? 0.0f : row.motionBlur.floatTolerance,
           row.alpha.opaque.effectApiTolerance});
    }
    return paths;
  }
  // The settings over the defaults.
  void Apply(const Settings& s) {
    Instance().params = defaults;
    Set(s.values);
  }

  // Every case, on every path: progress 0 shows the first clip and progress 1 clip B.
  void ExpectEndsShowTheirClips(const std::vector<Settings>& cases) {
    ExpectEveryPopupItemIn(cases);
    for (const Settings& s : cases) {
      Apply(s);
      for (const Path& path : Paths()) {
        EXPECT_LE(MaxDifference(path.render(0.0, true, true), First(path)), path.endTolerance)
            << s.name << ", " << path.name;
        EXPECT_LE(MaxDifference(path.render(1.0, true, true), path.b), path.endTolerance)
            << s.name << ", " << path.name;
      }
    }
  }

  void ExpectMotionBlurAtTheEndsChangesNothing() {
    for (const Settings& s : row.motionBlur.cases) {
      for (const Path& path : Paths()) {
        for (const double progress : {0.0, 1.0}) {
          Apply(s);
          Param(row.motionBlur.enable).u.bd.value = 1;
          const Frame blurred = path.render(progress, true, true);
          Param(row.motionBlur.enable).u.bd.value = 0;
          EXPECT_LE(MaxDifference(blurred, path.render(progress, true, true)),
                    path.motionBlurTolerance)
              << s.name << ", " << path.name << " at " << progress;
        }
      }
    }
  }

  // Each case's frames on every path: alpha 1 in every pixel, to the path's tolerance, or, for
  // the transparent cases, a lowest alpha at most the row's ceiling.
  void ExpectAlpha(const std::vector<AlphaCase>& cases, bool opaque) {
    if (row.alpha.clips == Clips::LightAndSaturated)
      UseOwnClips(OwnClip::LightA, OwnClip::SaturatedB);
    for (const AlphaCase& c : cases) {
      Apply(c.settings);
      RenderFields(c.field);
      for (const Path& path : Paths()) {
        for (const double progress : c.progress) {
          const Frame frame = path.render(progress, true, true);
          const std::string what = c.settings.name + ", " + path.name + " at " +
                                   std::to_string(progress) + (c.field ? ", a field" : "");
          if (opaque) {
            EXPECT_GE(LowestAlpha(frame), 1.0f - path.alphaTolerance) << what;
            EXPECT_LE(HighestAlpha(frame), 1.0f + path.alphaTolerance) << what;
          } else {
            EXPECT_LE(LowestAlpha(frame), row.alpha.transparent.ceiling) << what;
          }
        }
      }
    }
    RenderFields(false);
  }

  // Frames of the upper field from here on, or whole frames again.
  virtual void RenderFields(bool on) { field = on ? PF_Field_UPPER : PF_Field_FRAME; }

  // A missing clip stands in as transparent black: an end that shows it is transparent black
  // exactly, an end that shows the other clip shows it as with both clips there. With the
  // defaults, and without motion blur where the transition has it.
  void ExpectMissingClipsTransparentBlackWhereTheyWouldShow() {
    std::vector<Settings> cases = {{"defaults", {}}};
    if (row.motionBlur.enable) cases.push_back({"unblurred", {{row.motionBlur.enable, 0}}});
    for (const Settings& s : cases) {
      Apply(s);
      for (const Path& path : Paths())
        for (const double progress : {0.0, 1.0})
          ExpectMissingClipsAt(path, progress, s.name);
    }
  }
  void ExpectMissingClipsAt(const Path& path, double progress, const std::string& what) {
    const bool showsB = progress == 1.0 || row.ends.first == First::ClipB;
    const Frame withoutA = path.render(progress, false, true);
    const Frame withoutB = path.render(progress, true, false);
    const std::string at = ", " + what + ", " + path.name + " at " + std::to_string(progress);
    EXPECT_LE(MaxDifference(showsB ? withoutA : withoutB, showsB ? path.b : path.a),
              path.endTolerance)
        << (showsB ? "clip A" : "clip B") << " missing" << at;
    EXPECT_EQ(MaxDifference(showsB ? withoutB : withoutA, TransparentBlack(W, H)), 0.0f)
        << (showsB ? "clip B" : "clip A") << " missing" << at;
  }

  // Each program of a new slot is compiled and linked once, at its first frame; later frames of
  // the path build nothing. A fault of the table past the last build would never fire.
  void ExpectEachProgramBuiltOnce(const Slot& slot) {
    CompatResetCallCounts();
    const std::vector<Path> paths = Paths();
    paths.front().render(0.0, true, true);
    const unsigned programs = CompatCallCount("glLinkProgram");
    EXPECT_EQ(programs, slot.programs);
    EXPECT_EQ(CompatCallCount("glCompileShader:vertex"), programs);
    EXPECT_EQ(CompatCallCount("glCompileShader:fragment"), programs);
    for (const SetupFault& fault : slot.faults) {
      if (fault.call && std::string(fault.call).rfind("gl", 0) == 0) {
        EXPECT_LT(fault.skip, CompatCallCount(fault.call)) << fault.what;
      }
    }
    for (const Path& path : paths) {
      path.render(0.5, true, true);
      path.render(1.0, true, true);
    }
    EXPECT_EQ(CompatCallCount("glLinkProgram"), programs) << "later frames built again";
  }

  // On every path: the failing frame is the error frame of the fault's code, exactly, and the
  // frame stops at the failure; with the fault gone the next frame sets the slot up again and
  // shows the first clip (and, `atBothEnds`, the frame at progress 1 clip B).
  void ExpectFaultPaintsItsCodeAndTheNextFrameRetries(const SetupFault& fault, bool atBothEnds) {
    for (const Path& path : Paths()) {
      for (const double progress : row.builds.progress) {
        SetDownSlots();
        CompatResetCallCounts();
        if (fault.glVersion)
          CompatGlSetString(COMPAT_GL_VERSION, fault.glVersion);
        else
          CompatFailCall(fault.call, GL_OUT_OF_MEMORY, fault.skip, 1);
        EXPECT_EQ(
            MaxDifference(path.renderShowingTheCode(progress), path.errorFrame(fault.code)), 0.0f)
            << fault.what << ", " << path.name << " at " << progress;
        if (fault.call) {
          EXPECT_EQ(CompatCallCount(fault.call), fault.skip + 1)
              << fault.what << ": the frame went on after it";
        }
        CompatReset();
        CompatGlReset();
        EXPECT_LE(MaxDifference(path.render(0.0, true, true), First(path)), path.endTolerance)
            << "the slot is set up again after " << fault.what << ", " << path.name;
        if (atBothEnds) {
          EXPECT_LE(MaxDifference(path.render(1.0, true, true), path.b), path.endTolerance)
              << fault.what << ", " << path.name;
        }
      }
    }
  }

  // On every path, each call of kStepFaults that a frame makes, the frame's first and its last
  // such call: the failing frame is the error frame of the step's code, exactly, and the next
  // frame, with the fault gone, is the picture again.
  void ExpectRefusedStepsPaintTheirCodes() {
    constexpr double progress = 0.5;
    for (const Path& path : Paths()) {
      path.renderShowingTheCode(progress);  // the slot's first use makes calls of its own
      CompatResetCallCounts();
      const Frame picture = path.renderShowingTheCode(progress);
      std::vector<unsigned> calls;
      for (const StepFault& fault : kStepFaults) calls.push_back(CompatCallCount(fault.call));
      for (size_t f = 0; f < kStepFaults.size(); ++f) {
        const StepFault& fault = kStepFaults[f];
        if (calls[f] == 0) continue;
        std::vector<unsigned> skips = {0};
        if (!fault.firstOnly && calls[f] > 1) skips.push_back(calls[f] - 1);
        for (const unsigned skip : skips) {
          const std::string what = std::string(fault.call) + " " + std::to_string(skip + 1) +
                                   " of " + std::to_string(calls[f]) + ", " + path.name;
          CompatFailCall(fault.call, GL_OUT_OF_MEMORY, skip, 1);
          const Frame failed = path.renderShowingTheCode(progress);
          CompatClearFaults();
          bool painted = false;
          for (const RenderErrorCode code : fault.codes)
            painted = painted || MaxDifference(failed, path.errorFrame(code)) == 0.0f;
          EXPECT_TRUE(painted) << what << ": not the error frame of its code";
          EXPECT_EQ(MaxDifference(path.renderShowingTheCode(progress), picture), 0.0f)
              << what << ": the next frame";
        }
      }
    }
  }

  const Transition& row;

 private:
  // What progress 0 shows with the defaults.
  Frame First(const Path& path) const { return row.ends.first == First::ClipB ? path.b : path.a; }

  // Between them the cases set every item of every popup a user sees: a case that leaves a popup
  // alone shows its default item.
  void ExpectEveryPopupItemIn(const std::vector<Settings>& cases) const {
    for (size_t i = 0; i < defaults.size(); ++i) {
      const PF_ParamDef& p = defaults[i];
      if (p.param_type != PF_Param_POPUP || (p.ui_flags & PF_PUI_INVISIBLE)) continue;
      for (int32_t item = 1; item <= p.u.pd.num_choices; ++item) {
        bool shown = false;
        for (const Settings& s : cases) {
          int32_t value = p.u.pd.value;
          for (const Setting& v : s.values)
            if (v.index == int32_t(i)) value = int32_t(v.value);
          shown = shown || value == item;
        }
        EXPECT_TRUE(shown) << p.name << " item " << item << " is in no case";
      }
    }
  }

  // The frame at `progress` of clips and a frame wide enough to show an error code whole.
  Frame RenderShowingTheCode(PrPixelFormat format, double progress) {
    host::World a, b, out;
    for (host::World* w : {&a, &b, &out}) host::MakeWorld(w, kCodeWidth, kCodeHeight, format);
    host::FillSampleFrame(&a, 0);
    host::FillSampleFrame(&b, 1);
    EXPECT_EQ(host::RenderEffectFrame(Instance(), &a, &b, &out, host::TimeAtProgress(progress)),
              PF_Err_NONE);
    return Channels(out);
  }
};

// A path a test renders on: the effect-API path, in 8-bit and in float frames, or a GPU device.
struct Where {
  std::string name;  // in the tests' names
  bool device;
  GpuCase gpu;
};
const GpuCase& DeviceOf(const Where& where) { return where.gpu; }
void PrintTo(const Where& where, std::ostream* os) { *os << where.name; }

// The effect-API path and `devices`.
std::vector<Where> EffectApiAnd(const std::vector<GpuCase>& devices) {
  std::vector<Where> paths = {{"EffectApi", false, {}}};
  for (const GpuCase& device : devices) paths.push_back({DeviceName(device), true, device});
  return paths;
}
std::vector<Where> Devices() {
  std::vector<Where> paths = EffectApiAnd(AllGpuCases());
  paths.erase(paths.begin());
  return paths;
}

// A row of the table on one path.
using RowOnPath = std::tuple<Transition, Where>;
class TransitionTest : public GpuRenderTest<TransitionFixture, RowOnPath> {
 protected:
  TransitionTest() : GpuRenderTest(std::get<0>(GetParam())) {}

  bool OnDevice() const override { return std::get<1>(GetParam()).device; }
  std::vector<Path> Paths() override {
    if (!OnDevice()) return TransitionFixture::Paths();
    const PrPixelFormat f = PrPixelFormat_BGRA_4444_32f;
    return {{DeviceName(Device()),
             [this](double p, bool withA, bool withB) { return RenderGpu(p, withA, withB); },
             [this](double p) { return RenderGpuShowingTheCode(p); },
             [](RenderErrorCode code) { return GpuErrorFrame(kCodeWidth, kCodeHeight, code); },
             A(f), B(f), Tolerance(), row.motionBlur.floatTolerance,
             row.alpha.opaque.deviceTolerance}};
  }
  const Slot& PathsSlot() const { return OnDevice() ? row.builds.gpu : row.builds.effectApi; }
  // The GPU path is told of no field: a field's frames come to it at half the pixel aspect.
  void RenderFields(bool on) override {
    if (!OnDevice()) return TransitionFixture::RenderFields(on);
    pixelAspect = on ? PF_RationalScale{1, 2} : PF_RationalScale{1, 1};
  }

 private:
  Frame RenderGpuShowingTheCode(double progress) {
    host::World a, b, out;
    for (host::World* w : {&a, &b, &out})
      host::MakeWorld(w, kCodeWidth, kCodeHeight, PrPixelFormat_BGRA_4444_32f);
    host::FillSampleFrame(&a, 0);
    host::FillSampleFrame(&b, 1);
    EXPECT_EQ(host::RenderGpuWorlds(session, &a, &b, &out, progress), suiteError_NoError);
    return Channels(out);
  }
};
// The rows with motion blur, and those with settings that show transparent edges.
class TransitionMotionBlurTest : public TransitionTest {};
class TransitionTransparencyTest : public TransitionTest {};
// The paths in one frame format each for what the format does not touch, which clips the worker
// hands over and which programs a slot builds: the effect-API path and the devices in 32-bit
// frames.
class TransitionSlotTest : public TransitionTest {};
// The effect-API path alone, and the devices alone.
class TransitionEffectApiTest : public TransitionTest {};
class TransitionDeviceTest : public TransitionTest {};

std::string RowOnPathName(const testing::TestParamInfo<RowOnPath>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

TEST_P(TransitionTest, ProgressZeroShowsTheFirstClipAndOneShowsClipB) {
  ExpectEndsShowTheirClips(OnDevice() ? row.ends.gpu : row.ends.effectApi);
}

// At the ends every sample is the same picture: 8-bit samples (half floats) sum exactly, float
// ones round in their last bits.
TEST_P(TransitionMotionBlurTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  ExpectMotionBlurAtTheEndsChangesNothing();
}

TEST_P(TransitionTest, OpaqueClipsGiveOpaqueFrames) { ExpectAlpha(row.alpha.opaque.cases, true); }

TEST_P(TransitionTransparencyTest, TransparentEdgesLeaveOpaqueClipsPartlyTransparent) {
  ExpectAlpha(row.alpha.transparent.cases, false);
}

TEST_P(TransitionSlotTest, AMissingClipIsTransparentBlackWhereItWouldShow) {
  ExpectMissingClipsTransparentBlackWhereTheyWouldShow();
}

TEST_P(TransitionSlotTest, ANewSlotBuildsEachProgramOnce) {
  ExpectEachProgramBuiltOnce(PathsSlot());
}

// Every fault of the path's slot. The GPU worker paints its error frame into host memory in the
// device frame's layout and copies it into the frame, which the session reads back into the
// float world as it is: every code in 32-bit frames, in 16-bit ones the first, as the way of an
// error frame into half floats is the same for every pass. The effect-API path's next frames
// show both ends again, the GPU path's its first.
TEST_P(TransitionTest, FailedSetupPaintsItsCodeAndTheNextFrameRetries) {
  const std::vector<SetupFault>& faults = PathsSlot().faults;
  const bool halfFloats = OnDevice() && !Device().float32;
  for (size_t i = 0; i < (halfFloats ? 1 : faults.size()); ++i)
    ExpectFaultPaintsItsCodeAndTheNextFrameRetries(faults[i], !OnDevice());
}

// A frame whose texture, buffer, mapping, readback or framebuffer GL refuses is the error frame
// of that step's code, never a picture with a part missing, and it leaves nothing behind that
// the next frame would show.
TEST_P(TransitionTest, AStepGlRefusesPaintsItsCodeAndTheNextFrameIsWhole) {
  ExpectRefusedStepsPaintTheirCodes();
}

// Each frame makes and ends its own window on the slot's context; global setdown deletes the
// slot's context with its creation window and device context.
TEST_P(TransitionEffectApiTest, GlobalSetdownLeavesNoWindowDeviceContextOrGlContext) {
  Render(PrPixelFormat_BGRA_4444_8u, 0.0);
  Render(PrPixelFormat_BGRA_4444_32f, 0.5);
  EXPECT_EQ(CompatCountWindowObjects().windows, 1u) << "the slot's creation window";
  SetDownSlots();
  const CompatWindowObjects after = CompatCountWindowObjects();
  EXPECT_EQ(after.windows + after.deviceContexts + after.glContexts, 0u);
}

// Both paths read the parameters the host hands each and run the same passes on the same GL;
// only the frames' way in and out differs. Each case over the defaults at each of its progress
// values, and then every item of every popup a user sees over the first case: a control that one
// path reads apart from the other (a popup counted from the wrong base, an angle or a point
// turned, a colour in another channel order, the pixel aspect left out) shows in the frames.
TEST_P(TransitionDeviceTest, AgreesWithTheEffectApiFloatPath) {
  const AgreementBounds& b = row.agreement.bounds;
  auto apply = [&](const AgreementCase& c) {
    Apply({c.name, c.values});
    pixelAspect = c.pixelAspect;
  };
  auto agree = [&](const AgreementCase& c, const std::string& what) {
    for (const double progress : c.progress) {
      const Frame gpu = RenderGpu(progress);
      const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
      EXPECT_LE(MaxDifference(gpu, effectApi), Device().float32 ? b.max32 : b.max16)
          << what << " at " << progress;
      EXPECT_LE(Rms(gpu, effectApi), Device().float32 ? b.rms32 : b.rms16)
          << what << " at " << progress;
    }
  };
  for (const AgreementCase& c : row.agreement.cases) {
    apply(c);
    agree(c, c.name);
  }
  const AgreementCase& first = row.agreement.cases.front();
  for (size_t i = 0; i < defaults.size(); ++i) {
    const PF_ParamDef& p = defaults[i];
    if (p.param_type != PF_Param_POPUP || (p.ui_flags & PF_PUI_INVISIBLE)) continue;
    for (int32_t item = 1; item <= p.u.pd.num_choices; ++item) {
      apply(first);
      if (Param(int32_t(i)).u.pd.value == item) continue;  // the first case's own
      Param(int32_t(i)).u.pd.value = item;
      agree(first, first.name + ", " + p.name + " item " + std::to_string(item));
    }
  }
}

// The rows on the paths of each test suite.
testing::internal::ParamGenerator<RowOnPath> On(const std::vector<Transition>& rows,
                                                const std::vector<Where>& paths) {
  return testing::Combine(testing::ValuesIn(rows), testing::ValuesIn(paths));
}
const std::vector<Transition> kRows(std::begin(kTransitions), std::end(kTransitions));

INSTANTIATE_TEST_SUITE_P(Transitions, TransitionTest, On(kRows, EffectApiAnd(AllGpuCases())),
                         RowOnPathName);
INSTANTIATE_TEST_SUITE_P(Transitions, TransitionMotionBlurTest,
                         On(Rows(WithMotionBlur), EffectApiAnd(AllGpuCases())), RowOnPathName);
INSTANTIATE_TEST_SUITE_P(Transitions, TransitionTransparencyTest,
                         On(Rows(WithTransparentEdges), EffectApiAnd(AllGpuCases())),
                         RowOnPathName);
INSTANTIATE_TEST_SUITE_P(Transitions, TransitionSlotTest,
                         On(kRows, EffectApiAnd(Float32GpuCases())), RowOnPathName);
INSTANTIATE_TEST_SUITE_P(Transitions, TransitionEffectApiTest, On(kRows, EffectApiAnd({})),
                         RowOnPathName);
INSTANTIATE_TEST_SUITE_P(Transitions, TransitionDeviceTest, On(kRows, Devices()), RowOnPathName);

}  // namespace
