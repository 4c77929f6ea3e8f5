// A transition's progress from the editor's clocks: one frame gives one float whichever clock it
// comes from (the effect API's time-scale units or the GPU path's ticks), the quotient is the
// exact one rounded once, and no time or duration, however odd, gives NaN or leaves [0, 1].
#include "framework/timing/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "host/lib/frame_time.h"

namespace {

const char* const kRates[] = {"24", "25", "30", "50", "24000/1001", "30000/1001", "60000/1001",
                              "29.97"};

host::FrameRate Rate(const char* text) {
  host::FrameRate rate;
  std::string error;
  EXPECT_TRUE(host::ParseFrameRate(text, &rate, &error)) << error;
  return rate;
}

// Counts below 2^24 are exact floats, and IEEE division rounds their quotient once: the value
// every clock must give for frame k of D.
float Quotient(int32_t k, int32_t length) { return float(k) / float(length); }

TEST(TransitionProgressTest, FrameKOfDIsOneFloatOnEveryClock) {
  for (const char* rateText : kRates) {
    const host::FrameRate rate = Rate(rateText);
    for (int32_t length = 1; length <= 240; ++length) {
      for (int32_t k = 0; k <= length; ++k) {
        const host::TransitionFrame frame{k, length, rate};
        const host::RenderTime effect = host::EffectTimeOf(frame);
        const host::GpuFrameTime gpu = host::GpuTimeOf(frame);
        const float expected = Quotient(k, length);
        ASSERT_EQ(TransitionProgress(effect.current, effect.total), expected)
            << rateText << " frame " << k << " of " << length << " on the effect API";
        ASSERT_EQ(TransitionProgress(gpu.clipTime, gpu.duration), expected)
            << rateText << " frame " << k << " of " << length << " in ticks";
      }
    }
  }
}

TEST(TransitionProgressTest, AnyCommonFactorGivesTheSameFloat) {
  // Units per frame from 1 up to what 64 bits hold for the transition: the long division meets
  // every size of count.
  std::mt19937_64 random(20);
  for (int i = 0; i < 20000; ++i) {
    const int32_t length = 1 + int32_t(random() % 5000);
    const int32_t k = int32_t(random() % uint64_t(length));
    const int64_t most = std::numeric_limits<int64_t>::max() / length;
    const int64_t unit = 1 + int64_t(random() % uint64_t(most));
    ASSERT_EQ(TransitionProgress(k * unit, length * unit), Quotient(k, length))
        << k << " x " << unit << " over " << length << " x " << unit;
  }
}

TEST(TransitionProgressTest, RoundsOnceToNearestWithTiesToEven) {
  // Just past, at and below the midpoint between 0.5 and the float above it, in counts of 60
  // bits: a count converted to double first would land on the midpoint and round down.
  const int64_t half = int64_t(1) << 59, whole = int64_t(1) << 60;
  const int64_t midpoint = half + (int64_t(1) << 35);
  const float above = std::nextafter(0.5f, 1.0f);
  EXPECT_EQ(TransitionProgress(midpoint + 1, whole), above);
  EXPECT_EQ(TransitionProgress(midpoint, whole), 0.5f) << "a tie goes to the even 0.5";
  EXPECT_EQ(TransitionProgress(midpoint - 1, whole), 0.5f);
  // The tie between `above` (odd) and the float after it (even) goes up.
  EXPECT_EQ(TransitionProgress(half + 3 * (int64_t(1) << 35), whole), std::nextafter(above, 1.0f));
  // Just below 1: rounding up carries into the next power of two.
  EXPECT_EQ(TransitionProgress(whole - 1, whole), 1.0f);
  EXPECT_EQ(TransitionProgress(1, whole), std::ldexp(1.0f, -60));
}

TEST(TransitionProgressTest, TimesOutsideTheTransitionHoldAtItsEnds) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t time, duration;
    float progress;
    const char* what;
  };
  const Case cases[] = {
      {-1, 1000, 0.0f, "before the start"},
      {min, 1000, 0.0f, "long before the start"},
      {1000, 1000, 1.0f, "at the end"},
      {max, 1000, 1.0f, "long past the end"},
      {max - 1, max, 1.0f, "a tick short of a long end rounds to 1"},
      {5, 0, 1.0f, "a transition of no length is over for a positive time"},
      {0, 0, 0.0f, "0 / 0 reads as the start"},
      {-5, 0, 0.0f, "a negative time over no length is the start"},
      {5, -10, 0.0f, "a negative quotient is the start"},
      {-5, -10, 0.5f, "two negative counts divide as they are"},
      {min, min, 1.0f, "the least count over itself"},
      {min + 1, min, 1.0f, "just short of the least count, rounded up to 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TransitionProgress(c.time, c.duration), c.progress)
        << c.what << ": " << c.time << " / " << c.duration;
}

TEST(TransitionProgressTest, NoCountsGiveNaNOrLeaveTheRange) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  const int64_t counts[] = {0, 1, -1, 2, -2, 1001, 10160640000, -10160640000, max, max - 1, min,
                            min + 1};
  for (const int64_t time : counts)
    for (const int64_t duration : counts) {
      const float p = TransitionProgress(time, duration);
      EXPECT_TRUE(p >= 0.0f && p <= 1.0f) << time << " / " << duration << " gives " << p;
      for (const int64_t frameLength : counts)
        for (const double steps :
             {1.0, 3.0, -3.0, 0.0, 0.4, 1e300, -1e300, double(NAN), double(INFINITY)}) {
          const float s = SteppedTransitionProgress(time, frameLength, duration, steps);
          EXPECT_TRUE(s >= 0.0f && s <= 1.0f)
              << time << " in steps of " << steps << " x " << frameLength << " / " << duration
              << " gives " << s;
        }
    }
}

