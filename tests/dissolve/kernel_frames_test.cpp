// kCrossDissolveCUDA's work items run on the host over a whole launch grid: half and float
// frames, pitches wider than the output, absent clips and items beyond the output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/dissolve/dissolve_pixel.h"
#include "tests/dissolve/reference.h"
#include "tests/dissolve/test_frames.h"

namespace {

// Walks all 65536 half bit patterns, NaNs and infinities included, against the compiler's own
// _Float16 widening; the comparison goes through SameFloat because plain == is false whenever
// either side is NaN.
TEST(DissolveHalf, EveryHalfWidensExactly) {
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    _Float16 reference;
    const uint16_t bits = uint16_t(h);
    // memcpy moves the bits into the _Float16 without a pointer cast between unrelated types.
    std::memcpy(&reference, &bits, sizeof bits);
    ASSERT_TRUE(SameFloat(DissolveHalfToFloat(bits), float(reference))) << std::hex << h;
  }
}

TEST(DissolveHalf, FloatsRoundToTheNearestHalfTiesToEven) {
  auto expectLikeTheCompiler = [](float f) {
    const _Float16 reference = static_cast<_Float16>(f);
    uint16_t expected;
    std::memcpy(&expected, &reference, sizeof expected);
    const uint16_t actual = DissolveFloatToHalf(f);
    // For a NaN input only the class must match, not the payload: the result needs every exponent
    // bit set (0x7C00) and a nonzero fraction (0x3FF), which is a NaN in IEEE binary16. Every
    // other input must match the compiler's bits exactly.
    if (std::isnan(f)) return (actual & 0x7C00) == 0x7C00 && (actual & 0x3FF) != 0;
    return actual == expected;
  };
  // A spread over every exponent and sign, NaNs and infinities included.
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4093) {
    float f;
    // The counter is 64-bit so the loop can step past 0xFFFFFFFF and stop; a uint32_t counter
    // would wrap round and never end.
    const uint32_t b = uint32_t(bits);
    std::memcpy(&f, &b, sizeof f);
    ASSERT_TRUE(expectLikeTheCompiler(f)) << std::hex << b;
  }
  // Ties and edges: halfway between halves (normal and subnormal), the overflow threshold,
  // and the smallest values that round up to the smallest subnormal.
  const float edges[] = {1.0f + 0x1p-11f, 1.0f + 3 * 0x1p-11f, 3 * 0x1p-25f, 5 * 0x1p-25f,
                         0x1p-25f,        0x1.000002p-25f,     65504.0f,     65519.996f,
                         65520.0f,        -65520.0f,           0x1.ffcp-15f, 0x1.ffep-15f};
  // The edges use EXPECT rather than ASSERT, so every edge that disagrees is reported, not only
  // the first.
  for (float f : edges) EXPECT_TRUE(expectLikeTheCompiler(f)) << f;
}

// Frames in the kernel's layout with room beyond the output, so that a stray write shows.
struct GpuFrame {
  // is16f picks which vector holds the pixels and the other stays empty; each row holds pitch
  // pixels of four channels.
  int pitch, rows, is16f;
  std::vector<float> f32;
  std::vector<uint16_t> f16;

  GpuFrame(int pitchPixels, int rowCount, int half, float fill)
      : pitch(pitchPixels), rows(rowCount), is16f(half) {
    // The fill is rounded to half once, so in a half frame the sentinel reads back as the value a
    // half holds.
    if (half)
      f16.assign(size_t(4) * pitch * rows, DissolveFloatToHalf(fill));
    else
      f32.assign(size_t(4) * pitch * rows, fill);
  }
  // Hands back the buffer that is16f selects, as the untyped pointer the kernel functions take.
  void* data() { return is16f ? static_cast<void*>(f16.data()) : f32.data(); }
  // Set and Get go through DissolveStorePixel and DissolveLoadPixel with this frame's pitch and
  // format, so a half frame rounds on Set and widens on Get.
  void Set(int x, int y, const DissolvePixel& p) {
    DissolveStorePixel(data(), pitch, is16f, x, y, p);
  }
  DissolvePixel Get(int x, int y) { return DissolveLoadPixel(data(), pitch, is16f, x, y); }
};

// Runs every item of the grid the launch would make: the output size rounded up to 16.
void RunGrid(const void* src0, const void* src1, GpuFrame& dst, int pitch0, int pitch1, int width,
             int height, float q, int type) {
  // Example: the 5 x 3 output below gives a 16 x 16 grid of 256 items, and 241 of them lie outside
  // the output and must write nothing.
  const int gridWidth = (width + 15) / 16 * 16, gridHeight = (height + 15) / 16 * 16;
  for (int y = 0; y < gridHeight; ++y)
    for (int x = 0; x < gridWidth; ++x)
      DissolveKernelItem(src0, src1, dst.data(), pitch0, pitch1, dst.pitch, dst.is16f, width,
                         height, q, type, x, y);
}

// Far outside the inputs' ranges, so a pixel still holding exactly -7 was left alone by the
// kernel.
constexpr float kSentinel = -7.0f;
constexpr int kWidth = 5, kHeight = 3;

class KernelGrid : public ::testing::TestWithParam<int> {};

