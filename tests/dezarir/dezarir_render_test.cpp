// Whole Dezarir frames through the plug-in in the bundled host, on the effect-API path (8-bit and
// float) and the GPU path (CUDA and OpenCL, 32-bit and 16-bit float): the strobe alternates the
// clips and ends on clip B, a step without treatment shows its clip unchanged, opaque clips stay
// opaque, a missing shown clip is transparent black without an error, the clip a step does not
// show is never read, both paths agree, and a failed build paints its code while the next frame
// renders.
#include <compat_control.h>
#include <compat_gl_control.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "effects/common/gauss_random.h"
#include "effects/dezarir/dezarir_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t W = kFrameWidth, H = kFrameHeight;
// A transition of 1000 frames of one time unit each, as the host's progress values give.
constexpr int32_t Frames = 1000;

const Settings kDefaults = {"defaults", {}};
const Settings kMoving = {"moving",
                          {{DezarirScaleX, 400},
                           {DezarirRotation, 30},
                           {DezarirPositionOffset, W * 0.2, H * 0.1},
                           {DezarirFlipHorizontal, 1},
                           {DezarirFlipVertical, 1}}};
const Settings kGraded = {"graded",
                          {{DezarirDesaturate, 60},
                           {DezarirContrast, 80},
                           {DezarirRgbSplit, 100},
                           {DezarirColorize, 70},
                           {DezarirHueVariation, 100},
                           {DezarirGrain, 40},
                           {DezarirHorizontalScanlines, 50},
                           {DezarirVerticalScanlines, 30}}};
// Turned about an anchor off the centre and moved by up to half the frame: parts of the frame
// lie outside the clip, where Edge Behavior answers.
const Settings kEverything = {"everything on Repeat",
                              {{DezarirRotation, -80},
                               {DezarirAnchor, W * 0.25, H * 0.75},
                               {DezarirPositionOffset, W * 0.5, H * 0.5},
                               {DezarirRgbSplit, 60},
                               {DezarirColorize, 100},
                               {DezarirGrain, 100},
                               {DezarirEdgeBehavior, 1}}};
const Settings* const kTreated[] = {&kMoving, &kGraded, &kEverything};

// A clip at rest is read at its own texels: the 8-bit frame comes back exactly, the float one
// to the rounding of the interpolated texture coordinate under linear filtering.
class DezarirRenderTest : public PluginRenderTest {
 protected:
  DezarirRenderTest() : PluginRenderTest("AE_Kelda_Dezarir", {0.0f, 2e-5f, 2e-5f, 1e-3f}) {}

  // The first step shows clip B.
  Frame FirstFrame(PrPixelFormat format) const override { return B(format); }

  // The settings on top of the defaults. `still` holds the completion at 0 in every step (End
  // 0), so that every step draws the same random values.
  void Apply(const Settings& s, bool still = true) {
    Instance().params = defaults;
    if (still) Param(3).u.fs_d.value = 0;
    Set(s.values);
  }

  static host::RenderTime FrameTime(int32_t frame, int32_t total = Frames) {
    host::RenderTime time;
    time.current = frame;
    time.total = total;
    return time;
  }
  // Frame `frame` of a transition of `total` frames, from both sample clips.
  Frame RenderFrame(PrPixelFormat format, int32_t frame, int32_t total = Frames) {
    return RenderAt(format, FrameTime(frame, total), &clipA[Index(format)], &clipB[Index(format)]);
  }

  // Grain alone, no offset, scale or turn, the completion held at 0: frames 0 and 1 of Strobe 2
  // are one step on clip B and show one grain; frame 4, clip B's next step, shows its own grain
  // although nothing else of it differs.
  void ExpectTheGrainChangesFromStepToStep(const std::function<Frame(int32_t)>& frameAt,
                                           const std::string& what) {
    Apply({"grain", {{DezarirGrain, 60}, {DezarirStrobe, 2}}});
    const Frame first = frameAt(0), second = frameAt(1), nextB = frameAt(4);
    EXPECT_EQ(MaxDifference(first, second), 0.0f) << what;
    EXPECT_GT(MaxDifference(first, nextB), 0.1f) << what;
  }

