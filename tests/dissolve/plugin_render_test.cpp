// The Dissolve plug-in's render command through the bundled host: the eased completion, the
// mode that "Type" picks, missing and other-size layers, the small-preview cap, and its failures.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/timing/easing.h"
#include "host/lib/host_calls.h"
#include "host/lib/render.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"
#include "sdk/ae_suites.h"
#include "tests/dissolve/reference.h"
#include "tests/dissolve/test_frames.h"
#include "tests/support/plugin_fixture.h"

namespace {

using host::RenderTime;
using host::World;
using testing_support::LoadedEffect;

// Indices into the instance's parameter array, as Param() reads them; Type is read as a popup
// value and the other four as float values in percent.
constexpr int32_t kStart = 2, kEnd = 3, kEaseIn = 7, kEaseOut = 8, kType = 10;
// A negative fill that no test expects the plug-in to write, so any pixel still holding it was
// left untouched by the render.
constexpr float kSentinel = -7.0f;
// The Film lanes' pow is within one unit in the last place of powf.
constexpr float kFilmTolerance = 2e-6f;

// The padding goes to MakeWorld in bytes, 16 per pixel because a BGRA float pixel is four 4-byte
// channels; upward is passed on so the rows can run bottom to top.
void MakeFloatWorld(World* world, int32_t width, int32_t height, int32_t padPixels = 0,
                    bool upward = false) {
  host::MakeWorld(world, width, height, PrPixelFormat_BGRA_4444_32f, 16 * padPixels, upward);
}

// Row(y) resolves the row's start, so padding and upward rows are handled there; x then steps four
// floats per pixel, so x = 3 starts at float 12 of the row.
float* PixelAt(World& world, int32_t x, int32_t y) {
  return reinterpret_cast<float*>(world.Row(y)) + 4 * x;
}
// x, y, z, w map to memory positions 0 to 3 in order, the same b, g, r, a order as
// reference::Pixel.
DissolvePixel Get(World& world, int32_t x, int32_t y) {
  const float* p = PixelAt(world, x, y);
  return {p[0], p[1], p[2], p[3]};
}
void Set(World& world, int32_t x, int32_t y, const DissolvePixel& v) {
  float* p = PixelAt(world, x, y);
  p[0] = v.x, p[1] = v.y, p[2] = v.z, p[3] = v.w;
}
// Writes every float of the buffer, row padding included, which lets later checks find untouched
// padding still holding the fill.
void Fill(World& world, float value) {
  std::fill(reinterpret_cast<float*>(world.memory.data()),
            reinterpret_cast<float*>(world.memory.data() + world.memory.size()), value);
}
// Every channel of every pixel of the picture.
bool AllEqual(World& world, float value) {
  // Only the first 4 * width floats of each row are compared, so padding is ignored; the negated
  // == makes a NaN count as unequal.
  for (int32_t y = 0; y < world.def.height; ++y)
    for (int32_t x = 0; x < 4 * world.def.width; ++x)
      if (!(PixelAt(world, 0, y)[x] == value)) return false;
  return true;
}

// The expectation always comes from the CPU renderer's formulas, never the kernel ones, so any
// mismatch is judged against CpuCross or CpuFilm.
DissolvePixel Formula(bool cross, const DissolvePixel& a, const DissolvePixel& b, float q) {
  const reference::Pixel ra = ToReference(a), rb = ToReference(b);
  return FromReference(cross ? reference::CpuCross(ra, rb, q) : reference::CpuFilm(ra, rb, q));
}

// What the frame's eased completion is: time over total clamped to [0, 1] (a transition of no
// length counts as done), mapped into the Start-End window, through the Bezier ease.
float EasedCompletion(int32_t time, int32_t total, double start, double end, double easeIn,
                      double easeOut) {
  // With total 0, a time of 0 gives 0/0 = NaN, handled next; a nonzero time over 0 gives an
  // infinity, which the clamp brings to 0 or 1.
  float progress = float(time) / float(total);
  if (std::isnan(progress)) progress = 1.0f;
  // A negative time, such as -40 over 1000, clamps to 0, and one past the end, such as 1500 over
  // 1000, clamps to 1.
  progress = std::fmin(1.0f, std::fmax(0.0f, progress));
  const float e = float(end / 100);
  // Start is held at or below End: with Start 70 and End 30 both become 0.3, so every time gives
  // 0.3 before the ease.
  const float s = std::fmin(float(start / 100), e);
  // With the window 20 to 60 at time 500 of 1000, the eased input is 0.4 * 0.5 + 0.2 = 0.4; the
  // ease amounts also go from percent to fractions.
  return EaseBezier((e - s) * progress + s, float(easeIn / 100), float(easeOut / 100));
}

class DissolveRenderTest : public testing::Test {
 protected:
  // Params setup first fills the parameters with their defaults; clearing the counts afterwards
  // means the checkout counts cover only the test's own renders.
  void SetUp() override {
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    host::ClearCallCounts();
  }

  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }

  // With answerFormat false the host leaves the output's pixel format unanswered; every other call
  // answers it.
  PF_Err Render(const World* a, const World* b, World* out, RenderTime time = RenderTime{},
                bool answerFormat = true) {
    return host::RenderEffectFrame(effect.instance, a, b, out, time, answerFormat);
  }

  LoadedEffect effect{"AE_Kelda_Dissolve"};
};

// Every sample pixel against every other, as clip A and clip B.
struct SamplePair {
  World a, b;
  int32_t n;
  // Row y of clip A holds sample y and column x of clip B holds sample x, so each output pixel
  // pairs one sample against another; clip B's padding gives the two clips different row strides.
  SamplePair() : n(int32_t(SamplePixels().size())) {
    MakeFloatWorld(&a, n, n);
    MakeFloatWorld(&b, n, n, 2);
    const std::vector<DissolvePixel> samples = SamplePixels();
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x) {
        Set(a, x, y, samples[y]);
        Set(b, x, y, samples[x]);
      }
  }
};

TEST_F(DissolveRenderTest, TypePicksCrossOrFilmAtTheEasedCompletion) {
  struct Case {
    const char* what;
    int32_t type;
    int32_t time, total;
    double start, end, easeIn, easeOut;
  };
  const Case cases[] = {
      {"Cross half way, default ease", 1, 500, 1000, 0, 100, 34, 34},
      {"Film early, steep ease", 2, 300, 1000, 0, 100, 100, 100},
      {"a Type past the list renders the default, Cross", 7, 700, 1000, 0, 100, 34, 34},
      {"Type 0 renders the default, Cross", 0, 250, 1000, 0, 100, 0, 80},
      {"Start-End window 20 to 60", 1, 500, 1000, 20, 60, 0, 0},
      {"Start above End holds at End", 1, 900, 1000, 70, 30, 34, 34},
      {"past the end the completion is End", 2, 1500, 1000, 10, 80, 34, 34},
      {"before the start the completion is Start", 1, -40, 1000, 25, 75, 34, 34},
      {"a transition of no length is done", 1, 0, 0, 0, 100, 34, 34},
  };
  SamplePair clips;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Param(kType).u.pd.value = c.type;
    Param(kStart).u.fs_d.value = c.start;
    Param(kEnd).u.fs_d.value = c.end;
    Param(kEaseIn).u.fs_d.value = c.easeIn;
    Param(kEaseOut).u.fs_d.value = c.easeOut;
    RenderTime time;
    time.current = c.time;
    time.total = c.total;
    World out;
    MakeFloatWorld(&out, clips.n, clips.n);
    ASSERT_EQ(Render(&clips.a, &clips.b, &out, time), PF_Err_NONE);

    const float q = EasedCompletion(c.time, c.total, c.start, c.end, c.easeIn, c.easeOut);
    // Only Type 2 is expected to give Film; every other value, 0 and 7 included, is expected to
    // give Cross, which must match exactly.
    const bool cross = c.type != 2;
    for (int32_t y = 0; y < clips.n; ++y)
      for (int32_t x = 0; x < clips.n; ++x)
        ASSERT_TRUE(PixelsNear(Get(out, x, y),
                               Formula(cross, Get(clips.a, x, y), Get(clips.b, x, y), q),
                               cross ? 0.0f : kFilmTolerance))
            << "q " << q << " x " << x << " y " << y;
  }
  // Each render checks out exactly one parameter and checks it back in, one pair per case.
  EXPECT_EQ(host::CallCount("checkout_param"), int(std::size(cases)));
  EXPECT_EQ(host::CallCount("checkin_param"), int(std::size(cases)));
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