TEST_P(KernelGrid, WritesEachOutputPixelFromItsPitchAndNothingBeyond) {
  const int type = GetParam();
  const std::vector<DissolvePixel> pa = RandomPixels(kWidth * kHeight, -0.2f, 1.3f, 3);
  const std::vector<DissolvePixel> pb = RandomPixels(kWidth * kHeight, 0.0f, 1.0f, 4);
  // Pitches of 7, 9 and 8 pixels are all wider than kWidth, so the kernel must step each frame's
  // rows by that frame's own pitch. The output also has two spare rows, and every spare pixel
  // starts as the sentinel.
  GpuFrame a(7, kHeight, 0, kSentinel), b(9, kHeight, 0, kSentinel),
      out(8, kHeight + 2, 0, kSentinel);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      a.Set(x, y, pa[y * kWidth + x]);
      b.Set(x, y, pb[y * kWidth + x]);
    }
  // Pixels past kWidth in a and b keep the sentinel, so a read beyond the picture would pull -7
  // into a result.
  RunGrid(a.data(), b.data(), out, a.pitch, b.pitch, kWidth, kHeight, 0.35f, type);

  for (int y = 0; y < out.rows; ++y) {
    for (int x = 0; x < out.pitch; ++x) {
      SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y);
      if (x >= kWidth || y >= kHeight) {
        // Tolerance 0: every pixel in the output's pitch or its extra rows must still hold the
        // sentinel exactly.
        EXPECT_TRUE(PixelsNear(out.Get(x, y), {kSentinel, kSentinel, kSentinel, kSentinel}, 0.0f));
        continue;
      }
      const reference::Pixel ra = ToReference(pa[y * kWidth + x]),
                             rb = ToReference(pb[y * kWidth + x]);
      // Type 1 takes the film reference and any other type takes cross, both applied to the same
      // random input pixels.
      const DissolvePixel expected = FromReference(
          type == 1 ? reference::KernelFilm(ra, rb, 0.35f) : reference::KernelCross(ra, rb, 0.35f));
      EXPECT_TRUE(PixelsNear(out.Get(x, y), expected, 2e-6f));
    }
  }
}

TEST_P(KernelGrid, AbsentClipReadsAsTransparentBlack) {
  const int type = GetParam();
  GpuFrame b(kWidth, kHeight, 0, 0.0f), out(kWidth, kHeight, 0, kSentinel);
  const DissolvePixel clip = {0.2f, 0.4f, 0.6f, 1.0f};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) b.Set(x, y, clip);
  // A null first source with pitch 0 is how an absent clip reaches the kernel.
  RunGrid(nullptr, b.data(), out, 0, b.pitch, kWidth, kHeight, 0.25f, type);
  const DissolvePixel expected =
      FromReference(type == 1 ? reference::KernelFilm({0, 0, 0, 0}, ToReference(clip), 0.25f)
                              : reference::KernelCross({0, 0, 0, 0}, ToReference(clip), 0.25f));
  // With A transparent black and B opaque, alpha is (1 - q) x 0 + q x 1 = 0.25, for cross and film
  // alike.
  EXPECT_NEAR(expected.w, 0.25f, 1e-7f);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) EXPECT_TRUE(PixelsNear(out.Get(x, y), expected, 2e-6f));
}

// Half frames compute in float: the result is the float frames' result rounded to half.
TEST_P(KernelGrid, HalfFramesGiveTheFloatResultRoundedToHalf) {
  const int type = GetParam();
  GpuFrame a32(kWidth, kHeight, 0, 0), b32(kWidth, kHeight, 0, 0), out32(kWidth, kHeight, 0, 0);
  // The half frames have pitches 7, 5 and 6 against the float frames' 5, so layout and format
  // differ in the same run.
  GpuFrame a16(kWidth + 2, kHeight, 1, 0), b16(kWidth, kHeight, 1, 0),
      out16(kWidth + 1, kHeight, 1, 0);
  const std::vector<DissolvePixel> pa = RandomPixels(kWidth * kHeight, -0.5f, 1.5f, 5);
  const std::vector<DissolvePixel> pb = RandomPixels(kWidth * kHeight, 0.0f, 1.0f, 6);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Values that a half holds exactly, so that both runs read the same inputs.
      a16.Set(x, y, pa[y * kWidth + x]);
      b16.Set(x, y, pb[y * kWidth + x]);
      // The float frames take what the half frames read back, so both runs start from the same
      // rounded inputs.
      a32.Set(x, y, a16.Get(x, y));
      b32.Set(x, y, b16.Get(x, y));
    }
  RunGrid(a32.data(), b32.data(), out32, a32.pitch, b32.pitch, kWidth, kHeight, 0.6f, type);
  RunGrid(a16.data(), b16.data(), out16, a16.pitch, b16.pitch, kWidth, kHeight, 0.6f, type);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const DissolvePixel f = out32.Get(x, y);
      // Reads out16's raw half bits at its own pitch, so the check is bit-exact rather than made
      // after widening.
      const uint16_t* h = out16.f16.data() + 4 * (y * out16.pitch + x);
      EXPECT_EQ(h[0], DissolveFloatToHalf(f.x));
      EXPECT_EQ(h[1], DissolveFloatToHalf(f.y));
      EXPECT_EQ(h[2], DissolveFloatToHalf(f.z));
      EXPECT_EQ(h[3], DissolveFloatToHalf(f.w));
    }
}

// Each test runs twice: type 0 is named Cross and type 1 Film.
INSTANTIATE_TEST_SUITE_P(CrossAndFilm, KernelGrid, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("Film") : std::string("Cross");
                         });

}  // namespace
