// Zodovi's stepped progress: the strobe's step length, the progress held for a step and jumping
// by a step's worth, on the effect-API times and on the GPU path's ticks.
#include <gtest/gtest.h>

#include <vector>

#include "effects/grunge/grunge_params.h"
#include "effects/grunge/grunge_stepping.h"
#include "framework/timing/progress.h"

namespace {

TEST(GrungeSteppingTest, StepLengthRoundsHalvesAwayFromZero) {
  struct Case {
    double strobe, steps;
  };
  for (const Case c : {Case{1, 1}, Case{2.49, 2}, Case{2.5, 3}, Case{9.5, 10}, Case{10, 10},
                       Case{-1.5, -2}, Case{0.4, 0}})
    EXPECT_EQ(GrungeStepLength(c.strobe), c.steps) << c.strobe;
}

// The progress of frames 0 .. count - 1 of a transition `count` frames long.
std::vector<float> Frames(int64_t count, int64_t frameLength, double steps) {
  std::vector<float> out;
  for (int64_t i = 0; i < count; ++i)
    out.push_back(
        SteppedTransitionProgress(i * frameLength, frameLength, count * frameLength, steps));
  return out;
}

TEST(GrungeSteppingTest, StrobeThreeHoldsEachProgressForThreeFrames) {
  // Ten frames of one time unit, and of 24 fps in ticks.
  for (const int64_t frameLength : {int64_t(1), int64_t(10584000000)}) {
    EXPECT_EQ(Frames(10, frameLength, 3),
              (std::vector<float>{0, 0, 0, 0.3f, 0.3f, 0.3f, 0.6f, 0.6f, 0.6f, 0.9f}))
        << frameLength;
  }
}

TEST(GrungeSteppingTest, StrobeOneIsTheFrameOverTheDuration) {
  const std::vector<float> frames = Frames(25, 10584000000, 1);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(frames[size_t(i)], float(i) / 25.0f) << i;
}

TEST(GrungeSteppingTest, TimesBetweenFramesBelongToTheirStep) {
  // Half a frame short of the next step stays on this one; past the end and before the start the
  // progress holds at the ends.
  EXPECT_EQ(SteppedTransitionProgress(11, 2, 20, 3), 0.3f);
  EXPECT_EQ(SteppedTransitionProgress(17, 6, 60, 3), 0.0f) << "one tick short of step 1";
  EXPECT_EQ(SteppedTransitionProgress(18, 6, 60, 3), 0.3f);
  EXPECT_EQ(SteppedTransitionProgress(12, 2, 20, 3), 0.6f);
  EXPECT_EQ(SteppedTransitionProgress(24, 2, 20, 3), 1.0f);
  EXPECT_EQ(SteppedTransitionProgress(-2, 2, 20, 3), 0.0f);
}

TEST(GrungeSteppingTest, NoFrameLengthStepsNothing) {
  // A host that names no frame length: the plain time over the duration instead of 0 / 0.
  EXPECT_EQ(SteppedTransitionProgress(250, 0, 1000, 3), 0.25f);
  EXPECT_EQ(SteppedTransitionProgress(250, -1, 1000, 3), 0.25f);
}

TEST(GrungeSteppingTest, EffectApiProgressReadsStrobeAndTheRenderTimes) {
  PF_ParamDef strobe{};
  std::vector<PF_ParamDef*> params(GrungeNumParams, nullptr);
  params[GrungeStrobe] = &strobe;
  PF_InData in{};
  in.time_step = 2;
  in.total_time = 20;  // ten frames
  struct Case {
    double strobe;
    int32_t time;
    float progress;
  };
  for (const Case c : {Case{3, 10, 0.3f}, Case{3, 12, 0.6f}, Case{2.5, 10, 0.3f},
                       Case{2.49, 10, 0.4f}, Case{1, 14, 0.7f}}) {
    strobe.u.fs_d.value = c.strobe;
    in.current_time = c.time;
    EXPECT_EQ(GrungeTimingAe(&in, EffectApiReader(params.data())).progress, c.progress)
        << c.strobe << " " << c.time;
  }
}

}  // namespace
