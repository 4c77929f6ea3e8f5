// Dezarir's strobe timing: which step a frame belongs to, which clip it shows, which dezarir it
// is part of, whether the effect still applies, and the progress that stands still within a step;
// on the effect-API path from in_data's times and on the GPU path from ticks, with the GPU
// parameters fetched in their order.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "effects/dezarir/dezarir_params.h"
#include "effects/dezarir/dezarir_strobe.h"

namespace {

// The render call's parameters that the timing reads, as the host holds them.
struct StrobeSettings {
  // Strobe is the number of frames in one step, and count is the number of dezarirs, where each
  // dezarir is two steps (clip B, then clip A). Limit says whether the effect stops once that
  // count is reached. The tests round half away from zero, so 1.5 behaves like 2 and 2.5 like 3.
  double strobe = 1;
  double count = 4;
  bool limit = true;
};

// Builds a full parameter array in which only the three timing parameters are set, plus the
// pointer array that EffectApiReader reads. Each call to At or AtTime makes a fresh PF_InData, so
// calls do not affect each other.
class StrobeAe {
 public:
  explicit StrobeAe(const StrobeSettings& s) : defs_(DezarirNumParams) {
    defs_[DezarirStrobe].u.fs_d.value = s.strobe;
    defs_[DezarirDezarirCount].u.fs_d.value = s.count;
    defs_[DezarirLimitDezarirs].u.bd.value = s.limit;
    // The pointers are taken once defs_ has its final size; nothing resizes defs_ later, so they
    // stay valid for the object's life.
    for (PF_ParamDef& d : defs_) pointers_.push_back(&d);
  }
  // Frame `frame` of a transition of `total` frames, one time step each.
  DezarirStrobeTiming At(int32_t frame, int32_t total = 1000, int32_t step = 1) {
    PF_InData in{};
    // Scaling all three times by step keeps current_time / time_step equal to the frame.
    // ProgressStandsStillWithinAStep relies on this to get the same progress at one and at ten
    // units per frame.
    in.current_time = frame * step;
    in.time_step = step;
    in.total_time = total * step;
    return DezarirStrobeAe(&in, EffectApiReader(pointers_.data()));
  }
  // Gives raw times so a render can fall between frames, e.g. time 5 at 3 units per frame is frame
  // 1.67.
  DezarirStrobeTiming AtTime(int32_t time, int32_t step, int32_t total) {
    PF_InData in{};
    in.current_time = time;
    in.time_step = step;
    in.total_time = total;
    return DezarirStrobeAe(&in, EffectApiReader(pointers_.data()));
  }

