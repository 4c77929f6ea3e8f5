// The shared directional blur: its tap offsets worked out by hand, the uniforms a draw sets
// (through a recording function table), what it does to a picture on a real context, and its
// build failures.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/common/directional_blur.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_recording.h"

namespace {

using namespace testing_support;

constexpr double Pi = 3.141592653589793;

struct OffsetCase {
  const char* what;
  int32_t width, height;
  float pixelAspect, angle, strength, shift;
  float direction[2];  // expected, up to rounding
};

TEST(DirectionalBlurOffsetsTest, DirectionIsTurnedAndCorrectedForTheScreenRatio) {
  const OffsetCase cases[] = {
      {"angle 0 is a vertical line", 1920, 1080, 1.0f, 0, 1, 0, {0.0f, -0.5f}},
      {"angle 90 is a horizontal line", 1920, 1080, 1.0f, 90, 1, 0, {-0.5f / 1.7777778f, 0.0f}},
      {"angle 180 turns it back", 1920, 1080, 1.0f, 180, 1, 0, {0.0f, 0.5f}},
      {"angle 30", 1000, 1000, 1.0f, 30, 1, 0, {-0.25f, -0.4330127f}},
      {"pixel aspect widens the screen", 1000, 1000, 2.0f, 90, 1, 0, {-0.25f, 0.0f}},
  };
  for (const OffsetCase& c : cases) {
    const DirectionalBlurOffsets o =
        DirectionalBlurOffsetsFor(c.width, c.height, c.pixelAspect, c.angle, c.strength, c.shift);
    EXPECT_NEAR(o.screenratio, float(c.width) * c.pixelAspect / float(c.height), 1e-7) << c.what;
    EXPECT_NEAR(o.direction[0], c.direction[0], 1e-6) << c.what;
    EXPECT_NEAR(o.direction[1], c.direction[1], 1e-6) << c.what;
  }
}

TEST(DirectionalBlurOffsetsTest, TapsLieEvenlyAlongTheLine) {
  // The other way of writing the same line: d x 4 x strength x (0.028 shift - 0.028 +
  // 0.004 (k - 1)), so that with shift 0 the taps run from -0.112 to +0.112 strength along d.
  for (const float strength : {0.0f, 1.0f, 1.0f / 14, 0.6896552f}) {
    for (const float shift : {0.0f, 1.0f, -0.5f}) {
      for (const float angle : {0.0f, 30.0f, 120.0f}) {
        const DirectionalBlurOffsets o = DirectionalBlurOffsetsFor(96, 54, 1.0f, angle, strength,
                                                                   shift);
        const double theta = Pi - angle * Pi / 180;
        const double dx = -0.5 * std::sin(theta) / (96.0 / 54.0), dy = 0.5 * std::cos(theta);
        for (int k = 1; k <= 15; ++k) {
          const double f = 4 * strength * (0.028 * shift - 0.028 + 0.004 * (k - 1));
          EXPECT_NEAR(o.addcoord[k - 1][0], dx * f, 1e-7) << strength << " " << shift << " " << k;
          EXPECT_NEAR(o.addcoord[k - 1][1], dy * f, 1e-7) << strength << " " << shift << " " << k;
        }
      }
    }
  }
  // With strength 1 the outermost taps lie 0.056 frame heights from the centre tap, in display
  // units, whatever the direction.
  for (const float angle : {0.0f, 45.0f, 90.0f, 200.0f}) {
    const DirectionalBlurOffsets o = DirectionalBlurOffsetsFor(1920, 1080, 1.0f, angle, 1, 0);
    const double x = o.addcoord[14][0] * o.screenratio, y = o.addcoord[14][1];
    EXPECT_NEAR(std::hypot(x, y), 0.056, 1e-6) << angle;
    EXPECT_EQ(o.addcoord[7][0], 0.0f);
    EXPECT_EQ(o.addcoord[7][1], 0.0f);
  }
}

class DirectionalBlurTest : public GlTest {
 protected:
  static constexpr int32_t W = 48, H = 27;