  // Strobe 2 holds the completion, and so the random transform, for two frames: frames 0 and 1
  // are one step on clip B, frame 4 is clip B's next step with a transform of its own.
  void ExpectAStepDrawsOneTransformAndTheNextAnother(const std::function<Frame(int32_t)>& frameAt,
                                                     const std::string& what) {
    Apply(kMoving, false);
    Param(DezarirStrobe).u.fs_d.value = 2;
    const Frame first = frameAt(0), second = frameAt(1), nextB = frameAt(4);
    EXPECT_EQ(MaxDifference(first, second), 0.0f) << what;
    EXPECT_GT(MaxDifference(first, nextB), 0.02f) << what;
  }
};

TEST_F(DezarirRenderTest, StepsAlternateFromClipBAndEndOnClipBUnchanged) {
  // Strobe 1, four dezarirs: B A B A B A B A, then B without effect.
  const char* shown = "BABABABABB";
  for (const PrPixelFormat f : kEffectApiFormats) {
    for (const Settings* s : {&kDefaults, &kMoving, &kGraded, &kEverything}) {
      Apply(*s);
      for (int32_t frame = 0; frame < 10; ++frame) {
        const Frame out = RenderFrame(f, frame);
        const Frame clip = shown[frame] == 'B' ? B(f) : A(f);
        const bool treated = s != &kDefaults && frame < 8;
        if (treated)
          EXPECT_GT(MaxDifference(out, clip), 0.02f)
              << s->name << " frame " << frame << FormatName(f);
        else
          EXPECT_LE(MaxDifference(out, clip), EndTolerance(f))
              << s->name << " frame " << frame << FormatName(f);
      }
      // The last frame, with the completion at the end of the window.
      Apply(*s, false);
      EXPECT_LE(MaxDifference(RenderFrame(f, Frames), B(f)), EndTolerance(f))
          << s->name << FormatName(f);
    }
  }
}

TEST_F(DezarirRenderTest, WithoutALimitTheLastFrameShowsTheClipOfItsStep) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Apply(kMoving, false);
    Param(DezarirLimitDezarirs).u.bd.value = 0;
    // 1000 frames end on an even step (clip B), 999 on an odd one (clip A), both treated.
    const Frame even = RenderFrame(f, Frames, Frames);
    const Frame odd = RenderFrame(f, Frames - 1, Frames - 1);
    EXPECT_GT(MaxDifference(even, B(f)), 0.02f) << FormatName(f);
    EXPECT_GT(MaxDifference(odd, A(f)), 0.02f) << FormatName(f);
    // Untreated, the clips show through.
    Apply(kDefaults, false);
    Param(DezarirLimitDezarirs).u.bd.value = 0;
    EXPECT_LE(MaxDifference(RenderFrame(f, Frames, Frames), B(f)), EndTolerance(f))
        << FormatName(f);
    EXPECT_LE(MaxDifference(RenderFrame(f, Frames - 1, Frames - 1), A(f)), EndTolerance(f))
        << FormatName(f);
  }
}

TEST_F(DezarirRenderTest, AStepDrawsOneTransformAndTheNextAnother) {
  for (const PrPixelFormat f : kEffectApiFormats)
    ExpectAStepDrawsOneTransformAndTheNextAnother(
        [&](int32_t frame) { return RenderFrame(f, frame); }, FormatName(f));
}

