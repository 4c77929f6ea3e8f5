#include "framework/timing/progress.h"

#include <cmath>

namespace {

constexpr uint64_t kUint64Max = ~uint64_t(0);

// |x|, also for INT64_MIN.
uint64_t Magnitude(int64_t x) { return x < 0 ? uint64_t(0) - uint64_t(x) : uint64_t(x); }

// n / d for 0 < n < d, rounded to the nearest float, ties to even. Long division gives the
// quotient's binary digits from its first one on: 24 kept, the next one deciding the rounding
// with the remainder telling whether anything lies beyond it. The quotient is at least 2^-63,
// far from float's subnormals, so scaling the digits by a power of two is exact.
float RoundedQuotient(uint64_t n, uint64_t d) {
  uint64_t digits = 0, remainder = n;
  int places = 0;  // digits after the binary point taken so far
  while (digits < (uint64_t(1) << 24)) {
    // remainder < d <= 2^63: doubling it stays within 64 bits.
    remainder <<= 1;
    digits <<= 1;
    if (remainder >= d) {
      remainder -= d;
      digits |= 1;
    }
    ++places;
  }
  const bool half = (digits & 1) != 0;
  digits >>= 1;
  --places;
  if (half && (remainder != 0 || (digits & 1) != 0)) ++digits;  // may carry to 2^24: still exact
  return std::ldexp(float(digits), -places);
}

// The magnitude `x` with its sign as an int64; the nearest end of the range beyond it.
int64_t Signed(uint64_t x, bool negative) {
  if (negative) return x >= uint64_t(1) << 63 ? INT64_MIN : -int64_t(x);
  return x > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(x);
}

// `time` moved to a whole multiple of `step` (> 0): down (toward minus infinity) or up. `huge`:
// the step is longer than any time, so the only multiples in reach are 0 and beyond the range.
int64_t ToMultiple(int64_t time, uint64_t step, bool huge, bool down) {
  const bool negative = time < 0;
  const uint64_t m = Magnitude(time);
  if (down != negative) return huge ? 0 : Signed(m / step * step, negative);  // toward 0
  if (m == 0) return 0;
  if (huge) return negative ? INT64_MIN : INT64_MAX;
  const uint64_t count = m / step + (m % step != 0);
  return count > kUint64Max / step ? (negative ? INT64_MIN : INT64_MAX)
                                   : Signed(count * step, negative);
}

}  // namespace

float TransitionProgress(int64_t time, int64_t duration) {
  if (duration == 0) return time > 0 ? 1.0f : 0.0f;
  if (time == 0 || (time < 0) != (duration < 0)) return 0.0f;
  const uint64_t n = Magnitude(time), d = Magnitude(duration);
  return n >= d ? 1.0f : RoundedQuotient(n, d);
}

float SteppedTransitionProgress(int64_t time, int64_t frameLength, int64_t duration,
                                double steps) {
  if (frameLength <= 0) return TransitionProgress(time, duration);
  const double count = std::fabs(steps);
  if (!(count >= 1.0)) return 0.0f;  // 0, less than a frame or NaN: the step never ends
  // Step lengths beyond 64 bits exceed every time.
  const uint64_t length = uint64_t(frameLength);
  const bool huge = !(count < 18446744073709551616.0) || uint64_t(count) > kUint64Max / length;
  const uint64_t step = huge ? 1 : uint64_t(count) * length;
  // floor(time / (frameLength x steps)) x steps x frameLength: a negative step count flips the
  // floor's direction.
  return TransitionProgress(ToMultiple(time, step, huge, steps > 0.0), duration);
}
