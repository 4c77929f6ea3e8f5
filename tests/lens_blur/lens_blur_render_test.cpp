// Whole Lens Blur frames through the plug-in in the bundled host, 8-bit and float, and on the
// GPU path through the test CUDA device and the OpenCL device: the transition starts on clip A
// and ends on clip B whatever the settings; opaque clips stay opaque (but for the transparent
// edge behaviour); flat clips stay flat; the middle blurs, lets lights bloom and splits the
// colours; a missing clip renders transparent; a failed build of each pass paints its code and
// the next frame renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/lens_blur/lens_blur_params.h"
#include "framework/render/error_frame.h"
#include "host/lib/gpu_devices.h"
#include "host/lib/gpu_render.h"
#include "host/lib/render.h"
#include "host/lib/timeline.h"
#include "host/lib/world.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int32_t W = 96, H = 54;

// Every channel of a frame as floats (8-bit values / 255), in memory order: blue, green, red,
// alpha. Rows without padding.
std::vector<float> Channels(const host::World& w) {
  std::vector<float> out;
  for (int32_t y = 0; y < w.def.height; ++y) {
    const uint8_t* row = w.Row(y);
    for (int32_t i = 0; i < w.def.width * 4; ++i) {
      if (w.format == PrPixelFormat_BGRA_4444_32f) {
        float f;
        std::memcpy(&f, row + i * 4, 4);
        out.push_back(f);
      } else {
        out.push_back(row[i] / 255.0f);
      }
    }
  }
  return out;
}

using Frame = std::vector<float>;
enum Channel { Blue = 0, Green = 1, Red = 2, Alpha = 3 };

float MaxDifference(const Frame& x, const Frame& y, int channel = -1) {
  float worst = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (channel < 0 || int(i % 4) == channel) worst = std::max(worst, std::fabs(x[i] - y[i]));
  return worst;
}

double Rms(const Frame& x, const Frame& y) {
  double sum = 0;
  for (size_t i = 0; i < x.size(); ++i) sum += double(x[i] - y[i]) * double(x[i] - y[i]);
  return std::sqrt(sum / double(x.size()));
}

float LowestAlpha(const Frame& c) {
  float lowest = 1;
  for (size_t i = 3; i < c.size(); i += 4) lowest = std::min(lowest, c[i]);
  return lowest;
}

float ValueAt(const Frame& c, int32_t x, int32_t y, int channel) {
  return c[(size_t(y) * W + x) * 4 + channel];
}

// How much a frame changes from pixel to pixel: blur lowers it.
double Variation(const Frame& c) {
  double sum = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 1; x < W; ++x)
      for (int ch = 0; ch < 3; ++ch)
        sum += std::fabs(ValueAt(c, x, y, ch) - ValueAt(c, x - 1, y, ch));
  return sum;
}

// Writes pixel(x, y) (blue, green, red, alpha in 0 to 1) into a world of either format.
void Fill(host::World* w, const std::function<std::vector<float>(int, int)>& pixel) {
  for (int32_t y = 0; y < w->def.height; ++y) {
    uint8_t* row = w->Row(y);
    for (int32_t x = 0; x < w->def.width; ++x) {
      const std::vector<float> p = pixel(x, y);
      for (int ch = 0; ch < 4; ++ch) {
        if (w->format == PrPixelFormat_BGRA_4444_32f)
          std::memcpy(row + (x * 4 + ch) * 4, &p[ch], 4);
        else
          row[x * 4 + ch] = uint8_t(std::lround(p[ch] * 255.0f));
      }
    }
  }
}

const PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};

const char* Name(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? " 8-bit" : " float"; }

struct Setting {
  double blur, blades, roundness, rotation, diffraction, highlights, split, dissolve;
  int32_t edge;
};

const Setting kSettings[] = {
    {30, 5, 25, 55, 50, 90, 20, 40, 2},   // the defaults
    {100, 3, 0, -45, 100, 100, 100, 0, 1},
    {0, 10, 100, 0, 100, 0, 0, 100, 3},
    {65, 7.5, 60, 200, 0, 50, 70, 20, 4},
};

std::string Describe(const Setting& s) {
  return "blur " + std::to_string(s.blur) + " blades " + std::to_string(s.blades) +
         " diffraction " + std::to_string(s.diffraction) + " highlights " +
         std::to_string(s.highlights) + " split " + std::to_string(s.split) + " dissolve " +
         std::to_string(s.dissolve) + " edge " + std::to_string(s.edge);
}

class LensBlurRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Lens_Blur");
    ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
    host::PlaceOnLayer(Instance(), W, H);
    for (const PrPixelFormat f : kFormats) {
      const int i = f == PrPixelFormat_BGRA_4444_32f;
      host::MakeWorld(&clipA[i], W, H, f);
      host::MakeWorld(&clipB[i], W, H, f);
      host::FillSampleFrame(&clipA[i], 0);
      host::FillSampleFrame(&clipB[i], 1);
    }
  }
  void TearDown() override {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatReset();
    CompatGlReset();
  }

  host::EffectInstance& Instance() { return effect->instance; }
  PF_ParamDef& Param(int32_t index) { return Instance().params[index]; }
  void Set(int32_t index, double value) { Param(index).u.fs_d.value = value; }
  void Apply(const Setting& s) {
    Set(LensBlurBlur, s.blur);
    Set(LensBlurIrisBlades, s.blades);
    Set(LensBlurIrisRoundness, s.roundness);
    Param(LensBlurRotation).u.ad.value = PF_Fixed(s.rotation * 65536);
    Set(LensBlurDiffractionRings, s.diffraction);
    Set(LensBlurHighlights, s.highlights);
    Set(LensBlurRgbSplit, s.split);
    Set(LensBlurDissolveTime, s.dissolve);
    Param(LensBlurEdgeBehavior).u.pd.value = s.edge;
  }

  // Both clips (both formats) made from one picture.
  void FillClips(const std::function<std::vector<float>(int, int)>& a,
                 const std::function<std::vector<float>(int, int)>& b) {
    for (int i = 0; i < 2; ++i) Fill(&clipA[i], a), Fill(&clipB[i], b);
  }

  // The channels of one frame at `progress`, of size w x h; a missing clip is left out.
  Frame Render(PrPixelFormat format, double progress, bool withA = true, bool withB = true) {
    const int f = format == PrPixelFormat_BGRA_4444_32f;
    host::World out;
    host::MakeWorld(&out, W, H, format);
    EXPECT_EQ(host::RenderEffectFrame(Instance(), withA ? &clipA[f] : nullptr,
                                      withB ? &clipB[f] : nullptr, &out,
                                      host::TimeAtProgress(progress)),
              PF_Err_NONE);
    return Channels(out);
  }

  Frame A(PrPixelFormat format) { return Channels(clipA[format == PrPixelFormat_BGRA_4444_32f]); }
  Frame B(PrPixelFormat format) { return Channels(clipB[format == PrPixelFormat_BGRA_4444_32f]); }

  std::unique_ptr<testing_support::LoadedEffect> effect;
  host::World clipA[2], clipB[2];  // [0] 8-bit, [1] float
};

// At both ends every bokeh sample reads its own texel and the gain and split are off: 8-bit
// frames come out bit for bit, float frames within linear filtering's rounding (the stages read
// their sources linearly at texture coordinates that land on the texel centres only to about
// 1e-7, which weighs a neighbour in by up to some 1e-5).
float EndTolerance(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 5e-5f; }

TEST_F(LensBlurRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Setting& s : kSettings) {
    Apply(s);
    for (const PrPixelFormat f : kFormats) {
      EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << Describe(s) << Name(f);
      EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f)) << Describe(s) << Name(f);
    }
  }
}

TEST_F(LensBlurRenderTest, OpaqueClipsStayOpaqueButForTheTransparentEdge) {
  // Full blur reaches past the frame's edges in the middle. Repeat, Mirror Repeat and Repeat
  // Edge Pixels answer those samples with picture; Transparent with its transparent border, so
  // the frame's edge turns partly transparent while its inside stays opaque.
  Set(LensBlurBlur, 100);
  Set(LensBlurRgbSplit, 100);
  for (int32_t edge = 1; edge <= 4; ++edge) {
    Param(LensBlurEdgeBehavior).u.pd.value = edge;
    for (const PrPixelFormat f : kFormats) {
      for (const double progress : {0.25, 0.5, 0.75}) {
        const Frame c = Render(f, progress);
        if (edge == 4) {
          EXPECT_LT(ValueAt(c, 0, H / 2, Alpha), 0.95f) << progress << Name(f);
          EXPECT_GE(ValueAt(c, W / 2, H / 2, Alpha), 1.0f - 1e-5f) << progress << Name(f);
        } else {
          EXPECT_GE(LowestAlpha(c), 1.0f - 1e-5f) << "edge " << edge << " at " << progress
                                                  << Name(f);
        }
      }
    }
  }
}