TEST_F(DezarirRenderTest, AStepMovesAndTurnsItsClipOneWayAndTheOtherClipsStepTheOtherWay) {
  // With the completion held at 0 (End 0) every step draws the same six values from
  // SeedGaussRandom(Seed + 14): u = |fmodf(GaussRandom(), 1)|, d1 and d2 (the offset's) and d5
  // (the turn's) as 1 - 2u, d0, d3 and d4 as u. A step of clip B (frame 0) moves its picture by
  // (d1 x, d2 y) of the Position Offset (x, y) and turns it about the Anchor by -d5 x Rotation
  // degrees (from +x towards the lower rows: clockwise on the screen); a step of clip A (frame
  // 1) the other way on both. Both clips carry the mark 12 pixels right of and 6 above the
  // centre.
  const Spot centre{W / 2.0, H / 2.0}, mark{centre.x + 12, centre.y - 6};
  FillClips(MarkedPicture(kGroundA, {mark}), MarkedPicture(kGroundB, {mark}));
  // The first seed whose draws move and turn the picture by at least 0.4 of the settings.
  int32_t seed = 0;
  double d[6];
  do {
    SeedGaussRandom(++seed + 14);
    for (int i = 0; i < 6; ++i) {
      const double u = std::fabs(double(std::fmod(GaussRandom(), 1.0f)));
      d[i] = i == 1 || i == 2 || i == 5 ? 1 - 2 * u : u;
    }
  } while (std::fabs(d[1]) < 0.4 || std::fabs(d[2]) < 0.4 || std::fabs(d[5]) < 0.4);
  struct Case {
    const char* what;
    Spot offset;  // pixels
    double rotation;
    Spot anchor;  // pixels
  };
  const Spot corner{0.25 * W, 0.75 * H};
  const Case cases[] = {
      {"offset", {0.2 * W, 0.25 * H}, 0, centre},
      {"turn", {0, 0}, 40, centre},
      {"turn about an anchor", {0, 0}, -30, corner},
      {"offset and turn", {-0.15 * W, 0.1 * H}, 25, centre},
  };
  for (const Case& c : cases) {
    Apply({c.what,
           {{DezarirSeed, double(seed)},
            {DezarirPositionOffset, c.offset.x, c.offset.y},
            {DezarirRotation, c.rotation},
            {DezarirAnchor, c.anchor.x, c.anchor.y}}});
    for (const int32_t frame : {0, 1}) {
      const double sign = frame == 0 ? 1 : -1;
      const Spot turned = Turned(mark, c.anchor, -sign * d[5] * c.rotation);
      ExpectMarkAt(RenderFrame(PrPixelFormat_BGRA_4444_32f, frame), W,
                   {turned.x + sign * d[1] * c.offset.x, turned.y + sign * d[2] * c.offset.y},
                   std::string(c.what) + (frame == 0 ? ", clip B's step" : ", clip A's step"));
    }
  }
}

TEST_F(DezarirRenderTest, TheGrainChangesFromStepToStep) {
  for (const PrPixelFormat f : kEffectApiFormats)
    ExpectTheGrainChangesFromStepToStep([&](int32_t frame) { return RenderFrame(f, frame); },
                                        FormatName(f));
}

TEST_F(DezarirRenderTest, OpaqueClipsGiveOpaqueFramesUnlessTransparentEdgesShow) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    for (const Settings* s : kTreated) {
      Apply(*s);
      for (int32_t frame = 0; frame < 10; ++frame)
        EXPECT_GE(LowestAlpha(RenderFrame(f, frame)), 1.0f - 1e-6f)
            << s->name << " frame " << frame << FormatName(f);
    }
    // Transparent edges: where the moved picture does not reach, transparent black.
    Apply(kEverything);
    Param(DezarirEdgeBehavior).u.pd.value = 4;
    EXPECT_EQ(LowestAlpha(RenderFrame(f, 0)), 0.0f) << FormatName(f);
  }
}