 private:
  std::vector<PF_ParamDef> defs_;
  std::vector<PF_ParamDef*> pointers_;
};

// Phase 1 is read as clip B and every other phase as clip A.
const char* Clip(const DezarirStrobeTiming& s) { return s.dezarirPhase == 1.0f ? "B" : "A"; }

struct FrameRow {
  int32_t frame;
  int32_t dezarirIndex;
  float phase;
  float apply;
};

TEST(DezarirStrobe, StrobeOneCountFourAlternatesBThenAAndEndsOnB) {
  // With Strobe 1 each frame is one step and dezarir f/2. Frame 8 begins dezarir 4, which equals
  // the count of 4, so it shows clip B (phase 1) with apply 0.
  const FrameRow rows[] = {
      {0, 0, 1, 1}, {1, 0, 0, 1}, {2, 1, 1, 1}, {3, 1, 0, 1}, {4, 2, 1, 1},
      {5, 2, 0, 1}, {6, 3, 1, 1}, {7, 3, 0, 1}, {8, 4, 1, 0}, {9, 4, 1, 0},
  };
  StrobeAe strobe({1, 4, true});
  for (const FrameRow& r : rows) {
    const DezarirStrobeTiming s = strobe.At(r.frame);
    EXPECT_EQ(s.dezarirIndex, r.dezarirIndex) << r.frame;
    EXPECT_EQ(s.dezarirPhase, r.phase) << r.frame;
    EXPECT_EQ(s.applyEffect, r.apply) << r.frame;
  }
  // From frame 8 on, clip B without effect to the end of the transition.
  for (const int32_t frame : {10, 500, 999, 1000}) {
    // With the limit on, the untreated clip B lasts through frame 1000, the transition's end.
    EXPECT_STREQ(Clip(strobe.At(frame)), "B") << frame;
    EXPECT_EQ(strobe.At(frame).applyEffect, 0.0f) << frame;
  }
}

TEST(DezarirStrobe, StrobeTwoShowsEachClipForTwoFrames) {
  StrobeAe strobe({2, 4, true});
  const char* clips[] = {"B", "B", "A", "A", "B", "B", "A", "A"};
  // With Strobe 2 the step is f/2, so the clip changes every two frames and the dezarir every
  // four.
  for (int32_t f = 0; f < 8; ++f) {
    EXPECT_STREQ(Clip(strobe.At(f)), clips[f]) << f;
    EXPECT_EQ(strobe.At(f).dezarirIndex, f / 4) << f;
    EXPECT_EQ(strobe.At(f).applyEffect, 1.0f) << f;
  }
  // Frame 15 is step 7 (odd, so clip A) of dezarir 3. Frame 16 is step 8, dezarir 4, which reaches
  // the count and shows untreated clip B.
  EXPECT_EQ(strobe.At(15).dezarirIndex, 3);
  EXPECT_STREQ(Clip(strobe.At(15)), "A");
  EXPECT_EQ(strobe.At(16).dezarirIndex, 4);
  EXPECT_STREQ(Clip(strobe.At(16)), "B");
  EXPECT_EQ(strobe.At(16).applyEffect, 0.0f);
}

TEST(DezarirStrobe, ProgressStandsStillWithinAStep) {
  // Strobe 2 in a transition of 20 frames.
  StrobeAe strobe({2, 4, true});
  // Progress stands at the start of the step: floor(f / 2) × 2 / 20, so frames 2 and 3 both give
  // 0.1.
  const float expected[] = {0.0f, 0.0f, 0.1f, 0.1f, 0.2f, 0.2f};
  for (int32_t f = 0; f < 6; ++f) EXPECT_EQ(strobe.At(f, 20).progress, expected[f]) << f;
  // The same with ten time units per frame.
  for (int32_t f = 0; f < 6; ++f) EXPECT_EQ(strobe.At(f, 20, 10).progress, expected[f]) << f;
}

TEST(DezarirStrobe, LimitOffAlternatesToTheEnd) {
  // With the limit off the steps never stop alternating. Frame 999 is step 999, so clip A of
  // dezarir 499.
  StrobeAe strobe({1, 4, false});
  for (const int32_t frame : {8, 9, 998, 999}) {
    EXPECT_EQ(strobe.At(frame).applyEffect, 1.0f) << frame;
    EXPECT_STREQ(Clip(strobe.At(frame)), frame % 2 == 0 ? "B" : "A") << frame;
  }
  EXPECT_EQ(strobe.At(999).dezarirIndex, 499);
}

TEST(DezarirStrobe, CountOneDezarirsOnlyTheFirstTwoSteps) {
  for (const double strobeLength : {1.0, 3.0}) {
    StrobeAe strobe({strobeLength, 1, true});
    const int32_t S = int32_t(strobeLength);
    // Count 1 covers dezarir 0 only, which is frames 0 to 2S − 1. Frame 2S starts dezarir 1 and so
    // shows clip B untreated.
    for (int32_t f = 0; f < 2 * S; ++f) EXPECT_EQ(strobe.At(f).applyEffect, 1.0f) << f;
    EXPECT_EQ(strobe.At(2 * S).applyEffect, 0.0f);
    EXPECT_STREQ(Clip(strobe.At(2 * S)), "B");
  }
}

TEST(DezarirStrobe, StrobeAndCountRoundHalfAwayFromZero) {
  // Strobe 1.5 steps like 2; a count of 2.5 like 3.
  StrobeAe halfStrobe({1.5, 4, true});
  StrobeAe two({2, 4, true});
  for (int32_t f = 0; f < 20; ++f) {
    EXPECT_EQ(halfStrobe.At(f).dezarirIndex, two.At(f).dezarirIndex) << f;
    EXPECT_EQ(halfStrobe.At(f).dezarirPhase, two.At(f).dezarirPhase) << f;
    EXPECT_EQ(halfStrobe.At(f, 20).progress, two.At(f, 20).progress) << f;
  }
  // A count of 3 treats frames 0 to 5 (dezarirs 0 to 2); frame 6 is dezarir 3. With 2.49, frame 4
  // (dezarir 2) is already past the count.
  StrobeAe halfCount({1, 2.5, true});
  EXPECT_EQ(halfCount.At(5).applyEffect, 1.0f) << "dezarir 2 of 3";
  EXPECT_EQ(halfCount.At(6).applyEffect, 0.0f);
  StrobeAe under({1, 2.49, true});
  EXPECT_EQ(under.At(4).applyEffect, 0.0f) << "2.49 counts two dezarirs";
}

TEST(DezarirStrobe, FractionalFramePositionStepsTheProgressUnroundedAndTheClipRounded) {
  // Three time units per frame: time 5 is frame 1.67 (rounded 2), time 4 frame 1.33 (rounded 1).
  StrobeAe strobe({2, 4, true});
  // Progress floors the unrounded frame 1.67 / 2 to step 0. The clip comes from rounded frame 2,
  // which is step 1, so clip A.
  const DezarirStrobeTiming late = strobe.AtTime(5, 3, 60);
  EXPECT_EQ(late.progress, 0.0f) << "floor(1.67 / 2) = 0 steps";
  EXPECT_STREQ(Clip(late), "A") << "F = 2: the second step";
  const DezarirStrobeTiming early = strobe.AtTime(4, 3, 60);
  EXPECT_STREQ(Clip(early), "B") << "F = 1: still the first step";
  const DezarirStrobeTiming next = strobe.AtTime(7, 3, 60);  // f = 2.33
  // Time 7 is frame 2.33. floor(2.33 / 2) = 1 step, so progress is 1 × 2 frames × 3 units / 60 =
  // 0.1.
  EXPECT_EQ(next.progress, float(1.0 * 2 * 3 / 60)) << "one whole step";
}

TEST(DezarirStrobe, NegativeTimesRoundAwayFromZero) {
  // A frame before the transition's start: f = -1 is step -1 (odd: clip A) of dezarir -1.
  StrobeAe strobe({1, 4, true});
  const DezarirStrobeTiming s = strobe.At(-1);
  EXPECT_EQ(s.dezarirIndex, -1);
  EXPECT_STREQ(Clip(s), "A");
  EXPECT_EQ(s.applyEffect, 1.0f);
  // Although the step is treated, progress stays at 0 before the transition starts.
  EXPECT_EQ(s.progress, 0.0f) << "before the start";
}

TEST(DezarirStrobe, WithoutAFrameLengthTheFrameIsNotStepped) {
  // A host that gives no frame length: the plain progress on clip A, as outside a transition.
  const DezarirStrobeTiming s = DezarirStrobeStep(250, 0, 1000, 1);
  EXPECT_EQ(s.progress, 0.25f);
  EXPECT_EQ(s.dezarirIndex, 0);
  EXPECT_EQ(s.dezarirPhase, 0.0f);
  EXPECT_EQ(s.applyEffect, 1.0f);
}

// --- GPU path --------------------------------------------------------------------------------

std::map<int32_t, PrParam> gpuParams;
// Records the order of GetParam calls, which lets a test see which parameters the GPU timing
// fetched.
std::vector<int32_t> fetched;

// Ignores the first argument and the time. An index never set reads as a value-initialised
// PrParam, because std::map::operator[] inserts one.
prSuiteError FakeGetParam(int32_t, int32_t index, PrTime, PrParam* param) {
  fetched.push_back(index);
  *param = gpuParams[index];
  return suiteError_NoError;
}

class DezarirStrobeGpuTest : public testing::Test {
 protected:
  // Both globals outlive a test, so they are reset here before the fake is installed with Strobe
  // 1, Count 4 and the limit on.
  void SetUp() override {
    gpuParams.clear();
    fetched.clear();
    suite.GetParam = FakeGetParam;
    Set(1, 4, true);
  }
  void Set(double strobe, double count, bool limit) {
    gpuParams[DezarirStrobe - 1].mFloat64 = strobe;
    gpuParams[DezarirDezarirCount - 1].mFloat64 = count;
    gpuParams[DezarirLimitDezarirs - 1].mInt32 = limit;
  }
  // Clip time is frame × ticks per frame and the duration is frames × ticks. Clearing fetched
  // first leaves only this call's reads in it.
  DezarirStrobeTiming At(int64_t frame, bool transition = true, int64_t ticks = 254016000,
                         int64_t frames = 20) {
    PrGPUFilterRenderParams render{};
    render.inClipTime = frame * ticks;
    render.inRenderTicksPerFrame = ticks;
    fetched.clear();
    return DezarirStrobeGpu(GpuReader({&suite, 7, render.inClipTime}), render, frames * ticks,
                            transition);
  }

