// The editor's clocks: frame k of a transition D frames long at a frame rate, as the effect API's
// times and as the GPU path's ticks; and the frame rates a user may type.
#include "host/lib/frame_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ClockCase {
  const char* rate;
  int32_t index, length;
  // Effect API: time scale, time step; GPU path: ticks per frame (254016000000 / fps).
  uint32_t scale;
  int32_t step;
  PrTime ticksPerFrame;
};

TEST(FrameTimeTest, EachFrameIsAWholeNumberOfStepsAndTicks) {
  const ClockCase cases[] = {
      {"25", 3, 30, 25, 1, 10160640000},
      {"30000/1001", 3, 30, 30000, 1001, 8475667200},
      // 29.97 is not 30000/1001: 8475675675.68 ticks, rounded.
      {"29.97", 4, 10, 2997, 100, 8475675676},
      {"24", 23, 24, 24, 1, 10584000000},
      {"60000/1001", 7, 8, 60000, 1001, 4237833600},
  };
  for (const ClockCase& c : cases) {
    host::TransitionFrame frame;
    std::string error;
    ASSERT_TRUE(host::ParseFrameRate(c.rate, &frame.rate, &error)) << c.rate << ": " << error;
    frame.index = c.index;
    frame.length = c.length;

    const host::RenderTime effect = host::EffectTimeOf(frame);
    EXPECT_EQ(effect.scale, c.scale) << c.rate;
    EXPECT_EQ(effect.step, c.step) << c.rate;
    EXPECT_EQ(effect.current, c.index * c.step) << c.rate;
    EXPECT_EQ(effect.total, c.length * c.step) << c.rate;

    const host::GpuFrameTime gpu = host::GpuTimeOf(frame);
    EXPECT_EQ(gpu.ticksPerFrame, c.ticksPerFrame) << c.rate;
    EXPECT_EQ(gpu.clipTime, c.index * c.ticksPerFrame) << c.rate;
    EXPECT_EQ(gpu.duration, c.length * c.ticksPerFrame) << c.rate;
  }
}

TEST(FrameTimeTest, RatesAreKeptInLowestTerms) {
  const std::pair<const char*, host::FrameRate> cases[] = {
      {"50/2", {25, 1}}, {"23.976", {2997, 125}}, {"2.50", {5, 2}}, {"1000000/1000000", {1, 1}}};
  for (const auto& c : cases) {
    host::FrameRate rate;
    std::string error;
    ASSERT_TRUE(host::ParseFrameRate(c.first, &rate, &error)) << c.first << ": " << error;
    EXPECT_EQ(rate.numerator, c.second.numerator) << c.first;
    EXPECT_EQ(rate.denominator, c.second.denominator) << c.first;
  }
}

TEST(FrameTimeTest, RefusesRatesThatAreNoPositiveNumber) {
  for (const char* text : {"0", "0/1", "0.0", "-25", "abc", "", "25/0", "25fps", "1.", ".5",
                           "1.2345678", "1/2000000", "25/ 1", "30000/1001/2"}) {
    host::FrameRate rate{7, 3};
    std::string error;
    EXPECT_FALSE(host::ParseFrameRate(text, &rate, &error)) << text;
    EXPECT_NE(error.find(std::string("\"") + text + "\""), std::string::npos) << error;
    EXPECT_EQ(rate.numerator, 7u) << text;
  }
}

TEST(FrameTimeTest, TransitionMustFitBothClocks) {
  struct Case {
    int32_t length;
    host::FrameRate rate;
    bool fits;
  };
  const Case cases[] = {
      {1, {25, 1}, true},
      {0, {25, 1}, false},
      {-3, {25, 1}, false},
      // The effect API counts 1001 units per frame in 32 bits.
      {2145000, {30000, 1001}, true},
      {2146000, {30000, 1001}, false},
      // 2^31 - 1 frames of 10160640000 ticks are more than 64 bits hold.
      {INT32_MAX, {25, 1}, false},
      {900000000, {25, 1}, true},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(host::CheckTransitionLength(c.length, c.rate, &error), c.fits) << c.length;
    EXPECT_EQ(error.empty(), c.fits) << c.length;
  }
}

TEST(FrameTimeTest, ProgressPicksTheNearestOfAThousandFrames) {
  const host::FrameRate rate{25, 1};
  EXPECT_EQ(host::FrameAtProgress(0.25, rate).index, 250);
  EXPECT_EQ(host::FrameAtProgress(0.0004, rate).index, 0);
  EXPECT_EQ(host::FrameAtProgress(1.0, rate).index, 1000);
  EXPECT_EQ(host::FrameAtProgress(-2.0, rate).index, 0);
  EXPECT_EQ(host::FrameAtProgress(1e30, rate).index, 1000);
  EXPECT_EQ(host::FrameAtProgress(0.5, rate).length, 1000);
}

// A sequence is a rule, not a list: any frame of it is made when asked for, so that a billion
// frames take no more memory than three.
TEST(FrameTimeTest, SequencesMakeEachFrameWhenAskedFor) {
  const host::FrameRate rate{30000, 1001};
  struct Expected {
    size_t k;
    int32_t index, length;
  };
  struct Case {
    host::FrameSequence frames;
    size_t count;
    std::vector<Expected> expected;
  };
  using Kind = host::FrameSequence::Kind;
  const Case cases[] = {
      {{Kind::Progress, {0.25, 1.0, 0.0}, 0, rate},
       3,
       {{0, 250, 1000}, {1, 1000, 1000}, {2, 0, 1000}}},
      {{Kind::Even, {}, 5, rate}, 5, {{0, 0, 1000}, {1, 250, 1000}, {4, 1000, 1000}}},
      {{Kind::Even, {}, 1, rate}, 1, {{0, 0, 1000}}},
      {{Kind::Even, {}, 1000000000, rate},
       1000000000,
       {{0, 0, 1000}, {499999999, 500, 1000}, {999999999, 1000, 1000}}},
      {{Kind::Timeline, {}, 30, rate}, 30, {{0, 0, 30}, {29, 29, 30}}},
      {{Kind::Timeline, {}, 900000000, rate},
       900000000,
       {{0, 0, 900000000}, {899999999, 899999999, 900000000}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(host::FrameCount(c.frames), c.count);
    for (const Expected& e : c.expected) {
      const host::TransitionFrame frame = host::FrameAt(c.frames, e.k);
      EXPECT_EQ(frame.index, e.index) << c.count << " frames, frame " << e.k;
      EXPECT_EQ(frame.length, e.length) << c.count << " frames, frame " << e.k;
      EXPECT_EQ(frame.rate.numerator, rate.numerator);
      EXPECT_EQ(frame.rate.denominator, rate.denominator);
    }
  }
  // Frames evenly spread are the frames nearest to their progress.
  const host::FrameSequence even{Kind::Even, {}, 7, rate};
  for (size_t k = 0; k < 7; ++k)
    EXPECT_EQ(host::FrameAt(even, k).index, host::FrameAtProgress(double(k) / 6, rate).index) << k;
}

}  // namespace