TEST_F(DissolveRenderTest, MissingLayersReadAsTransparentBlack) {
  // Fresh heap blocks come back filled, so a blank frame that is not cleared shows.
  mallopt(M_PERTURB, 0x5A);
  // Opaque colours that vary across the frame, so a misplaced read would show.
  World opaque;
  MakeFloatWorld(&opaque, 9, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 9; ++x) Set(opaque, x, y, {0.1f * x, 0.2f * y, 0.7f, 1.0f});

  for (int32_t type : {1, 2}) {
    SCOPED_TRACE(type == 1 ? "Cross" : "Film");
    Param(kType).u.pd.value = type;
    World out;
    MakeFloatWorld(&out, 9, 5);
    // The sentinel fill means an all-zero result proves the render wrote every pixel.
    Fill(out, kSentinel);
    // With both layers blank every weight is zero, and both formulas return all zeros.
    ASSERT_EQ(Render(nullptr, nullptr, &out), PF_Err_NONE);
    EXPECT_TRUE(AllEqual(out, 0.0f)) << "both layers missing";

    // Only clip A missing, at the end of the transition: clip B itself.
    ASSERT_EQ(Render(nullptr, &opaque, &out, host::TimeAtProgress(1.0)), PF_Err_NONE);
    // At full completion clip A's weight is zero, so Cross returns clip B exactly, while Film's
    // two HSV steps return it only within 1e-6.
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 9; ++x)
        ASSERT_TRUE(PixelsNear(Get(out, x, y), Get(opaque, x, y), type == 1 ? 0.0f : 1e-6f))
            << x << ", " << y;
  }
  // Turns the heap filling off again so later tests see ordinary allocations.
  mallopt(M_PERTURB, 0);
  EXPECT_EQ(host::OutstandingAllocations(), 0);
}

TEST_F(DissolveRenderTest, AnEmptyLayerIsMissingWhateverItsOtherFields) {
  World clip, out;
  MakeFloatWorld(&clip, 4, 4);
  Fill(clip, 0.5f);
  MakeFloatWorld(&out, 4, 4);
  // Each of the four emptiness tests alone; clip A is replaced, so clip B comes out whole at the
  // end of the transition.
  for (int field = 0; field < 4; ++field) {
    World a;
    MakeFloatWorld(&a, 4, 4);
    Fill(a, 0.9f);
    // Each branch empties clip A through just one field, leaving the other three valid.
    if (field == 0) a.def.data = nullptr;
    if (field == 1) a.def.rowbytes = 0;
    if (field == 2) a.def.width = 0;
    if (field == 3) a.def.height = 0;
    ASSERT_EQ(Render(&a, &clip, &out, host::TimeAtProgress(1.0)), PF_Err_NONE);
    EXPECT_TRUE(AllEqual(out, 0.5f)) << "field " << field;
  }
  // Each of the four renders makes one blank frame for the empty clip A, and every one of them is
  // freed.
  EXPECT_EQ(host::CallCount("NewPtr"), 4);
  EXPECT_EQ(host::OutstandingAllocations(), 0);
}

