// The Dissolve formulas written out plainly, one pixel at a time, as the tests' reference:
// branches where the renderers select, scalar powf where the CPU renderer runs lanes. Hue is
// reset below a saturation of 0.001 (the renderers' rule for grey colours).
#pragma once

#include <cmath>

namespace reference {

// Fields in memory order, so red sits at position 2.
struct Pixel {
  float b, g, r, a;  // memory order
};

struct Hsv {
  float v, s, h, alpha;
};

inline float ClampUnit(float c) { return c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c; }

// Black returns saturation 0 and hue 0, which also avoids dividing by a zero hi.
inline Hsv RgbToHsv(float r, float g, float b, float alpha) {
  const float hi = std::fmax(r, std::fmax(g, b));
  const float lo = std::fmin(r, std::fmin(g, b));
  const float d = hi - lo;
  if (hi == 0.0f) return {hi, 0.0f, 0.0f, alpha};
  const float s = d / hi;
  float h;
  if (s < 0.001f)
    h = 0.0f;
  else if (hi == r)
    h = (g - b) * 60.0f / d;
  else if (hi == g)
    h = ((b - r) / d + 2.0f) * 60.0f;
  else
    h = ((r - g) / d + 4.0f) * 60.0f;
  // A negative hue wraps: r 1, g 0, b 0.5 gives (0 - 0.5) * 60 / 1 = -30, then 330.
  if (h < 0.0f) h += 360.0f;
  return {hi, s, h, alpha};
}

inline void HsvToRgb(const Hsv& c, float* r, float* g, float* b) {
  const float h = c.h / 60.0f;
  const float i = std::floor(h);
  const float f = h - i;
  const float p = (1.0f - c.s) * c.v;
  const float q = (1.0f - f * c.s) * c.v;
  const float t = (1.0f - (1.0f - f) * c.s) * c.v;
  // A hue of 330 gives h 5.5, sector 5 and f 0.5; a sector outside 0 to 5 falls back to 0.
  const int sector = (i >= 0.0f && i <= 5.0f) ? int(i) : 0;
  const float table[6][3] = {{c.v, t, p}, {q, c.v, p}, {p, c.v, t},
                             {p, q, c.v}, {t, p, c.v}, {c.v, p, q}};
  *r = table[sector][0];
  *g = table[sector][1];
  *b = table[sector][2];
}

// The CPU renderer's HSV step: clamped colours, red at memory position 2.
inline Pixel Gamma(const Pixel& p, float e) {
  // Only the colours are clamped; alpha passes through unclamped.
  Hsv hsv = RgbToHsv(ClampUnit(p.r), ClampUnit(p.g), ClampUnit(p.b), p.a);
  hsv.v = std::pow(hsv.v, e);
  Pixel out;
  HsvToRgb(hsv, &out.r, &out.g, &out.b);
  out.a = hsv.alpha;
  return out;
}

inline Pixel CpuCross(const Pixel& A, const Pixel& B, float q) {
  const float wA = (1.0f - q) * A.a;
  const float wB = q * B.a;
  const float a = wA + wB;
  // When both weights are zero the result is transparent black.
  if (a == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  // kB is clip B's share of the summed weight: A alpha 1, B alpha 0 at q 0.5 gives kB 0, A's
  // colour and alpha 0.5.
  const float kB = wB / a;
  return {(1.0f - kB) * A.b + kB * B.b, (1.0f - kB) * A.g + kB * B.g, (1.0f - kB) * A.r + kB * B.r,
          a};
}

inline Pixel CpuFilm(const Pixel& A, const Pixel& B, float q) {
  const Pixel a1 = Gamma(A, 2.2f);
  const Pixel b1 = Gamma(B, 2.2f);
  const float wB = b1.a * q;
  const float wA = (1.0f - q) * a1.a;
  const float a = wB + wA;
  // A zero summed alpha gives inv 0, so the mix is all zeros.
  const float inv = a == 0.0f ? 0.0f : 1.0f / a;
  const Pixel mix = {(b1.b * wB + a1.b * wA) * inv, (b1.g * wB + a1.g * wA) * inv,
                     (b1.r * wB + a1.r * wA) * inv, a};
  return Gamma(mix, 0.45454544f);
}

inline Pixel KernelCross(const Pixel& A, const Pixel& B, float q) {
  const float wA = A.a * (1.0f - q);
  const float wB = B.a * q;
  const float a = wA + wB;
  const float inv = a == 0.0f ? 0.0f : 1.0f / a;
  return {std::fma(A.b, wA, B.b * wB) * inv, std::fma(A.g, wA, B.g * wB) * inv,
          std::fma(A.r, wA, B.r * wB) * inv, a};
}

// The kernel's HSV step: no clamp, and memory position 0 taken as red.
inline Pixel KernelGamma(const Pixel& p, float e) {
  // Memory position 0 is read as red and written back there, the reverse of Gamma.
  Hsv hsv = RgbToHsv(p.b, p.g, p.r, p.a);
  hsv.v = std::pow(hsv.v, e);
  Pixel out;
  HsvToRgb(hsv, &out.b, &out.g, &out.r);
  out.a = p.a;
  return out;
}

inline Pixel KernelFilm(const Pixel& A, const Pixel& B, float q) {
  // Bounds over all six colour channels, held to at least [0, 1], so range is never below 1;
  // inputs in [0, 1] give lo 0 and range 1, leaving them unchanged.
  const float hi = std::fmax(
      1.0f, std::fmax(std::fmax(std::fmax(A.b, A.g), std::fmax(A.r, B.b)), std::fmax(B.g, B.r)));
  const float lo = std::fmin(
      0.0f, std::fmin(std::fmin(std::fmin(A.b, A.g), std::fmin(A.r, B.b)), std::fmin(B.g, B.r)));
  const float range = hi - lo;
  // Alpha is normalised with the same lo and range as the colours.
  const Pixel an = {(A.b - lo) / range, (A.g - lo) / range, (A.r - lo) / range, (A.a - lo) / range};
  const Pixel bn = {(B.b - lo) / range, (B.g - lo) / range, (B.r - lo) / range, (B.a - lo) / range};
  const Pixel a1 = KernelGamma(an, 2.2f);
  const Pixel b1 = KernelGamma(bn, 2.2f);
  const float wA = an.a * (1.0f - q);
  const float wB = bn.a * q;
  const float a = wA + wB;
  const float inv = a == 0.0f ? 0.0f : 1.0f / a;
  const Pixel mix = {(a1.b * wA + b1.b * wB) * inv, (a1.g * wA + b1.g * wB) * inv,
                     (a1.r * wA + b1.r * wB) * inv, a};
  const Pixel c = KernelGamma(mix, 0.45454544f);
  // The normalisation is undone on every channel, alpha included.
  return {std::fma(c.b, range, lo), std::fma(c.g, range, lo), std::fma(c.r, range, lo),
          std::fma(a, range, lo)};
}

}  // namespace reference