TEST_F(LensBlurRenderTest, FlatClipsStayFlatThroughTheMiddle) {
  // The highlights' gain and its inverse cancel where the bokeh mixes one tone, and the split
  // moves identical copies: a bright flat colour (above the gain's knee) comes through every
  // frame as it went in.
  const std::vector<float> colour = {0.95f, 0.8f, 0.7f, 1.0f};
  FillClips([&](int, int) { return colour; }, [&](int, int) { return colour; });
  Set(LensBlurBlur, 100);
  Set(LensBlurHighlights, 100);
  Set(LensBlurRgbSplit, 100);
  for (const PrPixelFormat f : kFormats) {
    const Frame flat = A(f);
    for (const double progress : {0.2, 0.5, 0.8})
      EXPECT_LE(MaxDifference(Render(f, progress), flat),
                f == PrPixelFormat_BGRA_4444_8u ? 1.0f / 255 : 1e-4f)
          << progress << Name(f);
  }
}

TEST_F(LensBlurRenderTest, TheMiddleBlursMoreWithMoreBlur) {
  for (const PrPixelFormat f : kFormats) {
    Set(LensBlurBlur, 0);
    const Frame sharp = Render(f, 0.5);
    Set(LensBlurBlur, 100);
    const Frame blurred = Render(f, 0.5);
    EXPECT_GT(MaxDifference(blurred, sharp), 0.05f) << Name(f);
    EXPECT_LT(Variation(blurred), 0.8 * Variation(sharp)) << Name(f);
    // Away from the middle the defocus is smaller.
    Set(LensBlurDissolveTime, 100);
    EXPECT_GT(Variation(Render(f, 0.15)), Variation(Render(f, 0.5))) << Name(f);
    Set(LensBlurDissolveTime, 40);
  }
}

TEST_F(LensBlurRenderTest, HighlightsLetALightBloomIntoABrighterDisc) {
  // A 3 x 3 white light on dark grey in both clips: spread by the bokeh, it lights the pixels a
  // few texels away more with Highlights than without, and never more than white.
  FillClips(
      [](int x, int y) {
        const bool light = std::abs(x - W / 2) <= 1 && std::abs(y - H / 2) <= 1;
        return light ? std::vector<float>{1, 1, 1, 1} : std::vector<float>{0.1f, 0.1f, 0.1f, 1};
      },
      [](int x, int y) {
        const bool light = std::abs(x - W / 2) <= 1 && std::abs(y - H / 2) <= 1;
        return light ? std::vector<float>{1, 1, 1, 1} : std::vector<float>{0.1f, 0.1f, 0.1f, 1};
      });
  Set(LensBlurBlur, 100);
  Set(LensBlurRgbSplit, 0);
  auto around = [](const Frame& c) {
    double sum = 0;
    for (int32_t dy = -4; dy <= 4; ++dy)
      for (int32_t dx = -4; dx <= 4; ++dx)
        if (std::abs(dx) > 1 || std::abs(dy) > 1) sum += ValueAt(c, W / 2 + dx, H / 2 + dy, Green);
    return sum;
  };
  for (const PrPixelFormat f : kFormats) {
    Set(LensBlurHighlights, 0);
    const Frame plain = Render(f, 0.5);
    Set(LensBlurHighlights, 100);
    const Frame bloomed = Render(f, 0.5);
    EXPECT_GT(around(bloomed), 1.5 * around(plain)) << Name(f);
    float brightest = 0;
    for (size_t i = 0; i < bloomed.size(); ++i)
      if (i % 4 != Alpha) brightest = std::max(brightest, bloomed[i]);
    EXPECT_LE(brightest, 1.0f + 1e-5f) << Name(f);
  }
}

TEST_F(LensBlurRenderTest, RgbSplitMovesGreenAndBlueAndLeavesRed) {
  Set(LensBlurBlur, 30);
  for (const PrPixelFormat f : kFormats) {
    Set(LensBlurRgbSplit, 0);
    const Frame together = Render(f, 0.5);
    Set(LensBlurRgbSplit, 100);
    const Frame split = Render(f, 0.5);
    EXPECT_EQ(MaxDifference(split, together, Red), 0.0f) << Name(f);
    EXPECT_GT(MaxDifference(split, together, Green), 0.02f) << Name(f);
    EXPECT_GT(MaxDifference(split, together, Blue), MaxDifference(split, together, Green))
        << "blue drifts furthest" << Name(f);
  }
}

