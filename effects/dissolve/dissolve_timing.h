// The eased completion of a Dissolve frame, the same on both render paths: the time within the
// transition as progress, mapped into the Start-End window and eased by the Bezier curve of
// "Ease In" and "Ease Out".
#pragma once

#include <cstdint>

// time / duration clamped to [0, 1], from the exact times of either path (TransitionProgress), so
// that one frame gets one progress on both. A transition of no length has nothing left to show
// of clip A: 0 / 0 gives 1, as any time at or past the end does.
float DissolveProgress(int64_t time, int64_t duration);

// The completion p = s + (e - s) * progress with s = Start / 100 and e = End / 100 (the
// percentages divided in double, then rounded to float), s lowered to e when greater; then
// EaseBezier(p, Ease In / 100, Ease Out / 100).
float DissolveEasedCompletion(float progress, double start, double end, double easeIn,
                              double easeOut);
