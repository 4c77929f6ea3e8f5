// Per-pixel arithmetic of the Dissolve renderers. The CPU band renderer, the CUDA kernel (on the
// device, and on the host in the test CUDA driver) and the tests all compile this one header, so
// the tests run the kernel's own arithmetic on the host. The OpenCL kernel (CrossDissolveKernel.cl)
// repeats it in OpenCL C and is held against the CPU renderer on a real device.
//
// Frames are BGRA: x blue, y green, z red, w alpha, in memory order.
//
// The HSV steps are templates over a math policy `M` (a lane type M::F with Splat, Select,
// Max, Min, Floor and Pow), so that the CPU renderer runs them on four pixels at once while the
// kernel and the scalar functions run them on one float.
#pragma once

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__CUDACC__)
#include <cuda_fp16.h>
#define DISSOLVE_HD __host__ __device__ __forceinline__
#else
#define DISSOLVE_HD inline
#endif

// Film works in a 2.2 gamma: values are raised to 2.2 before the blend and to the float nearest
// 1 / 2.2 after it.
constexpr float kDissolveGammaIn = 2.2f;
constexpr float kDissolveGammaOut = 0.45454544f;
// Below this saturation a hue carries no visible colour and is set to 0. Measured against the
// saturation rather than the absolute chroma so that raising or lowering the value (the gamma
// steps) never changes the decision: a dark, saturated pixel keeps its hue.
constexpr float kDissolveGreySaturation = 0.001f;

template <class F>
struct DissolveQuad {
  F x, y, z, w;
};
using DissolvePixel = DissolveQuad<float>;

// Value, saturation, hue in degrees, alpha.
template <class F>
struct DissolveHsvOf {
  F v, s, h, alpha;
};
using DissolveHsv = DissolveHsvOf<float>;

struct DissolveScalarMath {
  using F = float;
  static DISSOLVE_HD F Splat(float v) { return v; }
  static DISSOLVE_HD F Select(bool mask, F a, F b) { return mask ? a : b; }
  // a > b ? a : b and a < b ? a : b, NaNs and signed zeros included.
  static DISSOLVE_HD F Max(F a, F b) { return a > b ? a : b; }
  static DISSOLVE_HD F Min(F a, F b) { return a < b ? a : b; }
  static DISSOLVE_HD F Floor(F v) { return floorf(v); }
  static DISSOLVE_HD F Pow(F v, float e) { return powf(v, e); }
};

// --- HSV ------------------------------------------------------------------------------------

// HSV of a colour whose channels lie in [0, 1]; alpha is left to the caller. Every candidate
// hue is computed and the right one selected, so lanes never branch apart.
template <class M>
DISSOLVE_HD DissolveHsvOf<typename M::F> DissolveHsvFromRgb(typename M::F r, typename M::F g,
                                                            typename M::F b) {
  using F = typename M::F;
  const F zero = M::Splat(0.0f);
  const F v = M::Max(M::Max(r, g), b);
  const F d = v - M::Min(M::Min(r, g), b);
  const F s = M::Select(v == zero, zero, d / v);

  // Red's hue is (g - b) * 60 / d; green's ((b - r) / d + 2) * 60 and blue's
  // ((r - g) / d + 4) * 60. The dividend is chosen first, so one division serves all three.
  const auto isRed = v == r, isGreen = v == g;
  const F dividend = M::Select(isRed, (g - b) * 60.0f, M::Select(isGreen, b - r, r - g));
  const F quotient = dividend / d;
  const F offset = M::Select(isGreen, M::Splat(2.0f), M::Splat(4.0f));
  F h = M::Select(isRed, quotient, (quotient + offset) * 60.0f);
  h = M::Select(h < zero, h + 360.0f, h);
  // Also covers v == 0, where s is 0.
  h = M::Select(s < kDissolveGreySaturation, zero, h);
  return {v, s, h, zero};
}

