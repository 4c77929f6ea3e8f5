/*
 * Maps a frame's time to the eased completion q that the renderers blend with.
 */
#include "effects/dissolve/dissolve_timing.h"

#include "framework/timing/easing.h"
#include "framework/timing/progress.h"

float DissolveProgress(int64_t time, int64_t duration) {
  // With zero time and zero duration, the frame shows clip B only.
  if (time == 0 && duration == 0) return 1.0f;
  return TransitionProgress(time, duration);
}

float DissolveEasedCompletion(float progress, double start, double end, double easeIn,
                              double easeOut) {
  float s = float(start / 100);
  const float e = float(end / 100);
  // Start 80 and End 20 give s = e = 0.2, so every frame gets p = 0.2.
  if (s > e) s = e;
  const float p = (e - s) * progress + s;
  return EaseBezier(p, float(easeIn / 100), float(easeOut / 100));
}
