// Whole numbers made from floats that come from a parameter block. A project can hold any value,
// and a float converted to an integer that cannot hold it is undefined behaviour: these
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

// A slider without decimals as a whole number: its value rounded in single precision, half away
// from zero.
inline int32_t RoundedWholeNumber(double value) {
  const float v = float(value);
  return SaturatedInt32(v >= 0.0f ? std::floor(v + 0.5f) : std::ceil(v - 0.5f));
}