  void TearDown() override {
    DestroyPassProgram(slots, 0, &slots[0].records[7], true);
    GlTest::TearDown();
  }

  uint32_t Texture(const std::vector<float>& rgba) {
    return FloatTexture(W, H, rgba, GL_NEAREST, GL_CLAMP_TO_BORDER);
  }

  // One bright opaque texel at (x, y) on transparent black.
  uint32_t Dot(int32_t x, int32_t y) {
    std::vector<float> rgba(size_t(W) * H * 4, 0.0f);
    for (int c = 0; c < 4; ++c) rgba[(size_t(y) * W + x) * 4 + c] = 1.0f;
    return Texture(rgba);
  }

  RenderErrorCode Blur(uint32_t flags, uint32_t source, uint32_t target, float angle,
                       float strength, float progress = 0.5f, float shift = 0.0f) {
    return DirectionalBlurPass(slots, 0, &slots[0].records[7], flags, source, target, W, H, 1.0f,
                               progress, angle, strength, shift);
  }

  // The blurred dot: the pixels that received any of it.
  struct Spread {
    int32_t minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    double sum = 0;
  };
  Spread SpreadOf(const std::vector<float>& rgba) {
    Spread s;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const float v = rgba[(size_t(y) * W + x) * 4];
        if (v <= 0) continue;
        s.minX = std::min(s.minX, x), s.maxX = std::max(s.maxX, x);
        s.minY = std::min(s.minY, y), s.maxY = std::max(s.maxY, y);
        s.sum += v;
      }
    return s;
  }
};

TEST_F(DirectionalBlurTest, DrawSetsItsUniformsInOrder) {
  ASSERT_EQ(Blur(PassBuild, 0, 0, 0, 0), 0);
  const uint32_t source = Dot(3, 3), target = FloatTarget(W, H);
  GlRecorder recorder(slots[0].functions, kRecordUniformLookups | kRecordUniform1f |
                                              kRecordUniform2f | kRecordUniform1i);
  for (int draw = 0; draw < 2; ++draw) ASSERT_EQ(Blur(PassDraw, source, target, 30, 0.5f), 0);
  const GlRecording r = recorder.Finish();

  // Per draw: resolution, the fifteen taps, tex0, screenratio. The taps are looked up on every
  // draw, the other three once for the process.
  std::vector<std::string> order;
  for (const UniformCall& u : r.uniforms) order.push_back(u.lookedUp);
  std::vector<std::string> one = {"resolution"};
  for (int k = 1; k <= 15; ++k) one.push_back("addcoord" + std::to_string(k));
  one.insert(one.end(), {"tex0", "screenratio"});
  std::vector<std::string> both = one;
  both.insert(both.end(), one.begin(), one.end());
  EXPECT_EQ(order, both);
  auto lookupsOf = [&](const std::string& prefix) {
    int n = 0;
    for (const std::string& name : r.lookups) n += name.rfind(prefix, 0) == 0;
    return n;
  };
  EXPECT_EQ(lookupsOf("addcoord"), 30);
  EXPECT_EQ(lookupsOf("tex0"), 1);

  const DirectionalBlurOffsets o = DirectionalBlurOffsetsFor(W, H, 1.0f, 30, 0.5f, 0);
  EXPECT_EQ(r.uniforms[0].values, (std::vector<float>{float(W), float(H)}));
  for (int k = 1; k <= 15; ++k)
    EXPECT_EQ(r.uniforms[size_t(k)].values,
              (std::vector<float>{o.addcoord[k - 1][0], o.addcoord[k - 1][1]}));
  EXPECT_EQ(r.uniforms[16].values, std::vector<float>{0.0f});
  EXPECT_EQ(r.uniforms[17].values, std::vector<float>{float(W) / float(H)});
}

