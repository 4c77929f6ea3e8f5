// Whole Voda Vede frames through the plug-in in the bundled host, 8-bit and float, and on the GPU
// path through the test CUDA device and the OpenCL device: the transition starts on clip A and
// ends on clip B in both modes whatever the angle, radius, back side and motion blur; opaque clips
// stay opaque; the back side shows the clip the settings and missing inputs say; a failed build
// of each pass paints its code and the next frame renders; the GPU path agrees with the float
// effect-API path, back colour included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/page_peel/page_peel_params.h"
#include "framework/render/error_frame.h"
#include "host/lib/gpu_devices.h"
#include "host/lib/gpu_render.h"
#include "host/lib/render.h"
#include "host/lib/timeline.h"
#include "host/lib/world.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int32_t W = 96, H = 54;

using Frame = std::vector<float>;

// Every channel of a frame as floats (8-bit values / 255), in memory order B, G, R, A, rows
// without padding.
Frame Channels(const host::World& w) {
  Frame out;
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

// Fills a world with one opaque colour.
void FillPlain(host::World* w, float red, float green, float blue) {
  const float bgra[] = {blue, green, red, 1.0f};
  for (int32_t y = 0; y < w->def.height; ++y) {
    uint8_t* row = w->Row(y);
    for (int32_t i = 0; i < w->def.width * 4; ++i) {
      if (w->format == PrPixelFormat_BGRA_4444_32f)
        std::memcpy(row + i * 4, &bgra[i % 4], 4);
      else
        row[i] = uint8_t(std::lround(bgra[i % 4] * 255.0f));
    }
  }
}

float MaxDifference(const Frame& x, const Frame& y) {
  float worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(x[i] - y[i]));
  return worst;
}

float LowestAlpha(const Frame& f) {
  float lowest = 1;
  for (size_t i = 3; i < f.size(); i += 4) lowest = std::min(lowest, f[i]);
  return lowest;
}

// Pixels within 0.02 of (red, green, blue).
int CountColour(const Frame& f, float red, float green, float blue) {
  int n = 0;
  for (size_t i = 0; i < f.size(); i += 4)
    n += std::fabs(f[i] - blue) < 0.02f && std::fabs(f[i + 1] - green) < 0.02f &&
         std::fabs(f[i + 2] - red) < 0.02f;
  return n;
}

const PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};

std::string FormatName(PrPixelFormat f) {
  return f == PrPixelFormat_BGRA_4444_8u ? " 8-bit" : " float";
}

class PagePeelRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Page_Peel");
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

  // The channels of one frame at `progress`; a null clip is missing.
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

// At both ends every pixel is one clip read at its own texel: the 8-bit result is that clip
// within one step, the float one within linear filtering's rounding.
float EndTolerance(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? 1.0f / 255 : 2e-4f; }

// Settings that change where and how the page goes, each on top of the defaults.
struct Setting {
  const char* what;
  double radius, angle, animationAngle;
};
const Setting kSettings[] = {
    {"defaults", 20, 210, 90},
    {"Radius 0", 0, 210, 90},
    {"Radius 100", 100, 210, 90},
    {"straight up", 20, 0, 0},
    {"turning far", 60, 45, -200},
};

TEST_F(PagePeelRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Setting& s : kSettings) {
    for (int32_t mode = 1; mode <= 2; ++mode) {
      for (int32_t backSide = 1; backSide <= 2; ++backSide) {
        for (const int32_t blur : {0, 1}) {
          Param(PagePeelRadius).u.fs_d.value = s.radius;
          Param(PagePeelAngle).u.ad.value = PF_Fixed(s.angle * 65536);
          Param(PagePeelAnimationAngle).u.ad.value = PF_Fixed(s.animationAngle * 65536);
          Param(PagePeelMode).u.pd.value = mode;
          Param(PagePeelBackSide).u.pd.value = backSide;
          Param(PagePeelEnableMotionBlur).u.bd.value = blur;
          Param(PagePeelMotionBlur).u.fs_d.value = 100;
          for (const PrPixelFormat f : kFormats) {
            const std::string what = std::string(s.what) + " mode " + std::to_string(mode) +
                                     " back " + std::to_string(backSide) + " blur " +
                                     std::to_string(blur) + FormatName(f);
            EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << what;
            EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f)) << what;
          }
        }
      }
    }
  }
}