TEST_F(LensBlurRenderTest, AMissingClipIsTransparentAndTheOtherKeepsItsEnd) {
  const Frame clear(size_t(W) * H * 4, 0.0f);
  for (const PrPixelFormat f : kFormats) {
    // Clip B missing: p = 0 is clip A; the blend then ends on the transparent stand-in.
    EXPECT_LE(MaxDifference(Render(f, 0.0, true, false), A(f)), EndTolerance(f)) << Name(f);
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), clear), 0.0f) << Name(f);
    // Clip A missing: the stand-in at p = 0, clip B at p = 1.
    EXPECT_EQ(MaxDifference(Render(f, 0.0, false, true), clear), 0.0f) << Name(f);
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f)) << Name(f);
    // Clip A missing with Dissolve Time 0: clip B shows almost at once, blurred.
    Set(LensBlurDissolveTime, 0);
    Set(LensBlurBlur, 100);
    const Frame early = Render(f, 0.1, false, true);
    EXPECT_GE(LowestAlpha(early), 1.0f - 1e-5f) << Name(f);
    EXPECT_GT(MaxDifference(early, B(f)), 0.02f) << "still out of focus" << Name(f);
    Set(LensBlurDissolveTime, 40);
    Set(LensBlurBlur, 30);
  }
}

TEST_F(LensBlurRenderTest, An8BitFrameOf160By120IsCappedAtNinetyPercent) {
  const int32_t w = 160, h = 120;
  host::World a, b, out;
  host::MakeWorld(&a, w, h, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&b, w, h, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&out, w, h, PrPixelFormat_BGRA_4444_8u);
  host::FillSampleFrame(&a, 0);
  host::FillSampleFrame(&b, 1);
  host::PlaceOnLayer(Instance(), w, h);
  ASSERT_EQ(host::RenderEffectFrame(Instance(), &a, &b, &out, host::TimeAtProgress(0.0)),
            PF_Err_NONE);
  bool blueAboveCap = false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* got = out.Row(y) + x * 4;
      const uint8_t* clip = a.Row(y) + x * 4;
      ASSERT_EQ(got[0], clip[0]) << "blue is not capped";
      for (int ch = 1; ch < 4; ++ch) ASSERT_EQ(got[ch], std::min<uint8_t>(clip[ch], 229));
      blueAboveCap |= clip[0] > 229;
    }
  EXPECT_TRUE(blueAboveCap) << "the sample clip has blue above the cap";
}

struct BuildFailure {
  const char* call;
  unsigned skip;  // builds before the failing one: the effect-API slot builds the mix, the
                  // resolve, the bokeh, the split and the 3 x 3 filter in this order
  RenderErrorCode code;
};
void PrintTo(const BuildFailure& f, std::ostream* os) { *os << f.call << " " << f.code; }

class LensBlurBuildFailureTest : public LensBlurRenderTest,
                                 public testing::WithParamInterface<BuildFailure> {};

TEST_P(LensBlurBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  for (const PrPixelFormat f : kFormats) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall(GetParam().call, 1, GetParam().skip, 1);
    const Frame failed = Render(f, 0.5);
    host::World painted;
    host::MakeWorld(&painted, W, H, f);
    MyThreadInData job{};
    job.width = W, job.height = H, job.rowBytesOut = painted.def.rowbytes;
    job.dataOut = painted.def.data;
    if (f == PrPixelFormat_BGRA_4444_8u)
      PaintErrorFrameBgra8(job, GetParam().code);
    else
      PaintErrorFrameBgra32f(job, GetParam().code);
    EXPECT_EQ(MaxDifference(failed, Channels(painted)), 0.0f) << GetParam().code << Name(f);
    CompatReset();
    EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << "the slot is built again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, LensBlurBuildFailureTest,
    testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400310},
                    BuildFailure{"glCompileShader:fragment", 0, 400311},
                    BuildFailure{"glLinkProgram", 0, 400312},
                    BuildFailure{"glCompileShader:vertex", 1, 400840},
                    BuildFailure{"glCompileShader:fragment", 1, 400841},
                    BuildFailure{"glLinkProgram", 1, 400842},
                    BuildFailure{"glCompileShader:vertex", 2, 400320},
                    BuildFailure{"glCompileShader:fragment", 2, 400321},
                    BuildFailure{"glLinkProgram", 2, 400322},
                    BuildFailure{"glCompileShader:vertex", 3, 400300},
                    BuildFailure{"glCompileShader:fragment", 3, 400301},
                    BuildFailure{"glLinkProgram", 3, 400302},
                    BuildFailure{"glCompileShader:vertex", 4, 400860},
                    BuildFailure{"glCompileShader:fragment", 4, 400861},
                    BuildFailure{"glLinkProgram", 4, 400862}),
    [](const auto& info) { return std::to_string(info.param.code); });

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
struct GpuCase {
  PrGPUDeviceFramework framework;
  bool float32;
};
void PrintTo(const GpuCase& c, std::ostream* os) {
  *os << (c.framework == PrGPUDeviceFramework_CUDA ? "CUDA" : "OpenCL")
      << (c.float32 ? " 32f" : " 16f");
}

