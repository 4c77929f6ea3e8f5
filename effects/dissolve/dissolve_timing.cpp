#include "effects/dissolve/dissolve_timing.h"

#include <cmath>

#include "framework/timing/easing.h"

float DissolveProgress(float time, float duration) {
  const float progress = time / duration;
  if (std::isnan(progress)) return 1.0f;
  if (progress < 0.0f) return 0.0f;
  if (progress > 1.0f) return 1.0f;
  return progress;
}

float DissolveEasedCompletion(float progress, double start, double end, double easeIn,
                              double easeOut) {
  float s = float(start / 100);
  const float e = float(end / 100);
  if (s > e) s = e;
  const float p = (e - s) * progress + s;
  return EaseBezier(p, float(easeIn / 100), float(easeOut / 100));
}