TEST_F(PagePeelRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  Param(PagePeelMotionBlur).u.fs_d.value = 100;
  for (int32_t mode = 1; mode <= 2; ++mode) {
    Param(PagePeelMode).u.pd.value = mode;
    for (const PrPixelFormat f : kFormats) {
      for (const double progress : {0.0, 1.0}) {
        Param(PagePeelEnableMotionBlur).u.bd.value = 1;
        const Frame blurred = Render(f, progress);
        Param(PagePeelEnableMotionBlur).u.bd.value = 0;
        const Frame sharp = Render(f, progress);
        // 80 equal samples of an 8-bit frame (half floats) sum exactly in the float targets;
        // float samples round in their last bits on the way.
        EXPECT_LE(MaxDifference(blurred, sharp), f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 1e-5f)
            << mode << FormatName(f) << " " << progress;
      }
    }
  }
}

TEST_F(PagePeelRenderTest, OpaqueClipsGiveOpaqueFramesThroughoutThePeel) {
  for (int32_t mode = 1; mode <= 2; ++mode) {
    for (const double opacity : {100.0, 30.0}) {
      Param(PagePeelMode).u.pd.value = mode;
      Param(PagePeelOpacity).u.fs_d.value = opacity;
      Param(PagePeelShadow).u.fs_d.value = 100;
      for (const PrPixelFormat f : kFormats)
        for (const double progress : {0.15, 0.5, 0.85})
          EXPECT_GE(LowestAlpha(Render(f, progress)), 1.0f - 1e-5f)
              << mode << " " << opacity << FormatName(f) << " " << progress;
    }
  }
}

TEST_F(PagePeelRenderTest, MidTransitionPeelsAndBlurs) {
  for (const PrPixelFormat f : kFormats) {
    Param(PagePeelEnableMotionBlur).u.bd.value = 1;
    Param(PagePeelMotionBlur).u.fs_d.value = 100;
    const Frame blurred = Render(f, 0.4);
    Param(PagePeelEnableMotionBlur).u.bd.value = 0;
    const Frame sharp = Render(f, 0.4);
    EXPECT_GT(MaxDifference(sharp, A(f)), 0.2f) << "clip B shows" << FormatName(f);
    EXPECT_GT(MaxDifference(sharp, B(f)), 0.2f) << "clip A is still there" << FormatName(f);
    EXPECT_GT(MaxDifference(blurred, sharp), 0.02f) << "the samples spread" << FormatName(f);
  }
}

TEST_F(PagePeelRenderTest, BackSideControlsActOnTheTurnedOverPaperOnly) {
  // Lighting, Desaturate and Colorize treat the back side alone: with Opacity 0 the back is
  // invisible and they change nothing; at full opacity each changes the frame. The shadow shows
  // whatever the opacity.
  const PrPixelFormat f = PrPixelFormat_BGRA_4444_32f;
  Param(PagePeelShadow).u.fs_d.value = 0;
  Param(PagePeelEnableMotionBlur).u.bd.value = 0;
  Param(PagePeelColor).u.cd.value = PF_Pixel{255, 255, 0, 0};
  struct Control {
    int32_t index;
    double value;
  };
  const Control controls[] = {{PagePeelLighting, 100}, {PagePeelDesaturate, 100},
                              {PagePeelColorize, 100}};
  for (const double opacity : {0.0, 100.0}) {
    Param(PagePeelOpacity).u.fs_d.value = opacity;
    const Frame base = Render(f, 0.4);
    for (const Control& c : controls) {
      const double before = Param(c.index).u.fs_d.value;
      Param(c.index).u.fs_d.value = c.value;
      const float change = MaxDifference(Render(f, 0.4), base);
      Param(c.index).u.fs_d.value = before;
      if (opacity == 0)
        EXPECT_EQ(change, 0.0f) << c.index;
      else
        EXPECT_GT(change, 0.05f) << c.index;
    }
  }
  Param(PagePeelOpacity).u.fs_d.value = 0;
  const Frame unshaded = Render(f, 0.4);
  Param(PagePeelShadow).u.fs_d.value = 100;
  EXPECT_GT(MaxDifference(Render(f, 0.4), unshaded), 0.05f) << "the shadow";
}