template <class M>
DISSOLVE_HD void DissolveRgbFromHsv(const DissolveHsvOf<typename M::F>& c, typename M::F& r,
                                    typename M::F& g, typename M::F& b) {
  using F = typename M::F;
  const F h = c.h / 60.0f;
  const F i = M::Floor(h);
  const F f = h - i;
  const F p = (1.0f - c.s) * c.v;
  const F q = (1.0f - f * c.s) * c.v;
  const F t = (1.0f - (1.0f - f) * c.s) * c.v;
  // Sectors 1 to 5 are picked out; sector 0 and anything else (6 at H = 360, a NaN) fall
  // through to sector 0's (v, t, p).
  const auto s1 = i == M::Splat(1.0f), s2 = i == M::Splat(2.0f), s3 = i == M::Splat(3.0f);
  const auto s4 = i == M::Splat(4.0f), s5 = i == M::Splat(5.0f);
  r = M::Select(s1, q, M::Select(s2, p, M::Select(s3, p, M::Select(s4, t, c.v))));
  g = M::Select(s1, c.v,
                M::Select(s2, c.v, M::Select(s3, q, M::Select(s4, p, M::Select(s5, p, t)))));
  b = M::Select(s1, p,
                M::Select(s2, t, M::Select(s3, c.v, M::Select(s4, c.v, M::Select(s5, q, p)))));
}

// Raises the value of a colour to `e`, keeping its hue and saturation.
template <class M>
DISSOLVE_HD void DissolveRaiseValue(typename M::F& r, typename M::F& g, typename M::F& b, float e) {
  auto hsv = DissolveHsvFromRgb<M>(r, g, b);
  hsv.v = M::Pow(hsv.v, e);
  DissolveRgbFromHsv<M>(hsv, r, g, b);
}

// Clamped to [0, 1]; a NaN stays a NaN.
template <class M>
DISSOLVE_HD typename M::F DissolveClampUnit(typename M::F c) {
  return M::Min(M::Splat(1.0f), M::Max(M::Splat(0.0f), c));
}

// --- The CPU renderer's Film --------------------------------------------------------------------

// The CPU renderer's HSV of a BGRA pixel: the colour channels clamped to [0, 1] (a NaN stays),
// red at memory position 2.
template <class M = DissolveScalarMath>
DISSOLVE_HD DissolveHsvOf<typename M::F> DissolveRgbToHsv(const DissolveQuad<typename M::F>& p) {
  auto hsv = DissolveHsvFromRgb<M>(DissolveClampUnit<M>(p.z), DissolveClampUnit<M>(p.y),
                                   DissolveClampUnit<M>(p.x));
  hsv.alpha = p.w;
  return hsv;
}

template <class M = DissolveScalarMath>
DISSOLVE_HD DissolveQuad<typename M::F> DissolveHsvToRgb(const DissolveHsvOf<typename M::F>& c) {
  DissolveQuad<typename M::F> p;
  DissolveRgbFromHsv<M>(c, p.z, p.y, p.x);
  p.w = c.alpha;
  return p;
}

template <class M>
DISSOLVE_HD DissolveQuad<typename M::F> DissolveFilmGamma(const DissolveQuad<typename M::F>& p,
                                                          float e) {
  auto hsv = DissolveRgbToHsv<M>(p);
  hsv.v = M::Pow(hsv.v, e);
  return DissolveHsvToRgb<M>(hsv);
}

// Film on the CPU: each clip's clamped colour into the 2.2 gamma, the alpha-weighted blend, and
// the blend back out of the gamma. The output colours lie in [0, 1].
template <class M = DissolveScalarMath>
DISSOLVE_HD DissolveQuad<typename M::F> DissolveFilmPixel(const DissolveQuad<typename M::F>& a,
                                                          const DissolveQuad<typename M::F>& b,
                                                          float q) {
  using F = typename M::F;
  const DissolveQuad<F> ga = DissolveFilmGamma<M>(a, kDissolveGammaIn);
  const DissolveQuad<F> gb = DissolveFilmGamma<M>(b, kDissolveGammaIn);
  const F wB = gb.w * q;
  const F wA = (1.0f - q) * ga.w;
  const F alpha = wB + wA;
  const F inv = M::Select(alpha == M::Splat(0.0f), M::Splat(0.0f), 1.0f / alpha);
  const DissolveQuad<F> mix = {(gb.x * wB + ga.x * wA) * inv, (gb.y * wB + ga.y * wA) * inv,
                               (gb.z * wB + ga.z * wA) * inv, alpha};
  return DissolveFilmGamma<M>(mix, kDissolveGammaOut);
}

