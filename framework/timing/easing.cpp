#include "framework/timing/easing.h"

#include <cmath>

#include "framework/pi.h"
#include "framework/whole_numbers.h"

namespace {

// The curve is inverted through 300 intervals of its x(s).
constexpr int kBezierSteps = 300;

}  // namespace

float EaseBezier(float t, float easeIn, float easeOut) {
  const float p1 = float(0.99 * easeIn);
  const float p2 = float(1.0 - 0.99 * easeOut);

  // x(s) at s = i / 300; lives on the stack so every call stays allocation-free and reentrant.
  float table[kBezierSteps + 1];
  for (int i = 0; i < kBezierSteps; ++i) {
    const float s = float(double(i) / kBezierSteps);
    const double u = 1.0 - s;
    const float s3 = s * s * s;
    table[i] = float(3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s3);
  }
  table[kBezierSteps] = 1.0f;

  // The last matching interval wins; no match (t <= 0, t > 1, NaN) extrapolates along the first.
  int k = 0;
  for (int i = 0; i < kBezierSteps; ++i)
    if (table[i] < t && t <= table[i + 1]) k = i;

  const float d = table[k + 1] - table[k];
  const float sk = d > 0.0f ? (t - table[k]) / d + float(k) : float(k);
  const float s = float(double(sk) / kBezierSteps);
  const double u = 1.0 - s;
  const float s3 = s * s * s;
  return float(3.0 * u * s * s + s3);
}

float EaseOvershoot(float t, float frequency, float amplitude, float decay, float blend,
                    float preventUndershoot) {
  const float w = float((1.0 + std::cos(t * Pi * 0.5 - Pi)) * blend + (1.0 - blend) * t);
  const float angular = float(frequency * 2.0 * Pi);

  const double a = amplitude * 0.999;
  const float m = float((1.0 - preventUndershoot) * a + (preventUndershoot * a * 0.75 + 0.001));

  const float exponent = float(decay * 3.0 + 1.0);
  const float envelope = float(std::pow(1.0 - w, double(exponent)));
  const float lift = float(double(float(m * preventUndershoot)) * envelope);

  // The lead-in is a straight line that meets the oscillation where its slope matches.
  const double leadEnd = std::sqrt(Pi / 2.0 / angular);
  const double peak = m * Pi;
  const float r = float((peak - 1.0 - lift) * leadEnd / peak);
  const float qs = float(1.0 - r);
  const float phase = float(double(float(qs * w)) + (1.0 - qs));

  if (leadEnd > phase)
    return float((phase / leadEnd) * (envelope * peak) - envelope * peak + lift + 1.0);
  const float swing = lift - std::cos(phase * angular * phase) * m * envelope;
  return float(1.0 + swing);
}

namespace {

// Arc k (from 1) of a bounce: its apex height in double and its width in float.
struct BounceArc {
  double height;
  float width;
};

BounceArc BounceArcAt(float k, float elasticity, float launch) {
  const double height = std::pow(double(elasticity), double(k - 1.0f)) * launch;
  return {height, float(2.0 * std::sqrt(height))};
}

}  // namespace

float EaseBounce(float t, float bounces, float velocity, float elasticity) {
  const float count = std::floor(bounces);
  const float launch = float(velocity + 1.0);

  float total = 0.0f;
  for (float k = 1.0f; k <= count; k += 1.0f) total += BounceArcAt(k, elasticity, launch).width;
  if (count < 1.0f) return 0.0f;

  // t = 0 lies on the falling side of the first arc at height 1.
  const float s0 = std::sqrt(launch);
  const double s1 = std::sqrt(launch - 1.0);
  const float x = float((double(total - s0) - s1) * t + s0 + s1);

  float start = 0.0f;
  float k = 1.0f;
  BounceArc arc = BounceArcAt(k, elasticity, launch);
  while (!(arc.width + start > x)) {
    start += arc.width;
    k += 1.0f;
    if (k > count) return 0.0f;
    arc = BounceArcAt(k, elasticity, launch);
  }
  const float u = float(double(x - start) - arc.width * 0.5);
  return float(arc.height - double(u * u));
}

float BounceCountOf(double bounces) { return float(RoundHalfAwayFromZero(bounces)); }

float Smoothstep(float edge0, float edge1, float x) {
  const float d = edge1 - edge0;
  float u = d == 0.0f ? 1.0f : (x - edge0) / d;
  if (u > 1.0f)
    u = 1.0f;
  else if (u < 0.0f)
    u = 0.0f;
  return float((3.0 - 2.0 * u) * double(u * u));
}