  PrSDKVideoSegmentSuite suite{};
};

// Over 30 frames at Strobe 1, 2 and 3, every field, progress included, must match exactly.
TEST_F(DezarirStrobeGpuTest, TicksGiveTheSameStepsAsTheEffectApiPath) {
  for (const double strobeLength : {1.0, 2.0, 3.0}) {
    Set(strobeLength, 4, true);
    StrobeAe ae({strobeLength, 4, true});
    for (int32_t f = 0; f < 30; ++f) {
      const DezarirStrobeTiming gpu = At(f, true, 254016000, 30);
      const DezarirStrobeTiming effect = ae.At(f, 30);
      EXPECT_EQ(gpu.dezarirIndex, effect.dezarirIndex) << f;
      EXPECT_EQ(gpu.dezarirPhase, effect.dezarirPhase) << f;
      EXPECT_EQ(gpu.applyEffect, effect.applyEffect) << f;
      EXPECT_EQ(gpu.progress, effect.progress) << f;
    }
  }
}

// At frame 7 (dezarir 3, below the count) only Strobe and Count are fetched. Frame 8 reaches
// dezarir 4, so Limit is fetched too, and with it on the effect stops on clip B.
TEST_F(DezarirStrobeGpuTest, LimitIsFetchedOnlyOnceTheCountIsReached) {
  const int32_t strobe = DezarirStrobe - 1, count = DezarirDezarirCount - 1,
                limit = DezarirLimitDezarirs - 1;
  At(7);
  EXPECT_EQ(fetched, (std::vector<int32_t>{strobe, count}));
  const DezarirStrobeTiming over = At(8);
  EXPECT_EQ(fetched, (std::vector<int32_t>{strobe, count, limit}));
  EXPECT_EQ(over.applyEffect, 0.0f);
  EXPECT_EQ(over.dezarirPhase, 1.0f);
  Set(1, 4, false);
  EXPECT_EQ(At(8).applyEffect, 1.0f) << "a zero Limit Dezarirs keeps the effect";
}

// Outside a transition the progress is frame / 20, unstepped at Strobe 2, and no parameter is
// fetched at all.
TEST_F(DezarirStrobeGpuTest, OutsideATransitionClipAOnlyWithTheEffectAndUnsteppedProgress) {
  Set(2, 4, true);
  for (const int64_t f : {0, 3, 9, 17}) {
    const DezarirStrobeTiming s = At(f, false);
    EXPECT_EQ(s.dezarirIndex, 0);
    EXPECT_EQ(s.dezarirPhase, 0.0f);
    EXPECT_EQ(s.applyEffect, 1.0f);
    EXPECT_EQ(s.progress, float(f) / 20.0f) << f;
    EXPECT_TRUE(fetched.empty()) << "no strobe parameter is read";
  }
}

}  // namespace
