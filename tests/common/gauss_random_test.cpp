// The shared normal-random generator: its first draws from the table it is loaded with, the
// seeding (bits, reset of the indices, which seeds coincide) and the distribution it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
      distance = std::max({distance, std::fabs(f - double(i) / n), std::fabs(double(i + 1) / n - f)});
    }
    EXPECT_LT(distance, 1.63 / std::sqrt(n)) << seed;
  }
}

}  // namespace