TEST_F(DissolveRenderTest, WithoutLayerCallbacksInputIsABlankFrame) {
  // A host without checkout and checkin callbacks: the Input layer it holds cannot be had, so
  // Cross starts on clip A and ends on transparent black.
  host::Settings().layerCallbacksPresent = false;
  Param(kType).u.pd.value = 1;
  World a, b, out;
  MakeFloatWorld(&a, 6, 4);
  Fill(a, 0.5f);
  MakeFloatWorld(&b, 6, 4);
  Fill(b, 0.75f);
  MakeFloatWorld(&out, 6, 4);
  // At the start Cross shows clip A alone, 0.5; at the end it shows only the blank frame that
  // stands in for the Input layer, 0.
  ASSERT_EQ(Render(&a, &b, &out, host::TimeAtProgress(0.0)), PF_Err_NONE);
  EXPECT_TRUE(AllEqual(out, 0.5f));
  ASSERT_EQ(Render(&a, &b, &out, host::TimeAtProgress(1.0)), PF_Err_NONE);
  EXPECT_TRUE(AllEqual(out, 0.0f));
  // One blank frame for each of the two renders.
  EXPECT_EQ(host::CallCount("NewPtr"), 2);
  EXPECT_EQ(host::OutstandingAllocations(), 0);
}

TEST_F(DissolveRenderTest, LayersOfAnotherSizeAreReadOnlyWithinThemselves) {
  // A smaller clip A whose rows run upwards, a larger padded clip B, and an output with padding
  // and upward rows: the output's pixels outside clip A see it as transparent black, and the
  // padding stays as it was.
  constexpr int32_t kW = 21, kH = 11;
  World a, b, out;
  MakeFloatWorld(&a, 13, 6, 0, true);
  MakeFloatWorld(&b, 30, 17, 3);
  MakeFloatWorld(&out, kW, kH, 2, true);
  // Values from -0.2 to 1.3, so colours outside [0, 1] reach Film's clamp; the fixed seeds keep
  // every run alike.
  const std::vector<DissolvePixel> pa = RandomPixels(13 * 6, -0.2f, 1.3f, 5);
  const std::vector<DissolvePixel> pb = RandomPixels(30 * 17, -0.2f, 1.3f, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 13; ++x) Set(a, x, y, pa[y * 13 + x]);
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 30; ++x) Set(b, x, y, pb[y * 30 + x]);

  for (int32_t type : {1, 2}) {
    SCOPED_TRACE(type == 1 ? "Cross" : "Film");
    Param(kType).u.pd.value = type;
    Fill(out, kSentinel);
    ASSERT_EQ(Render(&a, &b, &out, host::TimeAtProgress(0.4)), PF_Err_NONE);
    // The time ratio 0.4 with the default window 0 to 100 and eases of 34.
    const float q = EasedCompletion(400, 1000, 0, 100, 34, 34);
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = 0; x < kW; ++x) {
        // Clip A covers only x < 13 and y < 6; clip B is larger than the output, so it is indexed
        // with its own width of 30.
        const DissolvePixel clipA =
            x < 13 && y < 6 ? pa[y * 13 + x] : DissolvePixel{0.0f, 0.0f, 0.0f, 0.0f};
        ASSERT_TRUE(PixelsNear(Get(out, x, y), Formula(type == 1, clipA, pb[y * 30 + x], q),
                               type == 1 ? 0.0f : kFilmTolerance))
            << x << ", " << y;
      }
      // The two padding pixels to the right of each output row must keep the sentinel.
      for (int32_t x = kW; x < kW + 2; ++x)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(PixelAt(out, x, y)[c], kSentinel);
    }
  }
}