// --- The GPU kernels ------------------------------------------------------------------------

DISSOLVE_HD DissolvePixel DissolveKernelCross(const DissolvePixel& a, const DissolvePixel& b,
                                              float q) {
  const float wA = a.w * (1.0f - q);
  const float wB = b.w * q;
  const float alpha = wA + wB;
  const float inv = alpha == 0.0f ? 0.0f : 1.0f / alpha;
  return {fmaf(a.x, wA, b.x * wB) * inv, fmaf(a.y, wA, b.y * wB) * inv,
          fmaf(a.z, wA, b.z * wB) * inv, alpha};
}

// The kernel's Film brings the pair into range with one shift and scale of all six colour
// channels (alphas included in the mapping, not in its bounds) instead of clamping, and labels
// x as red; only the value changes between the HSV conversions, so the labelling does not
// change the result.
DISSOLVE_HD DissolvePixel DissolveKernelFilm(const DissolvePixel& a, const DissolvePixel& b,
                                             float q) {
  const float hi = fmaxf(fmaxf(fmaxf(fmaxf(1.0f, a.x), fmaxf(a.y, a.z)), fmaxf(b.x, b.y)), b.z);
  const float lo = fminf(fminf(fminf(fminf(0.0f, a.x), fminf(a.y, a.z)), fminf(b.x, b.y)), b.z);
  const float range = hi - lo;

  DissolvePixel an = {(a.x - lo) / range, (a.y - lo) / range, (a.z - lo) / range,
                      (a.w - lo) / range};
  DissolvePixel bn = {(b.x - lo) / range, (b.y - lo) / range, (b.z - lo) / range,
                      (b.w - lo) / range};
  DissolveRaiseValue<DissolveScalarMath>(an.x, an.y, an.z, kDissolveGammaIn);
  DissolveRaiseValue<DissolveScalarMath>(bn.x, bn.y, bn.z, kDissolveGammaIn);

  const float wA = an.w * (1.0f - q);
  const float wB = bn.w * q;
  const float alpha = wA + wB;
  const float inv = alpha == 0.0f ? 0.0f : 1.0f / alpha;
  DissolvePixel mix = {(an.x * wA + bn.x * wB) * inv, (an.y * wA + bn.y * wB) * inv,
                       (an.z * wA + bn.z * wB) * inv, alpha};
  DissolveRaiseValue<DissolveScalarMath>(mix.x, mix.y, mix.z, kDissolveGammaOut);
  return {fmaf(mix.x, range, lo), fmaf(mix.y, range, lo), fmaf(mix.z, range, lo),
          fmaf(alpha, range, lo)};
}

// --- Frames of the GPU path -------------------------------------------------------------------

// IEEE half to float; exact.
DISSOLVE_HD float DissolveHalfToFloat(uint16_t h) {
#if defined(__CUDA_ARCH__)
  return __half2float(__ushort_as_half(h));
#else
  const uint32_t sign = uint32_t(h & 0x8000u) << 16;
  uint32_t exponent = (h >> 10) & 0x1Fu;
  uint32_t mantissa = h & 0x3FFu;
  uint32_t bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);  // rebias 15 -> 127
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    // Subnormal half: normalise into a float exponent.
    exponent = 113;
    while (!(mantissa & 0x400u)) {
      mantissa <<= 1;
      --exponent;
    }
    bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
  }
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
#endif
}

