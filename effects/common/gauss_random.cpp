#include "effects/common/gauss_random.h"

#include <cmath>
#include <cstdlib>

GaussRandomStateRecord GaussRandomState = {
    {0.8668673f, 0.36979863f, 0.8008968f, 0.41738898f, 0.82545614f, 0.96409655f, 0.45086673f,
     0.64513093f, 0.1645456f, 0.27879018f, 0.067615315f, 0.96632266f, 0.01963344f, 0.029473983f,
     0.16362315f, 0.39763433f, 0.26310086f},
    16,
    4,
};

namespace {

// Right edges of the method's 64 equal-area strips under the normal density, V[0] to V[64]; the
// last strips share the start of the tail.
constexpr float V[65] = {
    0.340945f,  0.4573146f, 0.5397793f, 0.6062427f, 0.6631691f, 0.7136975f, 0.7596125f,
    0.8020356f, 0.8417227f, 0.8792102f, 0.9148948f, 0.9490791f, 0.9820005f, 1.0138493f,
    1.044781f,  1.0749254f, 1.1043917f, 1.1332738f, 1.161653f,  1.189601f,  1.2171814f,
    1.2444516f, 1.2714635f, 1.298265f,  1.3249007f, 1.3514125f, 1.3778399f, 1.404221f,
    1.4305929f, 1.4569916f, 1.4834526f, 1.5100121f, 1.5367061f, 1.5635712f, 1.5906454f,
    1.617968f,  1.6455802f, 1.6735255f, 1.7018503f, 1.7306045f, 1.7598422f, 1.7896223f,
    1.82001f,   1.851077f,  1.8829044f, 1.915583f,  1.9492166f, 1.9839239f, 2.019843f,
    2.0571356f, 2.095993f,  2.136645f,  2.1793714f, 2.2245176f, 2.2725184f, 2.3239338f,
    2.3795006f, 2.4402218f, 2.5075116f, 2.5834658f, 2.6713915f, 2.7769942f, 2.7769942f,
    2.7769942f, 2.7769942f,
};

// The wedge and tail constants of the method (double precision).
constexpr double A = 12.37586;
constexpr double B = 0.4878992;
constexpr double C = 12.67706;
constexpr double C1 = 0.9689279;
constexpr double C2 = 1.301198;
constexpr double PC = 0.01958303;
constexpr double XN = 2.776994;       // where the tail starts
constexpr double InverseXN = 0.3601016;  // 1 / XN to seven places: the draws depend on this value

// The seeding sequence's modulus and its two fixed start values.
constexpr int32_t SeedModulus = 32707;
constexpr int32_t SeedStartA = 1111;
constexpr int32_t SeedStartB = 1947;
constexpr int SeedBitsPerEntry = 64;

constexpr int32_t LastIndex = GaussUniformCount - 1;

// One subtractive step: U[i] - U[j] folded into [0, 1), written back; both indices walk down.
float UniformStep() {
  GaussRandomStateRecord& s = GaussRandomState;
  float u = s.u[s.i] - s.u[s.j];
  if (u < 0.0f) u = float(double(u) + 1.0);
  s.u[s.i] = u;
  if (--s.i < 0) s.i = LastIndex;
  if (--s.j < 0) s.j = LastIndex;
  return u;
}

// |value| with the sign of x (x = 0 counts as positive).
float WithSignOf(float value, float x) {
  const float magnitude = std::fabs(value);
  return x < 0.0f ? -magnitude : magnitude;
}

}  // namespace

void SeedGaussRandom(int32_t seed) {
  GaussRandomStateRecord& s = GaussRandomState;
  s.i = LastIndex;
  s.j = 4;
  // Widened first: the magnitude of the most negative seed does not fit 32 bits.
  int32_t older = int32_t(std::llabs(int64_t(seed)) % SeedModulus);
  int32_t previous = SeedStartA, latest = SeedStartB;
  // One sequence runs through all seventeen entries; each entry sums 64 of its bits as binary
  // fractions, in single precision, so only the leading bits survive.
  for (float& entry : s.u) {
    float sum = 0.0f, weight = 0.5f;
    for (int bit = 0; bit < SeedBitsPerEntry; ++bit) {
      int32_t next = latest - older;
      if (next < 0) {
        next += SeedModulus;
        sum += weight;
      }
      older = previous;
      previous = latest;
      latest = next;
      weight = float(double(weight) * 0.5);
    }
    entry = sum;
  }
}

float GaussRandom() {
  const float u = UniformStep();
  // The next uniform picks the strip without being consumed: the following step overwrites it.
  const float v = GaussRandomState.u[GaussRandomState.i];
  const int32_t k = int32_t(128.0f * v) % 64;
  const float x = float(double(u + u) - 1.0) * V[k + 1];
  if (std::fabs(x) <= V[k]) return x;

  // Outside the strip's rectangle: the wedge between it and the density.
  const float y = (std::fabs(x) - V[k]) / (V[k + 1] - V[k]);
  const float w = UniformStep();
  const float s = w + y;
  if (double(s) > C2) return WithSignOf(float(B - double(y) * B), x);
  if (double(s) <= C1) return x;
  const float t = float(B - double(y) * B);
  if (C - A * std::exp(-0.5 * double(t) * double(t)) < double(w)) return WithSignOf(t, x);
  const double top = double(V[k + 1]);
  if (std::exp(-0.5 * double(x) * double(x)) >= std::exp(-0.5 * top * top) + double(w) * PC / top)
    return x;

  // The tail beyond XN.
  float z;
  float u2;
  do {
    z = float(double(std::log(UniformStep())) * InverseXN);
    u2 = UniformStep();
  } while (!(double(z * z) < -2.0 * double(std::log(u2))));
  return WithSignOf(float(XN - double(z)), x);
}
