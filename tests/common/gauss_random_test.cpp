// The shared normal-random generator: its first draws from the table it is loaded with, the
// seeding (bits, reset of the indices, which seeds coincide), the distribution it draws, and long
// seeded sequences against the method written out step by step, wedge and tail included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/common/gauss_random.h"

namespace {

std::vector<float> Draws(int32_t seed, int count) {
  SeedGaussRandom(seed);
  std::vector<float> out(static_cast<size_t>(count));
  for (float& x : out) x = GaussRandom();
  return out;
}

TEST(GaussRandomTest, FirstDrawsComeFromTheLoadedTable) {
  // Runs before any test seeds (gtest keeps the file's order). By hand: u = U[16] - U[4] + 1 =
  // 0.43764472, the strip is trunc(128 U[15]) = 50 and x = (2u - 1) V[51] lies inside V[50].
  // Then u = U[15] - U[3] + 1 = 0.98024535, strip trunc(128 U[14]) = 20, inside V[20].
  EXPECT_EQ(GaussRandomState.i, 16);
  EXPECT_EQ(GaussRandomState.j, 4);
  EXPECT_NEAR(GaussRandom(), -0.2664622f, 2e-6);
  EXPECT_NEAR(GaussRandom(), 1.1952842f, 2e-6);
  EXPECT_NEAR(GaussRandomState.u[16], 0.43764472f, 1e-7) << "the step writes its uniform back";
  EXPECT_EQ(GaussRandomState.i, 14);
  EXPECT_EQ(GaussRandomState.j, 2);
}

TEST(GaussRandomTest, SeedingResetsTheIndicesAndFillsTheTableFromItsBits) {
  GaussRandom();
  SeedGaussRandom(0);
  EXPECT_EQ(GaussRandomState.i, 16);
  EXPECT_EQ(GaussRandomState.j, 4);
  // Seed 0 starts the sequence from 0, 1111, 1947; its first ten bits, by hand, are
  // 0 0 1 0 0 1 0 1 1 0, so U[0] = 1/8 + 1/64 + 1/256 + 1/512 plus less than 1/1024.
  EXPECT_GE(GaussRandomState.u[0], 0.146484375f);
  EXPECT_LT(GaussRandomState.u[0], 0.146484375f + 1.0f / 1024);
  for (const float u : GaussRandomState.u) {
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
  }
}

TEST(GaussRandomTest, SeedsThatCoincide) {
  const std::vector<float> one = Draws(1234, 500);
  EXPECT_EQ(Draws(1234, 500), one) << "the same seed twice";
  EXPECT_EQ(Draws(-1234, 500), one) << "a seed and its negative";
  EXPECT_EQ(Draws(1234 + 32707, 500), one) << "seeds a multiple of the modulus apart";
  EXPECT_EQ(Draws(1234 + 3 * 32707, 500), one);
  EXPECT_NE(Draws(1235, 500), one);
  EXPECT_EQ(Draws(0, 500), Draws(32707, 500));
  EXPECT_NE(Draws(0, 500), Draws(1, 500));
  // The most negative seed is a seed like any other.
  const std::vector<float> lowest = Draws(INT32_MIN, 50);
  EXPECT_EQ(lowest, Draws(int32_t(2147483648LL % 32707), 50));
}

// The standard normal distribution function.
double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

TEST(GaussRandomTest, DrawsAreStandardNormal) {
  // Seeds as the slice passes use them (0 to 10000), 40000 draws each.
  for (const int32_t seed : {1, 5000, 10000}) {
    std::vector<float> x = Draws(seed, 40000);
    double sum = 0, squares = 0;
    int tail = 0;
    for (const float v : x) {
      ASSERT_TRUE(std::isfinite(v));
      sum += v;
      squares += double(v) * v;
      tail += std::fabs(v) > 2.776994f;
    }
    const double n = double(x.size());
    const double mean = sum / n;
    EXPECT_NEAR(mean, 0.0, 0.02) << seed;
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 1.0, 0.02) << seed;
    // P(|X| > 2.776994) = 0.00549: about 220 of 40000.
    EXPECT_NEAR(tail, 0.00549 * n, 60) << seed;

    // Kolmogorov-Smirnov distance to the normal distribution; 1.63 / sqrt(n) is the 1 % level.
    std::sort(x.begin(), x.end());
    double distance = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double f = Phi(x[i]);
      distance =
          std::max({distance, std::fabs(f - double(i) / n), std::fabs(double(i + 1) / n - f)});
    }
    EXPECT_LT(distance, 1.63 / std::sqrt(n)) << seed;
  }
}

// --- The method step by step -----------------------------------------------------------------

// The generator written out from its method, apart from the plug-ins' code: the seeding
// sequence, the strip edges V, and the rectangle, wedge and tail steps. Each draw also tells
// which step gave it.
enum class Step { Rectangle, WedgeAbove, WedgeBelow, WedgeCurve, WedgeDensity, Tail, Count };

class MethodGenerator {
 public:
  void Seed(int32_t seed) {
    i_ = 16;
    j_ = 4;
    std::vector<int32_t> z = {int32_t(std::llabs(int64_t(seed)) % 32707), 1111, 1947};
    for (float& entry : u_) {
      float sum = 0.0f, weight = 0.5f;
      for (int n = 0; n < 64; ++n) {
        int32_t d = z[z.size() - 1] - z[z.size() - 3];
        const bool bit = d < 0;
        if (bit) d += 32707;
        z.push_back(d);
        if (bit) sum += weight;
        weight = float(double(weight) * 0.5);
      }
      entry = sum;
    }
  }