// floor(k / steps) x steps frames, over D, for steps 1 to 10: a stepped frame on both clocks.
TEST(SteppedTransitionProgressTest, FrameKOfDStepsToOneFloatOnEveryClock) {
  for (const char* rateText : kRates) {
    const host::FrameRate rate = Rate(rateText);
    for (int32_t length = 1; length <= 60; ++length)
      for (int32_t k = 0; k <= length; ++k)
        for (int32_t steps = 1; steps <= 10; ++steps) {
          const host::TransitionFrame frame{k, length, rate};
          const host::RenderTime effect = host::EffectTimeOf(frame);
          const host::GpuFrameTime gpu = host::GpuTimeOf(frame);
          const float expected = Quotient(k / steps * steps, length);
          ASSERT_EQ(SteppedTransitionProgress(effect.current, effect.step, effect.total, steps),
                    expected)
              << rateText << " frame " << k << " of " << length << ", steps of " << steps;
          ASSERT_EQ(
              SteppedTransitionProgress(gpu.clipTime, gpu.ticksPerFrame, gpu.duration, steps),
              expected)
              << rateText << " frame " << k << " of " << length << " in ticks, steps of "
              << steps;
        }
  }
}

TEST(SteppedTransitionProgressTest, ATimeShortOfAStepStaysInItsStep) {
  // One tick before step 1 (frame 3 of steps of 3): in ticks the frame position is 3 - 1e-10
  // frames, which a float rounds to 3; the step still starts at frame 3.
  const int64_t tick = 10160640000;  // 25 fps
  EXPECT_EQ(SteppedTransitionProgress(3 * tick - 1, tick, 10 * tick, 3), 0.0f);
  EXPECT_EQ(SteppedTransitionProgress(3 * tick, tick, 10 * tick, 3), 0.3f);
  EXPECT_EQ(SteppedTransitionProgress(3 * 1001 - 1, 1001, 10 * 1001, 3), 0.0f);
}

TEST(SteppedTransitionProgressTest, OddStepCounts) {
  // A negative count rounds the step up; 0, a fraction of a frame and NaN never leave the first
  // step; a count past any time holds the first step (or, rounded up, the end).
  EXPECT_EQ(SteppedTransitionProgress(4, 1, 10, -3), 0.6f);
  EXPECT_EQ(SteppedTransitionProgress(3, 1, 10, -3), 0.3f);
  EXPECT_EQ(SteppedTransitionProgress(0, 1, 10, -3), 0.0f);
  EXPECT_EQ(SteppedTransitionProgress(7, 1, 10, 0.0), 0.0f);
  EXPECT_EQ(SteppedTransitionProgress(7, 1, 10, -0.4), 0.0f) << "less than a frame";
  EXPECT_EQ(SteppedTransitionProgress(7, 1, 10, double(NAN)), 0.0f);
  EXPECT_EQ(SteppedTransitionProgress(7, 1, 10, 1e300), 0.0f);
  EXPECT_EQ(SteppedTransitionProgress(7, 1, 10, -1e300), 1.0f);
  EXPECT_EQ(SteppedTransitionProgress(7, 1, 10, double(INFINITY)), 0.0f);
}

}  // namespace