TEST_F(DissolveRenderTest, OnlyTheSmallPreviewSizeIsCapped) {
  struct Case {
    int32_t width, height;
    bool upward;
    bool capped;
  };
  const DissolvePixel bright = {1.5f, 1.0f, 0.95f, 1.0f};
  // Exactly 160 by 120 is capped in either row direction; one more column or one less row is not.
  for (const Case& c : {Case{160, 120, false, true}, Case{160, 120, true, true},
                        Case{161, 120, false, false}, Case{160, 119, false, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    World a, out;
    MakeFloatWorld(&a, c.width, c.height);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) Set(a, x, y, bright);
    MakeFloatWorld(&out, c.width, c.height, 0, c.upward);
    // Cross at the start keeps clip A exactly, colours above 1 included.
    Param(kType).u.pd.value = 1;
    // With clip B missing, Cross at completion 0 keeps clip A.
    ASSERT_EQ(Render(&a, nullptr, &out, host::TimeAtProgress(0.0)), PF_Err_NONE);
    // In the capped case the three colour channels are expected at 0.9 and alpha at 1; the other
    // sizes keep 1.5, 1.0 and 0.95.
    const DissolvePixel expected = c.capped ? DissolvePixel{0.9f, 0.9f, 0.9f, 1.0f} : bright;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        ASSERT_TRUE(PixelsNear(Get(out, x, y), expected, 0.0f)) << x << ", " << y;
  }
}

TEST_F(DissolveRenderTest, OnlyFloatOutputsAreRendered) {
  World a, b;
  MakeFloatWorld(&a, 6, 4);
  MakeFloatWorld(&b, 6, 4);
  World eightBit;
  host::MakeWorld(&eightBit, 6, 4, PrPixelFormat_BGRA_4444_8u);
  // Any byte the render wrote to the 8-bit output would differ from this fill.
  std::fill(eightBit.memory.begin(), eightBit.memory.end(), 0x77);
  EXPECT_EQ(Render(&a, &b, &eightBit), PF_Err_NONE);
  for (uint8_t byte : eightBit.memory) ASSERT_EQ(byte, 0x77);

  // A float output whose format the host does not answer is not rendered either.
  World unanswered;
  MakeFloatWorld(&unanswered, 6, 4);
  Fill(unanswered, kSentinel);
  EXPECT_EQ(Render(&a, &b, &unanswered, RenderTime{}, false), PF_Err_NONE);
  EXPECT_TRUE(AllEqual(unanswered, kSentinel));
  // Neither refusal reaches a parameter checkout.
  EXPECT_EQ(host::CallCount("checkout_param"), 0);
}

TEST_F(DissolveRenderTest, WithoutThePixelFormatSuiteNothingIsCheckedOut) {
  World out;
  MakeFloatWorld(&out, 4, 4);
  Fill(out, kSentinel);
  host::SetSuiteMissing(kPFPixelFormatSuite);
  // The render fails with the missing-suite error, raises the display-error flag, sets the message
  // and leaves the output untouched.
  EXPECT_EQ(Render(nullptr, nullptr, &out), A_Err_MISSING_SUITE);
  EXPECT_NE(effect.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
  EXPECT_STREQ(effect.instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_EQ(host::CallCount("checkout_param"), 0);
  EXPECT_TRUE(AllEqual(out, kSentinel));
}

TEST_F(DissolveRenderTest, NoMemoryForABlankFrameRendersNothing) {
  World a, out;
  MakeFloatWorld(&a, 5, 3);
  Fill(a, 0.25f);
  MakeFloatWorld(&out, 5, 3);
  struct Case {
    const char* what;
    bool clipA;
    int skip;  // blank frames made before the one that fails
  };
  for (const Case& c :
       {Case{"clip B's blank frame", true, 0}, Case{"clip A's blank frame", false, 1}}) {
    SCOPED_TRACE(c.what);
    host::ClearFaults();
    host::ClearCallCounts();
    // The cases show the order: with only clip B missing its blank frame is the first and fails,
    // and with both missing clip B's frame is made, then clip A's fails.
    host::FailCall("NewPtr", 0, 1, c.skip);
    Fill(out, kSentinel);
    EXPECT_EQ(Render(c.clipA ? &a : nullptr, nullptr, &out), PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(AllEqual(out, kSentinel));
    // A blank frame made before the failure is freed.
    EXPECT_EQ(host::OutstandingAllocations(), 0);
    // The parameter is still checked back in once after the failure.
    EXPECT_EQ(host::CallCount("checkin_param"), 1);
  }
  host::ClearFaults();
  host::Settings().basicSuitePresent = false;
  // Clip B is missing, so a blank frame is needed; without the basic suite the render fails with
  // the missing-suite error and writes nothing.
  EXPECT_EQ(Render(&a, nullptr, &out), A_Err_MISSING_SUITE);
  EXPECT_TRUE(AllEqual(out, kSentinel));
}

}  // namespace