  float Draw(Step* step) {
    const float u = Uniform();
    const float v = u_[i_];
    const int k = int(128.0f * v) % 64;
    const float x = float(double(u + u) - 1.0) * kV[k + 1];
    *step = Step::Rectangle;
    if (std::fabs(x) <= kV[k]) return x;
    const float y = (std::fabs(x) - kV[k]) / (kV[k + 1] - kV[k]);
    const float w = Uniform();
    const float s = w + y;
    auto signOfX = [x](float value) { return x < 0.0f ? -std::fabs(value) : std::fabs(value); };
    *step = Step::WedgeAbove;
    if (double(s) > kC2) return signOfX(float(kB - double(y) * kB));
    *step = Step::WedgeBelow;
    if (double(s) <= kC1) return x;
    const float t = float(kB - double(y) * kB);
    *step = Step::WedgeCurve;
    if (kC - kA * std::exp(-0.5 * double(t) * double(t)) < double(w)) return signOfX(t);
    *step = Step::WedgeDensity;
    const double top = kV[k + 1];
    const double under = std::exp(-0.5 * top * top) + double(w) * kPc / top;
    if (std::exp(-0.5 * double(x) * double(x)) >= under) return x;
    *step = Step::Tail;
    float z, u2;
    do {
      z = float(double(std::log(Uniform())) * 0.3601016);
      u2 = Uniform();
    } while (!(double(z * z) < -2.0 * double(std::log(u2))));
    return signOfX(float(kXn - double(z)));
  }

 private:
  float Uniform() {
    float u = u_[i_] - u_[j_];
    if (u < 0.0f) u = float(double(u) + 1.0);
    u_[i_] = u;
    i_ = i_ == 0 ? 16 : i_ - 1;
    j_ = j_ == 0 ? 16 : j_ - 1;
    return u;
  }

  static constexpr double kA = 12.37586, kB = 0.4878992, kC = 12.67706, kC1 = 0.9689279,
                          kC2 = 1.301198, kPc = 0.01958303, kXn = 2.776994;
  static constexpr float kV[65] = {
      0.340945f,  0.4573146f, 0.5397793f, 0.6062427f, 0.6631691f, 0.7136975f, 0.7596125f,
      0.8020356f, 0.8417227f, 0.8792102f, 0.9148948f, 0.9490791f, 0.9820005f, 1.0138493f,
      1.044781f,  1.0749254f, 1.1043917f, 1.1332738f, 1.161653f,  1.189601f,  1.2171814f,
      1.2444516f, 1.2714635f, 1.298265f,  1.3249007f, 1.3514125f, 1.3778399f, 1.404221f,
      1.4305929f, 1.4569916f, 1.4834526f, 1.5100121f, 1.5367061f, 1.5635712f, 1.5906454f,
      1.617968f,  1.6455802f, 1.6735255f, 1.7018503f, 1.7306045f, 1.7598422f, 1.7896223f,
      1.82001f,   1.851077f,  1.8829044f, 1.915583f,  1.9492166f, 1.9839239f, 2.019843f,
      2.0571356f, 2.095993f,  2.136645f,  2.1793714f, 2.2245176f, 2.2725184f, 2.3239338f,
      2.3795006f, 2.4402218f, 2.5075116f, 2.5834658f, 2.6713915f, 2.7769942f, 2.7769942f,
      2.7769942f, 2.7769942f};
  float u_[17] = {};  // the uniform table, filled by Seed
  int i_ = 16, j_ = 4;
};

TEST(GaussRandomTest, SeededSequencesFollowTheMethodThroughWedgeAndTail) {
  // Seeds as the slice passes use them, the modulus's edge and a negative one; every step of the
  // method is met along the way. Both sides call the same exp and logf, so they agree to the bit.
  int met[int(Step::Count)] = {};
  for (const int32_t seed : {0, 1, 777, 5000, 10000, 32706, -4242}) {
    MethodGenerator method;
    method.Seed(seed);
    SeedGaussRandom(seed);
    for (int n = 0; n < 20000; ++n) {
      Step step;
      const float expected = method.Draw(&step);
      ++met[int(step)];
      ASSERT_EQ(GaussRandom(), expected) << "seed " << seed << ", draw " << n;
    }
  }
  for (int step = 0; step < int(Step::Count); ++step) EXPECT_GT(met[step], 0) << "step " << step;
}

TEST(GaussRandomTest, AWedgeAndATailResultOfSeed5000) {
  // After seed 5000, draw 116 comes from the tail and draw 142 from the wedge's density test;
  // their values were worked out from the method in double precision rounded to single at each
  // step (the C library's logarithm may differ in its last bit).
  MethodGenerator method;
  method.Seed(5000);
  SeedGaussRandom(5000);
  for (int n = 0; n <= 142; ++n) {
    Step step;
    const float expected = method.Draw(&step);
    const float drawn = GaussRandom();
    if (n == 116) {
      EXPECT_EQ(step, Step::Tail);
      EXPECT_NEAR(drawn, -3.0446353f, 2e-6);
    }
    if (n == 142) {
      EXPECT_EQ(step, Step::WedgeDensity);
      EXPECT_NEAR(drawn, -0.7509368f, 2e-6);
    }
    ASSERT_EQ(drawn, expected) << "draw " << n;
  }
}

}  // namespace