TEST_F(DezarirRenderTest, EdgeBehaviorChangesOnlyWhatLiesOutsideTheClip) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    std::vector<Frame> byMode;
    for (int32_t mode = 1; mode <= 4; ++mode) {
      Apply(kEverything);
      Param(DezarirEdgeBehavior).u.pd.value = mode;
      byMode.push_back(RenderFrame(f, 2));
    }
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        EXPECT_GT(MaxDifference(byMode[size_t(i)], byMode[size_t(j)]), 0.02f)
            << "modes " << i + 1 << " and " << j + 1 << FormatName(f);
    // Without a transform nothing lies outside: every mode shows the clip.
    for (int32_t mode = 1; mode <= 4; ++mode) {
      Apply(kDefaults);
      Param(DezarirEdgeBehavior).u.pd.value = mode;
      EXPECT_LE(MaxDifference(RenderFrame(f, 1), A(f)), EndTolerance(f)) << mode << FormatName(f);
    }
  }
}

TEST_F(DezarirRenderTest, AMissingShownClipIsTransparentBlackWithoutAnError) {
  const Frame transparent = TransparentBlack(W, H);
  for (const PrPixelFormat f : kEffectApiFormats) {
    for (const Settings* s : {&kDefaults, &kEverything}) {
      Apply(*s);
      EXPECT_EQ(MaxDifference(RenderAt(f, FrameTime(0), &clipA[Index(f)], nullptr), transparent),
                0.0f)
          << "clip B's step without clip B, " << s->name << FormatName(f);
      EXPECT_EQ(MaxDifference(RenderAt(f, FrameTime(1), nullptr, &clipB[Index(f)]), transparent),
                0.0f)
          << "clip A's step without clip A, " << s->name << FormatName(f);
    }
    Apply(kDefaults);
    EXPECT_LE(MaxDifference(RenderAt(f, FrameTime(1), &clipA[Index(f)], nullptr), A(f)),
              EndTolerance(f))
        << "the shown clip is there" << FormatName(f);
  }
}

// A world whose pixels cannot be read: any read of them ends the test process.
struct UnreadableWorld {
  explicit UnreadableWorld(PrPixelFormat format) {
    host::MakeWorld(&world, W, H, format);
    size = size_t(world.def.rowbytes) * H;
    memory = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    world.def.data = memory;
  }
  ~UnreadableWorld() { munmap(memory, size); }
  host::World world;
  void* memory;
  size_t size;
};

TEST_F(DezarirRenderTest, TheClipAStepDoesNotShowIsNeverRead) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Apply(kGraded);
    UnreadableWorld unreadable(f);
    EXPECT_GT(MaxDifference(RenderAt(f, FrameTime(0), &unreadable.world, &clipB[Index(f)]), B(f)),
              0.0f)
        << "clip B's step, clip A unreadable" << FormatName(f);
    EXPECT_GT(MaxDifference(RenderAt(f, FrameTime(1), &clipA[Index(f)], &unreadable.world), A(f)),
              0.0f)
        << "clip A's step, clip B unreadable" << FormatName(f);
  }
}

TEST_F(DezarirRenderTest, An8BitFrameOf160By120IsCappedAt90Percent) {
  host::World a, b, out;
  host::MakeWorld(&a, 160, 120, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&b, 160, 120, PrPixelFormat_BGRA_4444_8u);
  host::FillSampleFrame(&a, 0);
  host::FillSampleFrame(&b, 1);
  host::MakeWorld(&out, 160, 120, PrPixelFormat_BGRA_4444_8u);
  Apply(kDefaults);
  host::RenderTime time;
  time.total = Frames;
  ASSERT_EQ(host::RenderEffectFrame(Instance(), &a, &b, &out, time), PF_Err_NONE);
  int capped = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 160; ++x) {
      const uint8_t* px = out.Row(y) + x * 4;
      const uint8_t* in = b.Row(y) + x * 4;
      EXPECT_EQ(px[0], in[0]);
      for (int c = 1; c < 4; ++c) {
        ASSERT_EQ(px[c], std::min<uint8_t>(in[c], 229)) << x << "," << y;
        capped += in[c] > 229;
      }
    }
  EXPECT_GT(capped, 0) << "clip B has channels above the cap";
}