// Float to the nearest IEEE half, ties to even; overflow gives infinity, a NaN stays a NaN.
DISSOLVE_HD uint16_t DissolveFloatToHalf(float f) {
#if defined(__CUDA_ARCH__)
  return __half_as_ushort(__float2half_rn(f));
#else
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude > 0x7F800000u) return uint16_t(sign | 0x7E00u | ((magnitude >> 13) & 0x3FFu));
  // 65520 (0x477FF000) is halfway between the largest half, 65504, and 2^16: ties to infinity.
  if (magnitude >= 0x477FF000u) return uint16_t(sign | 0x7C00u);
  if (magnitude < 0x38800000u) {
    // Below 2^-14 the half is subnormal, in steps of 2^-24; below 2^-25 it rounds to zero.
    const uint32_t exponent = magnitude >> 23;
    if (exponent < 102) return uint16_t(sign);
    const uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
    const uint32_t shift = 126 - exponent;
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1);
    const uint32_t middle = 1u << (shift - 1);
    if (rest > middle || (rest == middle && (half & 1u))) ++half;
    return uint16_t(sign | half);
  }
  // A carry out of the mantissa correctly moves into the exponent.
  uint32_t half = (magnitude - 0x38000000u) >> 13;
  const uint32_t rest = magnitude & 0x1FFFu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
  return uint16_t(sign | half);
#endif
}

// One pixel of a GPU frame of four floats or four halves per pixel; pitch in pixels. A frame
// that is absent reads as transparent black.
DISSOLVE_HD DissolvePixel DissolveLoadPixel(const void* frame, int pitch, int is16f, int x, int y) {
  if (!frame) return {0.0f, 0.0f, 0.0f, 0.0f};
  const ptrdiff_t index = ptrdiff_t(y) * pitch + x;
  if (is16f) {
    const uint16_t* h = static_cast<const uint16_t*>(frame) + 4 * index;
    return {DissolveHalfToFloat(h[0]), DissolveHalfToFloat(h[1]), DissolveHalfToFloat(h[2]),
            DissolveHalfToFloat(h[3])};
  }
#if defined(__CUDA_ARCH__)
  const float4 v = static_cast<const float4*>(frame)[index];
  return {v.x, v.y, v.z, v.w};
#else
  const float* f = static_cast<const float*>(frame) + 4 * index;
  return {f[0], f[1], f[2], f[3]};
#endif
}

DISSOLVE_HD void DissolveStorePixel(void* frame, int pitch, int is16f, int x, int y,
                                    const DissolvePixel& p) {
  const ptrdiff_t index = ptrdiff_t(y) * pitch + x;
  if (is16f) {
    uint16_t* h = static_cast<uint16_t*>(frame) + 4 * index;
    h[0] = DissolveFloatToHalf(p.x);
    h[1] = DissolveFloatToHalf(p.y);
    h[2] = DissolveFloatToHalf(p.z);
    h[3] = DissolveFloatToHalf(p.w);
    return;
  }
#if defined(__CUDA_ARCH__)
  static_cast<float4*>(frame)[index] = make_float4(p.x, p.y, p.z, p.w);
#else
  float* f = static_cast<float*>(frame) + 4 * index;
  f[0] = p.x;
  f[1] = p.y;
  f[2] = p.z;
  f[3] = p.w;
#endif
}

// The body of one work item of kCrossDissolveCUDA; items outside the output write nothing.
DISSOLVE_HD void DissolveKernelItem(const void* src0, const void* src1, void* dst, int pitch0,
                                    int pitch1, int pitchDst, int is16f, int width, int height,
                                    float progress, int type, int x, int y) {
  if (y >= height || x >= width) return;
  const DissolvePixel a = DissolveLoadPixel(src0, pitch0, is16f, x, y);
  const DissolvePixel b = DissolveLoadPixel(src1, pitch1, is16f, x, y);
  const DissolvePixel out =
      type == 1 ? DissolveKernelFilm(a, b, progress) : DissolveKernelCross(a, b, progress);
  DissolveStorePixel(dst, pitchDst, is16f, x, y, out);
}
