// Whole Dezarir frames through the plug-in in the bundled host, on the effect-API path (8-bit and
// float) and the GPU path (CUDA and OpenCL, 32-bit and 16-bit float): the strobe alternates the
// clips and ends on clip B, a step without treatment shows its clip unchanged, each step draws its
// own transform and grain, a missing shown clip is transparent black without an error, the clip
// a step does not show is never read, and both paths agree over the whole transition. What every
// transition shares (ends, opacity, missing clips, failed builds, the GPU path at its first
// steps) is held in tests/render/transition_invariants_test.cpp.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "effects/common/gauss_random.h"
#include "effects/dezarir/dezarir_params.h"
#include "tests/dezarir/dezarir_settings.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t W = kFrameWidth, H = kFrameHeight;
// A transition of 1000 frames of one time unit each, as the host's progress values give.
constexpr int32_t Frames = 1000;

// A clip at rest is read at its own texels: the 8-bit frame comes back exactly, the float one
// to the rounding of the interpolated texture coordinate under linear filtering.
class DezarirRenderTest : public PluginRenderTest {
 protected:
  DezarirRenderTest() : PluginRenderTest("AE_Kelda_Dezarir", {0.0f, 2e-5f, 2e-5f, 1e-3f}) {}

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
    Apply(kDezarirMoving, false);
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
    for (const Settings* s :
         {&kDezarirDefaults, &kDezarirMoving, &kDezarirGraded, &kDezarirEverything}) {
      Apply(*s);
      for (int32_t frame = 0; frame < 10; ++frame) {
        const Frame out = RenderFrame(f, frame);
        const Frame clip = shown[frame] == 'B' ? B(f) : A(f);
        const bool treated = s != &kDezarirDefaults && frame < 8;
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
    Apply(kDezarirMoving, false);
    Param(DezarirLimitDezarirs).u.bd.value = 0;
    // 1000 frames end on an even step (clip B), 999 on an odd one (clip A), both treated.
    const Frame even = RenderFrame(f, Frames, Frames);
    const Frame odd = RenderFrame(f, Frames - 1, Frames - 1);
    EXPECT_GT(MaxDifference(even, B(f)), 0.02f) << FormatName(f);
    EXPECT_GT(MaxDifference(odd, A(f)), 0.02f) << FormatName(f);
    // Untreated, the clips show through.
    Apply(kDezarirDefaults, false);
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

TEST_F(DezarirRenderTest, EdgeBehaviorChangesOnlyWhatLiesOutsideTheClip) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    std::vector<Frame> byMode;
    for (int32_t mode = 1; mode <= 4; ++mode) {
      Apply(kDezarirEverything);
      Param(DezarirEdgeBehavior).u.pd.value = mode;
      byMode.push_back(RenderFrame(f, 2));
    }
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        EXPECT_GT(MaxDifference(byMode[size_t(i)], byMode[size_t(j)]), 0.02f)
            << "modes " << i + 1 << " and " << j + 1 << FormatName(f);
    // Without a transform nothing lies outside: every mode shows the clip.
    for (int32_t mode = 1; mode <= 4; ++mode) {
      Apply(kDezarirDefaults);
      Param(DezarirEdgeBehavior).u.pd.value = mode;
      EXPECT_LE(MaxDifference(RenderFrame(f, 1), A(f)), EndTolerance(f)) << mode << FormatName(f);
    }
  }
}

TEST_F(DezarirRenderTest, AMissingShownClipIsTransparentBlackWithoutAnError) {
  const Frame transparent = TransparentBlack(W, H);
  for (const PrPixelFormat f : kEffectApiFormats) {
    for (const Settings* s : {&kDezarirDefaults, &kDezarirEverything}) {
      Apply(*s);
      EXPECT_EQ(MaxDifference(RenderAt(f, FrameTime(0), &clipA[Index(f)], nullptr), transparent),
                0.0f)
          << "clip B's step without clip B, " << s->name << FormatName(f);
      EXPECT_EQ(MaxDifference(RenderAt(f, FrameTime(1), nullptr, &clipB[Index(f)]), transparent),
                0.0f)
          << "clip A's step without clip A, " << s->name << FormatName(f);
    }
    Apply(kDezarirDefaults);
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
    Apply(kDezarirGraded);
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
  Apply(kDezarirDefaults);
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
  Apply(kDezarirDefaults, false);
  const char* shown = "BABABABABB";
  for (int32_t frame = 0; frame < 10; ++frame)
    EXPECT_LE(MaxDifference(RenderGpuAtFrame(frame), shown[frame] == 'B' ? b : a), Tolerance())
        << "frame " << frame;
  Apply(kDezarirEverything, false);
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
  Apply(kDezarirEverything);
  const Frame transparent = TransparentBlack(W, H);
  EXPECT_EQ(MaxDifference(RenderGpuAtFrame(0, true, false), transparent), 0.0f);
  EXPECT_EQ(MaxDifference(RenderGpuAtFrame(1, false, true), transparent), 0.0f);
  EXPECT_GT(LowestAlpha(RenderGpuAtFrame(1, true, false)), 0.0f) << "clip A's step has clip A";
}

// The GPU path held to the effect-API float path over the whole transition, the completion
// running: both paths draw the clips through input prepasses that make the same texture of them,
// so no path shows a picture softer than the other. Saturated clips with detail down to single
// pixels show any softening; the dezarirs run to the end, and past the counted ones clip B shows
// untreated.
TEST_P(DezarirGpuTest, AgreesWithTheEffectApiFloatPathOverTheWholeTransition) {
  UseOwnClips(OwnClip::SaturatedA, OwnClip::SaturatedB);
  for (const Settings* s : {&kDezarirDefaults, &kDezarirMoving, &kDezarirGraded}) {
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

INSTANTIATE_TEST_SUITE_P(Devices, DezarirGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
