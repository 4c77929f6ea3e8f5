// Whole numbers made from floats, most of them from a parameter block: rounding half away from
// zero in double and in single precision, and conversions to integers. A project can hold any
// value, and a float converted to an integer that cannot hold it is undefined behaviour: these
// conversions saturate instead.
#pragma once

#include <cmath>
#include <cstdint>

// `x` truncated toward zero into a 32-bit integer; beyond the integer's range the nearest end,
// NaN 0.
inline int32_t SaturatedInt32(double x) {
  if (!(x > -2147483649.0)) return std::isnan(x) ? 0 : INT32_MIN;
  if (!(x < 2147483648.0)) return INT32_MAX;
  return int32_t(x);
}

// `x` rounded to a whole number, half away from zero: floor(x + 0.5) from 0 up, ceil(x - 0.5)
// below, in double precision.
inline double RoundHalfAwayFromZero(double x) {
  return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

// The same in single precision. The sum x + 0.5 is rounded to float before the floor, so values
// a hair below a half round up (0.49999997f gives 1, where the double version gives 0).
inline float RoundHalfAwayFromZeroInFloat(float x) {
  return x >= 0.0f ? std::floor(x + 0.5f) : std::ceil(x - 0.5f);
}

// A slider without decimals as a whole number: its value rounded in single precision, half away
// from zero.
inline int32_t RoundedWholeNumber(double value) {
  return SaturatedInt32(RoundHalfAwayFromZeroInFloat(float(value)));
}
