/*
 * Parses frame rates into reduced fractions and checks that a transition's length fits both
 * clocks. It turns a frame sequence (explicit progress values, evenly spaced frames, or timeline
 * frames) into TransitionFrames. Each TransitionFrame becomes either an effect RenderTime, counted
 * in steps of the rate's denominator on a scale of its numerator, or a GPU time in ticks.
 */
#include "host/lib/frame_time.h"

#include <cmath>
#include <cstdint>

namespace host {
namespace {

// Each term of a reduced rate is at most a million, so both terms fit in the uint32 fields of
// FrameRate.
constexpr uint64_t kMaxRateTerm = 1000000;

uint64_t Gcd(uint64_t a, uint64_t b) {
  while (b) {
    const uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// The digits of text[*at...] as a number; false without digits or past kMaxRateTerm's reach.
bool ReadDigits(const std::string& text, size_t* at, uint64_t* value, int* count) {
  *value = 0;
  *count = 0;
  // Reading stops at the first non-digit and leaves *at there. Once the value passes 10^12, one
  // more digit is refused, so the value never overflows. The number may still have more digits
  // than the reduced term will, since ParseFrameRate divides by the common factor before the limit
  // applies.
  for (; *at < text.size() && text[*at] >= '0' && text[*at] <= '9'; ++*at, ++*count) {
    if (*value > kMaxRateTerm * 1000000) return false;
    *value = *value * 10 + uint64_t(text[*at] - '0');
  }
  return *count > 0;
}

}  // namespace

bool ParseFrameRate(const std::string& text, FrameRate* rate, std::string* error) {
  size_t at = 0;
  uint64_t numerator = 0, denominator = 1, digits = 0;
  int count = 0;
  bool ok = ReadDigits(text, &at, &numerator, &count);
  // A decimal is scaled by ten for each fraction digit: "29.97" reads 29, then 97 with two digits,
  // giving 2997/100. At most six fraction digits are taken.
  if (ok && at < text.size() && text[at] == '.') {
    ++at;
    ok = ReadDigits(text, &at, &digits, &count) && count <= 6;
    for (int i = 0; ok && i < count; ++i) numerator *= 10, denominator *= 10;
    numerator += digits;
  } else if (ok && at < text.size() && text[at] == '/') {
    ++at;
    ok = ReadDigits(text, &at, &denominator, &count);
  }
  // Trailing text, a zero rate and a zero denominator are all refused here.
  ok = ok && at == text.size() && numerator > 0 && denominator > 0;
  if (ok) {
    const uint64_t common = Gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    // The limit is checked after reduction, so "2000000/2" passes as 1000000/1.
    ok = numerator <= kMaxRateTerm && denominator <= kMaxRateTerm;
  }
  if (!ok) {
    *error = "the frame rate \"" + text +
             "\" is not a positive number of frames per second (such as 25, 29.97 or "
             "30000/1001, with terms up to a million)";
    return false;
  }
  *rate = FrameRate{uint32_t(numerator), uint32_t(denominator)};
  return true;
}

bool CheckTransitionLength(int32_t length, const FrameRate& rate, std::string* error) {
  if (length < 1) {
    *error = "a transition is 1 frame long or longer";
    return false;
  }
  // The first bound keeps index * step, the int32 time of EffectTimeOf, within range; the second
  // keeps length * TicksPerFrame within the int64 tick time of GpuTimeOf.
  if (int64_t(length) * rate.denominator > INT32_MAX || length > INT64_MAX / TicksPerFrame(rate)) {
    *error = "a transition of " + std::to_string(length) + " frames at " +
             std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator) +
             " fps is longer than the editor's clock can count";
    return false;
  }
  return true;
}

TransitionFrame FrameAtProgress(double progress, const FrameRate& rate) {
  TransitionFrame frame;
  frame.length = kProgressTransitionLength;
  // Progress is clamped to 0..1 and rounded to the nearest of kProgressTransitionLength frames, so
  // 0 and 1 give the first and the last index.
  frame.index = int32_t(std::lround(std::fmin(std::fmax(progress, 0.0), 1.0) * frame.length));
  frame.rate = rate;
  return frame;
}

size_t FrameCount(const FrameSequence& frames) {
  if (frames.kind == FrameSequence::Kind::Progress) return frames.progress.size();
  // A negative count gives no frames.
  return frames.count > 0 ? size_t(frames.count) : 0;
}

TransitionFrame FrameAt(const FrameSequence& frames, size_t k) {
  switch (frames.kind) {
    case FrameSequence::Kind::Progress:
      // `k` must be below FrameCount(frames).
      return FrameAtProgress(frames.progress[k], frames.rate);
    case FrameSequence::Kind::Even:
      // Spreads the frames from progress 0 to 1 inclusive: five frames give 0, 0.25, 0.5, 0.75 and
      // 1, and a single frame sits at 0.
      return FrameAtProgress(frames.count == 1 ? 0.0 : double(k) / double(frames.count - 1),
                             frames.rate);
    case FrameSequence::Kind::Timeline:
      break;
  }
  // A timeline frame is simply index k of `count` frames at the sequence's own rate.
  return TransitionFrame{int32_t(k), frames.count, frames.rate};
}

RenderTime EffectTimeOf(const TransitionFrame& frame) {
  RenderTime time;
  time.scale = frame.rate.numerator;
  time.step = int32_t(frame.rate.denominator);
  // At 30000/1001 fps, frame 3 is 3003 on a scale of 30000, that is 0.1001 s.
  time.current = frame.index * time.step;
  time.total = frame.length * time.step;
  return time;
}

PrTime TicksPerFrame(const FrameRate& rate) {
  // Rounded to the nearest tick for the rare rate that does not divide the tick rate.
  return (kTicksPerSecond * PrTime(rate.denominator) + rate.numerator / 2) / rate.numerator;
}

GpuFrameTime GpuTimeOf(const TransitionFrame& frame) {
  GpuFrameTime time;
  time.ticksPerFrame = TicksPerFrame(frame.rate);
  // Every frame takes the same whole number of ticks, so the rounding in TicksPerFrame repeats
  // with each frame instead of being spread across them.
  time.clipTime = frame.index * time.ticksPerFrame;
  time.duration = frame.length * time.ticksPerFrame;
  return time;
}

}  // namespace host
