// The lane type of the CPU Film renderer: four pixels at once, one channel per vector, in the
// compiler's generic vectors, with SSE2 (every x86-64 target, Linux and Windows builds alike)
// for the conversions between lane types. It supplies the math policy that the HSV templates
// of dissolve_pixel.h expect.
#pragma once

#include <emmintrin.h>
#include <stdint.h>

typedef float DissolveLanes __attribute__((vector_size(16)));
typedef int32_t DissolveLaneMask __attribute__((vector_size(16)));

// Floor of lanes that lie within +-2^31, exact there; a NaN lane gives 0, so that h - floor(h)
// stays a NaN as with floorf.
inline DissolveLanes DissolveLanesFloor(DissolveLanes v) {
  const DissolveLanes finite = v == v ? v : DissolveLanes{};
  const DissolveLanes t = _mm_cvtepi32_ps(_mm_cvttps_epi32(finite));
  return t > v ? t - 1.0f : t;
}

// 2^(e * (k + log2 m)) in double precision for two lanes, m in [sqrt(1/2), sqrt(2)). The
// series are summed in Estrin's order, whose short dependency chains let the lanes of several
// calls run side by side; Horner's order would leave the pipeline waiting on each step.
inline __m128d DissolvePowHalf(__m128d m, __m128d k, float e) {
  typedef double Wide __attribute__((vector_size(16)));
  typedef int64_t WideBits __attribute__((vector_size(16)));
  const Wide md = m;

  // ln m = 2 atanh(s) = 2 s (1 + s^2/3 + ... + s^10/11), s = (m - 1) / (m + 1), |s| < 0.172:
  // the first term left out is below 1e-11 of the sum.
  const Wide s = (md - 1.0) / (md + 1.0);
  const Wide s2 = s * s;
  const Wide s4 = s2 * s2;
  const Wide series =
      (1.0 + s2 * (1.0 / 3)) + s4 * ((1.0 / 5 + s2 * (1.0 / 7)) + s4 * (1.0 / 9 + s2 * (1.0 / 11)));
  constexpr double kTwoOverLn2 = 2.8853900817779268;
  const Wide log2x = Wide(k) + kTwoOverLn2 * s * series;

  // 2^y = 2^n * 2^f with n the nearest integer, |f| <= 1/2. Adding and taking away 1.5 * 2^52
  // rounds to an integer and leaves n in the low bits of the sum. For x in [0, 1] (x = 0 is
  // answered by the caller) and 0 < e < 6, y lies in (-900, 0], where 2^n is a normal double.
  const Wide y = double(e) * log2x;
  constexpr double kRoundShift = 6755399441055744.0;  // 1.5 * 2^52
  const Wide shifted = y + kRoundShift;
  const Wide n = shifted - kRoundShift;
  const Wide g = (y - n) * 0.6931471805599453;  // f * ln 2, |g| <= 0.35
  // e^g by its Taylor series to g^9 / 9!; the rest is below 1e-11.
  const Wide g2 = g * g;
  const Wide g4 = g2 * g2;
  const Wide low = (1.0 + g) + g2 * (0.5 + g * (1.0 / 6));
  const Wide middle = (1.0 / 24 + g * (1.0 / 120)) + g2 * (1.0 / 720 + g * (1.0 / 5040));
  const Wide high = 1.0 / 40320 + g * (1.0 / 362880);
  const Wide p = low + g4 * (middle + g4 * high);
  const WideBits scaleBits = ((WideBits)shifted - 0x4338000000000000LL + 1023) << 52;
  return p * (Wide)scaleBits;
}

// x^e for lanes x in [0, 1] (or NaN) and 0 < e < 6 (the Film gamma raises clamped values
// only), within one unit in the last place of the exact power: the logarithm and the
// exponential run in double precision, so the final rounding to float is the only one that
// shows. powf itself is a scalar library call and would keep the lanes from running together.
inline DissolveLanes DissolveLanesPow(DissolveLanes x, float e) {
  // Casts between vector types of one size keep the bits.
  // Float subnormals are scaled by 2^24 first so that the exponent field tells their size.
  const DissolveLaneMask subnormal = x < 1.17549435e-38f;
  const DissolveLanes scaled = subnormal ? x * 16777216.0f : x;
  const DissolveLaneMask bits = (DissolveLaneMask)scaled;

  // x = 2^k * m with m in [sqrt(1/2), sqrt(2)), so that ln m is small and its series short.
  DissolveLaneMask k = ((bits >> 23) & 0xFF) - 127 - (subnormal & 24);
  const DissolveLaneMask mantissaBits = (bits & 0x7FFFFF) | 0x3F800000;
  DissolveLanes m = (DissolveLanes)mantissaBits;
  const DissolveLaneMask upper = m > 1.41421356f;
  m = upper ? m * 0.5f : m;
  k -= upper;  // a true mask is -1

  const __m128i ki = (__m128i)k;
  const __m128d low = DissolvePowHalf(_mm_cvtps_pd(m), _mm_cvtepi32_pd(ki), e);
  const __m128d high = DissolvePowHalf(_mm_cvtps_pd(_mm_movehl_ps(m, m)),
                                       _mm_cvtepi32_pd(_mm_shuffle_epi32(ki, 0xEE)), e);
  const DissolveLanes result = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
  const DissolveLanes zeroed = x == 0.0f ? DissolveLanes{} : result;
  return x == x ? zeroed : x;
}

struct DissolveLaneMath {
  using F = DissolveLanes;
  static F Splat(float v) { return F{v, v, v, v}; }
  static F Select(DissolveLaneMask mask, F a, F b) { return mask ? a : b; }
  // maxps and minps answer a > b ? a : b and a < b ? a : b exactly, NaNs included.
  static F Max(F a, F b) { return _mm_max_ps(a, b); }
  static F Min(F a, F b) { return _mm_min_ps(a, b); }
  static F Floor(F v) { return DissolveLanesFloor(v); }
  static F Pow(F v, float e) { return DissolveLanesPow(v, e); }
};
