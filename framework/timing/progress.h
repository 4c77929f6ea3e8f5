// The progress of a transition from the editor's clock: how far a frame's time lies into the
// transition's duration. The two render paths count time in different units (the effect API in
// 32-bit time-scale units, the GPU path in 64-bit ticks), so one frame arrives as k x step over
// D x step with steps that differ by a factor of millions. Converting each count to float before
// dividing rounds the two paths' counts differently and gives one frame two progress values; the
// quotient here is taken from the exact counts and rounded to float once, so a frame's progress
// is the same float whichever path and clock it comes from. Depends on nothing but the C++
// library: the Dissolve plug-in compiles it in on its own.
#pragma once

#include <cstdint>

// time / duration rounded once to the nearest float (ties to even), clamped to [0, 1]. Time 0,
// and any time before the start, gives 0; a time at or past the end gives 1. A duration of 0
// gives 1 for a positive time and 0 otherwise (0 / 0 reads as the start). A negative duration
// divides like any other: the quotient's sign decides.
float TransitionProgress(int64_t time, int64_t duration);

// The progress at the start of the step that holds `time`, for a picture held `steps` frames of
// `frameLength` each (film running slower than the sequence): floor(time / (frameLength x
// steps)) x steps x frameLength / duration, from exact whole numbers and rounded once, then
// clamped as TransitionProgress. `steps` is a whole number; a negative one rounds the step up
// instead of down, and 0 (a fraction is cut to a whole number) or NaN holds the start. A frame
// length that is not positive gives no frames to step: the plain TransitionProgress(time,
// duration).
float SteppedTransitionProgress(int64_t time, int64_t frameLength, int64_t duration,
                                double steps);