TEST_F(DezarirRenderTest, SetdownLeavesNoContextWindowOrDeviceContext) {
  Apply(kDefaults);
  RenderFrame(PrPixelFormat_BGRA_4444_8u, 0);
  EXPECT_EQ(CompatCountWindowObjects().windows, 1u) << "the slot's creation window";
  host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
  const CompatWindowObjects after = CompatCountWindowObjects();
  EXPECT_EQ(after.windows + after.deviceContexts + after.glContexts, 0u);
}

class DezarirBuildFailureTest : public DezarirRenderTest,
                                public testing::WithParamInterface<BuildFailure> {};

TEST_P(DezarirBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  Apply(kDefaults);
  ExpectFailedBuildPaintsItsCodeAndTheNextFrameRetries(GetParam());
}

// A new effect-API slot builds the input filter, the pattern, then the composite; `skip` counts
// the compiles or links of the programs built before.
INSTANTIATE_TEST_SUITE_P(
    Passes, DezarirBuildFailureTest,
    testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400860, "FilterVertex"},
                    BuildFailure{"glLinkProgram", 0, 400862, "FilterLink"},
                    BuildFailure{"glCompileShader:vertex", 1, 400120, "PatternVertex"},
                    BuildFailure{"glCompileShader:fragment", 1, 400121, "PatternFragment"},
                    BuildFailure{"glLinkProgram", 1, 400122, "PatternLink"},
                    BuildFailure{"glCompileShader:vertex", 2, 400130, "CompositeVertex"},
                    BuildFailure{"glCompileShader:fragment", 2, 400131, "CompositeFragment"},
                    BuildFailure{"glLinkProgram", 2, 400132, "CompositeLink"}),
    BuildFailureName);

// --- The GPU path ----------------------------------------------------------------------------

class DezarirGpuTest : public GpuRenderTest<DezarirRenderTest> {
 protected:
  DezarirGpuTest() { session.duration = Frames; }

  // Frame `frame` of the transition (one tick per frame) through the filter's render; an absent
  // clip is no frame.
  Frame RenderGpuAtFrame(int64_t frame, bool withA = true, bool withB = true) {
    return RenderGpuFrames(session, withA ? &clipA[1] : nullptr, withB ? &clipB[1] : nullptr, frame,
                           1);
  }
};

TEST_P(DezarirGpuTest, StepsAlternateFromClipBAndEndOnClipBUnchanged) {
  const Frame a = A(PrPixelFormat_BGRA_4444_32f), b = B(PrPixelFormat_BGRA_4444_32f);
  Apply(kDefaults, false);
  const char* shown = "BABABABABB";
  for (int32_t frame = 0; frame < 10; ++frame)
    EXPECT_LE(MaxDifference(RenderGpuAtFrame(frame), shown[frame] == 'B' ? b : a), Tolerance())
        << "frame " << frame;
  Apply(kEverything, false);
  EXPECT_GT(MaxDifference(RenderGpuAtFrame(0), b), 0.02f);
  EXPECT_LE(MaxDifference(RenderGpuAtFrame(Frames), b), Tolerance());
}

TEST_P(DezarirGpuTest, AStepDrawsOneTransformAndTheNextAnother) {
  ExpectAStepDrawsOneTransformAndTheNextAnother(
      [&](int32_t frame) { return RenderGpuAtFrame(frame); }, "GPU");
}

TEST_P(DezarirGpuTest, TheGrainChangesFromStepToStep) {
  ExpectTheGrainChangesFromStepToStep([&](int32_t frame) { return RenderGpuAtFrame(frame); },
                                      "GPU");
}