TEST_F(DirectionalBlurTest, StrengthZeroCopiesTheSourceExactly) {
  std::vector<float> rgba(size_t(W) * H * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = float((i * 7919) % 1000) / 997.0f;
  const uint32_t source = Texture(rgba);
  FloatTarget(W, H);
  ASSERT_EQ(Blur(PassBuild | PassDraw, source, textures.back(), 37, 0), 0);
  EXPECT_EQ(ReadRgba(W, H), rgba);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(DirectionalBlurTest, BlursAlongItsDirectionOnly) {
  // A dot blurred with strength 4 reaches 4 x 0.056 frame heights (6 texels of 27) to both sides,
  // along the line only; on this wide frame the horizontal line is as long in pixels as the
  // vertical one. The weights add up to 1, so the dot's energy stays.
  struct Case {
    float angle;
    bool vertical;
  };
  ASSERT_EQ(Blur(PassBuild, 0, 0, 0, 0), 0);
  const uint32_t source = Dot(24, 13);
  const uint32_t target = FloatTarget(W, H);
  for (const Case c : {Case{0, true}, Case{180, true}, Case{90, false}, Case{-90, false}}) {
    ASSERT_EQ(Blur(PassDraw, source, target, c.angle, 4.0f), 0);
    const Spread s = SpreadOf(ReadRgba(W, H));
    const int32_t along = c.vertical ? s.maxY - s.minY : s.maxX - s.minX;
    const int32_t across = c.vertical ? s.maxX - s.minX : s.maxY - s.minY;
    EXPECT_EQ(across, 0) << c.angle;
    EXPECT_GE(along, 11) << c.angle;
    EXPECT_LE(along, 13) << c.angle;
    EXPECT_NEAR(s.sum, 1.0, 0.2) << c.angle;
  }
  // 45 degrees spreads it on a diagonal.
  ASSERT_EQ(Blur(PassDraw, source, target, 45, 4.0f), 0);
  const Spread d = SpreadOf(ReadRgba(W, H));
  EXPECT_GT(d.maxX - d.minX, 4);
  EXPECT_GT(d.maxY - d.minY, 4);
}

TEST_F(DirectionalBlurTest, SuccessiveDrawsAccumulateAndProgressIsNotRead) {
  ASSERT_EQ(Blur(PassBuild, 0, 0, 0, 0), 0);
  const uint32_t dot = Dot(24, 13);
  const uint32_t first = FloatTarget(W, H);
  ASSERT_EQ(Blur(PassDraw, dot, first, 0, 1.0f, 0.0f), 0);
  const std::vector<float> once = ReadRgba(W, H);
  const uint32_t second = FloatTarget(W, H);
  ASSERT_EQ(Blur(PassDraw, first, second, 0, 1.0f, 0.9f), 0);
  const Spread twice = SpreadOf(ReadRgba(W, H));
  const Spread single = SpreadOf(once);
  EXPECT_GT(twice.maxY - twice.minY, single.maxY - single.minY);
  EXPECT_LT(ReadRgba(W, H)[(13 * W + 24) * 4], once[(13 * W + 24) * 4]) << "the peak falls";

  ASSERT_EQ(Blur(PassDraw, dot, second, 0, 1.0f, 0.75f), 0);
  EXPECT_EQ(ReadRgba(W, H), once) << "the same blur at another progress";
}

TEST_F(DirectionalBlurTest, BuildFailuresCarryThePassBase) {
  const std::pair<const char*, RenderErrorCode> failures[] = {
      {"glCompileShader:vertex", 400280},
      {"glCompileShader:fragment", 400281},
      {"glLinkProgram", 400282},
  };
  for (const auto& [call, code] : failures) {
    CompatFailCall(call, 1, 0, 1);
    EXPECT_EQ(Blur(PassBuild, 0, 0, 0, 0), code) << call;
    DestroyPassProgram(slots, 0, &slots[0].records[7], true);
    ResetCompat();
  }
  EXPECT_EQ(Blur(PassBuild, 0, 0, 0, 0), 0);
  EXPECT_EQ(Blur(PassDraw, 0, 0, 0, 0), 0) << "a draw never fails";
}

}  // namespace
