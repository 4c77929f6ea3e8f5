// A seedable generator of standard normal deviates with process-wide state, shared by the
// plug-ins that compile it in: Marsaglia and Tsang's rectangle-wedge-tail method for the normal
// distribution (1984) over a subtractive lagged-Fibonacci generator of single-precision uniforms
// (lags 17 and 5). Every result is fixed to the bit by the order of its single- and
// double-precision steps, so this file is compiled without FMA contraction.
//
// Not safe for concurrent use: its callers run inside render workers, one at a time under the
// plug-in's RenderMutex.
#pragma once

#include <cstdint>

constexpr int32_t GaussUniformCount = 17;

// The uniform table and its two running indices. One instance per plug-in, initialised at load.
struct GaussRandomStateRecord {
  float u[GaussUniformCount];
  int32_t i;
  int32_t j;
};

extern GaussRandomStateRecord GaussRandomState;

// Resets the indices and refills the uniform table from `seed`; the same seed always gives the
// same following sequence, and so do seed and -seed.
void SeedGaussRandom(int32_t seed);

// The next standard normal deviate (mean 0, standard deviation 1).
float GaussRandom();
