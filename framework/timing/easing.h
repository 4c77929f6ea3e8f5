// Timing curves of the transitions: pure functions of single-precision floats that keep no
// state, so any thread may call them. Each one rounds to float at fixed steps and computes the
// rest in double; the library is built without FMA contraction so that those steps hold.
#pragma once

#include <cstdint>

// `CurveType`: the timing curve that a Type popup of items Bounce|Overshoot|Bezier selects,
// counted from 0 as the parameter reader hands popups out (param_reader.h). Any other value
// eases like Bezier.
enum CurveType : int32_t { CurveBounce = 0, CurveOvershoot = 1, CurveBezier = 2 };

// Cubic Bezier ease with x control points 0, 0.99 * easeIn, 1 - 0.99 * easeOut, 1 and
// y control points 0, 0, 1, 1. t outside [0, 1] is extrapolated, not clamped.
float EaseBezier(float t, float easeIn, float easeOut);

// Lead-in followed by a decaying oscillation around 1. blend 1 gives the 1 - cos(pi t / 2)
// ease; preventUndershoot 1 keeps the oscillation at or above 1.
float EaseOvershoot(float t, float frequency, float amplitude, float decay, float blend,
                    float preventUndershoot);

// Height of a ball that bounces floor(bounces) times with arcs shrinking by elasticity; 0 when
// bounces < 1. Starts at height 1 (t = 0) and lands at the end of the last arc (t = 1).
float EaseBounce(float t, float bounces, float velocity, float elasticity);

// A Bounces control's value as EaseBounce takes it: rounded half away from zero in double
// precision, held as a float. The render and the Curve Graph both read it this way.
float BounceCountOf(double bounces);

// Hermite step between two edges; equal edges give 1 for every x.
float Smoothstep(float edge0, float edge1, float x);