TEST_P(DezarirGpuTest, AMissingShownClipIsTransparentBlack) {
  Apply(kEverything);
  const Frame transparent = TransparentBlack(W, H);
  EXPECT_EQ(MaxDifference(RenderGpuAtFrame(0, true, false), transparent), 0.0f);
  EXPECT_EQ(MaxDifference(RenderGpuAtFrame(1, false, true), transparent), 0.0f);
  EXPECT_GT(LowestAlpha(RenderGpuAtFrame(1, true, false)), 0.0f) << "clip A's step has clip A";
}

TEST_P(DezarirGpuTest, AgreesWithTheEffectApiFloatPath) {
  // The GPU textures' channel order differs, which no step tells apart. The completion stays at
  // 0 (End 0). A 16-bit device frame rounds the clips and the result to half floats.
  for (const Settings* s : {&kDefaults, &kMoving, &kGraded, &kEverything}) {
    Apply(*s);
    for (const int32_t frame : {0, 1, 2, 3, 8}) {
      const Frame gpu = RenderGpuAtFrame(frame);
      const Frame effectApi = RenderFrame(PrPixelFormat_BGRA_4444_32f, frame);
      ASSERT_EQ(gpu.size(), effectApi.size());
      EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 4e-3f)
          << s->name << " frame " << frame;
      EXPECT_LE(Rms(gpu, effectApi), GetParam().float32 ? 1e-5 : 1e-3)
          << s->name << " frame " << frame;
    }
  }
}

// The same over the whole transition, the completion running: both paths draw the clips through
// input prepasses that make the same texture of them, so no path shows a picture softer than the
// other. Saturated clips with detail down to single pixels show any softening; the dezarirs run to
// the end, and past the counted ones clip B shows untreated.
TEST_P(DezarirGpuTest, AgreesWithTheEffectApiFloatPathOverTheWholeTransition) {
  UseOwnClips(OwnClip::SaturatedA, OwnClip::SaturatedB);
  for (const Settings* s : {&kDefaults, &kMoving, &kGraded}) {
    for (const bool limited : {true, false}) {
      Apply(*s, false);
      Param(DezarirLimitDezarirs).u.bd.value = limited;
      for (const int32_t frame : {101, 250, 500, 751, 900}) {
        const Frame gpu = RenderGpuAtFrame(frame);
        const Frame effectApi = RenderFrame(PrPixelFormat_BGRA_4444_32f, frame);
        ASSERT_EQ(gpu.size(), effectApi.size());
        EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 4e-3f)
            << s->name << " limited " << limited << " frame " << frame;
        EXPECT_LE(Rms(gpu, effectApi), GetParam().float32 ? 1e-5 : 1e-3)
            << s->name << " limited " << limited << " frame " << frame;
      }
    }
  }
}

// A new GPU slot builds the input prepass, the framework's copy, emptiness and content-bounds
// passes, then the pattern and the composite; each failed build paints its code into the device
// frame (compared in 32-bit frames), and a seventh build would have failed.
TEST_P(DezarirGpuTest, FailedBuildsPaintTheirCodesAndTheSlotBuildsSixPrograms) {
  if (!GetParam().float32) GTEST_SKIP() << "compared in 32-bit frames";
  Apply(kDefaults, false);
  const std::pair<unsigned, RenderErrorCode> failures[] = {{0, 400971}, {4, 400121}, {5, 400131}};
  for (const auto& [earlier, code] : failures) {
    SetDownSlots();
    CompatFailCall("glCompileShader:fragment", 1, earlier, 1);
    EXPECT_EQ(RenderGpuAtFrame(0), GpuErrorFrame(W, H, code)) << code;
    CompatReset();
    EXPECT_LE(MaxDifference(RenderGpuAtFrame(0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance())
        << "the slot is built again after " << code;
  }
  SetDownSlots();
  CompatFailCall("glCompileShader:fragment", 1, 6, 1);
  EXPECT_LE(MaxDifference(RenderGpuAtFrame(0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance());
}

INSTANTIATE_TEST_SUITE_P(Devices, DezarirGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