class LensBlurGpuTest : public LensBlurRenderTest, public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    LensBlurRenderTest::SetUp();
    host::ResetGpuDevices();
    std::string error;
    if (!host::OpenGpuRenderSession(Instance(), GetParam().framework, GetParam().float32, &session,
                                    &error))
      GTEST_SKIP() << error;
    open = true;
  }
  void TearDown() override {
    if (open) host::CloseGpuRenderSession(&session);
    host::ClearGpuTransitionNodes();
    LensBlurRenderTest::TearDown();
    host::ResetGpuDevices();
  }

  Frame RenderGpu(double progress) {
    host::World out;
    host::MakeWorld(&out, W, H, PrPixelFormat_BGRA_4444_32f);
    EXPECT_EQ(host::RenderGpuWorlds(session, clipA[1], clipB[1], &out, progress),
              suiteError_NoError);
    return Channels(out);
  }

  // Half-float device frames hold the clips to 11 significant bits.
  float Tolerance() const { return GetParam().float32 ? 5e-5f : 1e-3f; }

  host::GpuRenderSession session;
  bool open = false;
};

TEST_P(LensBlurGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Setting& s : kSettings) {
    Apply(s);
    EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance())
        << Describe(s);
    EXPECT_LE(MaxDifference(RenderGpu(1.0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance())
        << Describe(s);
  }
}

TEST_P(LensBlurGpuTest, AgreesWithTheEffectApiFloatPath) {
  // The same passes on the same GL; only the frames' way in and out differs (the GPU textures
  // hold the frame's blue in red, for which the split trades red's and blue's scales), and a
  // 16-bit device frame rounds the clips and the result to half floats.
  Set(LensBlurBlur, 100);
  Set(LensBlurHighlights, 100);
  Set(LensBlurRgbSplit, 100);
  for (const double progress : {0.3, 0.5, 0.7}) {
    const Frame gpu = RenderGpu(progress);
    const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
    EXPECT_GE(LowestAlpha(gpu), 1.0f - 1e-3f) << progress;
    EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 8e-3f) << progress;
    EXPECT_LE(Rms(gpu, effectApi), GetParam().float32 ? 1e-5 : 1e-3) << progress;
  }
}

TEST_P(LensBlurGpuTest, RgbSplitLeavesTheFramesRed) {
  Set(LensBlurRgbSplit, 0);
  const Frame together = RenderGpu(0.5);
  Set(LensBlurRgbSplit, 100);
  const Frame split = RenderGpu(0.5);
  EXPECT_EQ(MaxDifference(split, together, Red), 0.0f);
  EXPECT_GT(MaxDifference(split, together, Blue), 0.02f);
}

TEST_P(LensBlurGpuTest, FailedBuildPaintsItsCodeAndTheNextFrameRenders) {
  // A new GPU slot builds the input copy, the copy, the two measuring passes, then the mix, the
  // resolve, the bokeh, the split and the 3 x 3 filter.
  const std::pair<unsigned, RenderErrorCode> failures[] = {
      {0, 400940}, {1, 400960}, {2, 400910}, {3, 400920}, {4, 400310}, {6, 400320}, {8, 400860}};
  for (const auto& [skip, code] : failures) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall("glCompileShader:vertex", 1, skip, 1);
    const Frame failed = RenderGpu(0.5);
    // The GPU worker paints its error frame into host memory in the device frame's layout and
    // copies it into the frame, which the session reads back into the float world as it is.
    Frame painted(size_t(W) * H * 4);
    PaintErrorFrameGpu(painted.data(), W * 16, 16, W, H, code);
    EXPECT_EQ(MaxDifference(failed, painted), 0.0f) << code;
    CompatReset();
    EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance()) << code;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, LensBlurGpuTest,
                         testing::Values(GpuCase{PrGPUDeviceFramework_CUDA, true},
                                         GpuCase{PrGPUDeviceFramework_CUDA, false},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, true},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, false}),
                         [](const auto& info) {
                           return std::string(info.param.framework == PrGPUDeviceFramework_CUDA
                                                  ? "Cuda"
                                                  : "OpenCl") +
                                  (info.param.float32 ? "32f" : "16f");
                         });

}  // namespace