// Which clip the turned-over paper shows, on plain clips: A red, B blue. The back is painted
// half green (Colorize 50 with Color green) and unlit, so it reads (0.5, 0.5, 0) for clip A and
// (0, 0.5, 0.5) for clip B; neither colour occurs elsewhere in the frame.
struct BackCase {
  const char* what;
  int32_t mode, backSide;
  bool withA, withB;
  bool showsA;
};
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.what; }

class PagePeelBackSideTest : public PagePeelRenderTest,
                             public testing::WithParamInterface<BackCase> {};

TEST_P(PagePeelBackSideTest, ShowsTheClipTheSettingsAndMissingInputsSay) {
  const BackCase& c = GetParam();
  FillPlain(&clipA[1], 1, 0, 0);
  FillPlain(&clipB[1], 0, 0, 1);
  Param(PagePeelMode).u.pd.value = c.mode;
  Param(PagePeelBackSide).u.pd.value = c.backSide;
  Param(PagePeelDesaturate).u.fs_d.value = 0;
  Param(PagePeelColorize).u.fs_d.value = 50;
  Param(PagePeelColor).u.cd.value = PF_Pixel{255, 0, 255, 0};
  Param(PagePeelLighting).u.fs_d.value = 0;
  Param(PagePeelShadow).u.fs_d.value = 0;
  Param(PagePeelEnableMotionBlur).u.bd.value = 0;
  const Frame f = Render(PrPixelFormat_BGRA_4444_32f, 0.4, c.withA, c.withB);
  const int backA = CountColour(f, 0.5f, 0.5f, 0), backB = CountColour(f, 0, 0.5f, 0.5f);
  if (c.showsA) {
    EXPECT_GT(backA, W * H / 20);
    EXPECT_EQ(backB, 0);
  } else {
    EXPECT_GT(backB, W * H / 20);
    EXPECT_EQ(backA, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagePeelBackSideTest,
    testing::Values(BackCase{"IncomingClip", 1, 1, true, true, false},
                    BackCase{"OutgoingClip", 1, 2, true, true, true},
                    BackCase{"ClipAMissingShowsB", 1, 2, false, true, false},
                    BackCase{"ClipBMissingShowsA", 1, 1, true, false, true},
                    BackCase{"ReversePeelIncomingStillShowsB", 2, 1, true, true, false},
                    BackCase{"ReversePeelOutgoingShowsA", 2, 2, true, true, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PagePeelRenderTest, ReversePeelStartsWithClipBCurledOverClipA) {
  // Reverse Peel at 0.1 is Peel at 0.9 with the clips swapped: clip B's page nearly gone. The
  // two progress values differ in their last bits, which moves the page's edges a hair.
  const PrPixelFormat f = PrPixelFormat_BGRA_4444_32f;
  Param(PagePeelMode).u.pd.value = 2;
  Param(PagePeelEnableMotionBlur).u.bd.value = 0;
  const Frame reverse = Render(f, 0.1);
  // Reverse Peel's Incoming Clip is the page's own clip on its back: Outgoing Clip in Peel.
  Param(PagePeelMode).u.pd.value = 1;
  Param(PagePeelBackSide).u.pd.value = 2;
  std::swap(clipA[1].memory, clipB[1].memory);
  std::swap(clipA[1].def.data, clipB[1].def.data);
  EXPECT_LE(MaxDifference(reverse, Render(f, 0.9)), 1e-3f);
}

struct BuildFailure {
  const char* call;
  unsigned skip;  // builds of the same step that succeed first
  RenderErrorCode code;
};
void PrintTo(const BuildFailure& f, std::ostream* os) { *os << f.code; }

class PagePeelBuildFailureTest : public PagePeelRenderTest,
                                 public testing::WithParamInterface<BuildFailure> {};

TEST_P(PagePeelBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  // A new slot builds the page pass, the prepass, the composite, the mask pass and the blur, in
  // that order.
  for (const PrPixelFormat f : kFormats) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall(GetParam().call, 1, GetParam().skip, 1);
    const Frame failed = Render(f, 0.0);
    host::World painted;
    host::MakeWorld(&painted, W, H, f);
    MyThreadInData job{};
    job.width = W, job.height = H, job.rowBytesOut = painted.def.rowbytes;
    job.dataOut = painted.def.data;
    if (f == PrPixelFormat_BGRA_4444_8u)
      PaintErrorFrameBgra8(job, GetParam().code);
    else
      PaintErrorFrameBgra32f(job, GetParam().code);
    EXPECT_EQ(MaxDifference(failed, Channels(painted)), 0.0f) << GetParam().code;
    CompatReset();
    EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << "the slot is built again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PagePeelBuildFailureTest,
    testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400270},
                    BuildFailure{"glCompileShader:fragment", 0, 400271},
                    BuildFailure{"glLinkProgram", 0, 400272},
                    BuildFailure{"glCompileShader:vertex", 2, 400250},
                    BuildFailure{"glCompileShader:fragment", 3, 400261},
                    BuildFailure{"glLinkProgram", 4, 400282}),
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

class PagePeelGpuTest : public PagePeelRenderTest, public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    PagePeelRenderTest::SetUp();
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
    PagePeelRenderTest::TearDown();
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
  float Tolerance() const { return GetParam().float32 ? 2e-4f : 1e-3f; }

  host::GpuRenderSession session;
  bool open = false;
};

TEST_P(PagePeelGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (int32_t mode = 1; mode <= 2; ++mode) {
    for (const int32_t blur : {0, 1}) {
      Param(PagePeelMode).u.pd.value = mode;
      Param(PagePeelEnableMotionBlur).u.bd.value = blur;
      const std::string what = "mode " + std::to_string(mode) + " blur " + std::to_string(blur);
      EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance())
          << what;
      EXPECT_LE(MaxDifference(RenderGpu(1.0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance())
          << what;
    }
  }
}

TEST_P(PagePeelGpuTest, AgreesWithTheEffectApiFloatPath) {
  // One picture through both paths: the same passes on the same GL, only the frames' way in and
  // out differs, and the device frames' channel order. A red back colour shows that the back
  // is tinted the same on both. A 16-bit device frame rounds the clips and the result to half
  // floats, which moves the roll's edges by a texel here and there.
  Param(PagePeelColor).u.cd.value = PF_Pixel{255, 255, 0, 0};
  Param(PagePeelColorize).u.fs_d.value = 60;
  Param(PagePeelBackSide).u.pd.value = 2;
  Param(PagePeelShadow).u.fs_d.value = 60;
  for (const double progress : {0.2, 0.5, 0.8}) {
    const Frame gpu = RenderGpu(progress);
    const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
    double sum = 0;
    for (size_t i = 0; i < gpu.size(); ++i)
      sum += double(gpu[i] - effectApi[i]) * (gpu[i] - effectApi[i]);
    const double rms = std::sqrt(sum / double(gpu.size()));
    EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 0.1f) << progress;
    EXPECT_LE(rms, GetParam().float32 ? 1e-5 : 4e-3) << progress;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, PagePeelGpuTest,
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
