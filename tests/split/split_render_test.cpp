// Whole Split frames through the plug-in in the bundled host, 8-bit and float, and on the GPU
// path: the transition starts on clip A and ends on clip B in both modes, edge behaviours and
// with motion blur on or off; Close runs Open backwards with the clips swapped; opaque clips stay
// opaque; a failed build paints its code and the next frame renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/split/split_params.h"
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

// Every channel of a frame as floats in [0, 1] (8-bit values / 255), rows without padding.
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

float MaxDifference(const Frame& x, const Frame& y) {
  float worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(x[i] - y[i]));
  return worst;
}

double Rms(const Frame& x, const Frame& y) {
  double sum = 0;
  for (size_t i = 0; i < x.size(); ++i) sum += double(x[i] - y[i]) * (x[i] - y[i]);
  return std::sqrt(sum / double(x.size()));
}

float LowestAlpha(const Frame& f) {
  float lowest = 1;
  for (size_t i = 3; i < f.size(); i += 4) lowest = std::min(lowest, f[i]);
  return lowest;
}

const PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};

// At both ends every sample reads one clip at its own texels: the 8-bit result is that clip
// within one step, the float one within linear filtering's rounding.
float EndTolerance(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? 1.0f / 255 : 2e-4f; }

std::string Name(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? "8-bit" : "float"; }

class SplitRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Split");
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
  Frame Render(PrPixelFormat format, double progress, bool swapClips = false,
               bool withoutB = false) {
    const int f = format == PrPixelFormat_BGRA_4444_32f;
    host::World* a = swapClips ? &clipB[f] : &clipA[f];
    host::World* b = withoutB ? nullptr : swapClips ? &clipA[f] : &clipB[f];
    host::World out;
    host::MakeWorld(&out, W, H, format);
    EXPECT_EQ(host::RenderEffectFrame(Instance(), a, b, &out, host::TimeAtProgress(progress)),
              PF_Err_NONE);
    return Channels(out);
  }

  Frame A(PrPixelFormat format) { return Channels(clipA[format == PrPixelFormat_BGRA_4444_32f]); }
  Frame B(PrPixelFormat format) { return Channels(clipB[format == PrPixelFormat_BGRA_4444_32f]); }

  void SetPoint(double x, double y) {
    Param(SplitSplitPoint).u.td.x_value = PF_Fixed(x * W * 65536);
    Param(SplitSplitPoint).u.td.y_value = PF_Fixed(y * H * 65536);
  }

  std::unique_ptr<testing_support::LoadedEffect> effect;
  host::World clipA[2], clipB[2];  // [0] 8-bit, [1] float
};

TEST_F(SplitRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  struct Cut {
    double degrees, x, y;
  };
  for (const Cut cut : {Cut{-7.5, 0.5, 0.5}, Cut{40, 0.2, 0.9}, Cut{90, 1.0, 0.3}}) {
    for (int32_t mode = 1; mode <= 2; ++mode) {
      for (int32_t edge = 1; edge <= 2; ++edge) {
        for (const int32_t blur : {0, 1}) {
          Param(SplitAngle).u.ad.value = PF_Fixed(cut.degrees * 65536);
          SetPoint(cut.x, cut.y);
          Param(SplitMode).u.pd.value = mode;
          Param(SplitEdgeBehavior).u.pd.value = edge;
          Param(SplitEnableMotionBlur).u.bd.value = blur;
          Param(SplitMove).u.fs_d.value = 300;  // the picture behind zooms in from 4 times out
          for (const PrPixelFormat f : kFormats) {
            const std::string what = "angle " + std::to_string(cut.degrees) + " mode " +
                                     std::to_string(mode) + " edge " + std::to_string(edge) +
                                     " blur " + std::to_string(blur) + " " + Name(f);
            EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << what;
            EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f)) << what;
          }
        }
      }
    }
  }
}

TEST_F(SplitRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  Param(SplitMotionBlur).u.fs_d.value = 100;
  for (const PrPixelFormat f : kFormats) {
    for (const double progress : {0.0, 1.0}) {
      Param(SplitEnableMotionBlur).u.bd.value = 1;
      const Frame blurred = Render(f, progress);
      Param(SplitEnableMotionBlur).u.bd.value = 0;
      const Frame sharp = Render(f, progress);
      // 80 equal samples of an 8-bit frame (half floats) sum exactly in the float accumulation;
      // float samples round in their last bits on the way.
      EXPECT_LE(MaxDifference(blurred, sharp), f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 1e-5f)
          << Name(f) << " " << progress;
    }
  }
}

TEST_F(SplitRenderTest, CloseRunsOpenBackwardsWithTheClipsSwapped) {
  for (const PrPixelFormat f : kFormats) {
    // Progress values whose complement is exact in float: the jitter's seed is the progress in
    // ten-thousandths, truncated.
    for (const double progress : {0.25, 0.625}) {
      Param(SplitMode).u.pd.value = 2;
      const Frame closing = Render(f, progress);
      Param(SplitMode).u.pd.value = 1;
      const Frame opening = Render(f, 1.0 - progress, true);
      EXPECT_EQ(MaxDifference(closing, opening), 0.0f) << Name(f) << " " << progress;
    }
  }
}

TEST_F(SplitRenderTest, MidTransitionOpensAGapAndBlursTheMotion) {
  for (const PrPixelFormat f : kFormats) {
    Param(SplitEnableMotionBlur).u.bd.value = 1;
    const Frame blurred = Render(f, 0.3);
    Param(SplitEnableMotionBlur).u.bd.value = 0;
    const Frame sharp = Render(f, 0.3);
    EXPECT_GT(MaxDifference(sharp, A(f)), 0.2f) << "the pieces have moved";
    EXPECT_GT(MaxDifference(sharp, B(f)), 0.2f) << "clip B shows only in the gap";
    EXPECT_GT(MaxDifference(blurred, sharp), 0.02f) << "the samples spread over time";
  }
}

TEST_F(SplitRenderTest, OpaqueClipsGiveOpaqueFramesWithMirrorRepeat) {
  Param(SplitMove).u.fs_d.value = 400;   // the picture behind reads far outside itself
  Param(SplitStretch).u.fs_d.value = 0;  // and so do the pieces' far parts
  for (const PrPixelFormat f : kFormats) {
    for (const double progress : {0.1, 0.5, 0.8, 0.95})
      EXPECT_GE(LowestAlpha(Render(f, progress)), 1.0f - 1e-5f) << Name(f) << " " << progress;
    Param(SplitEdgeBehavior).u.pd.value = 2;
    EXPECT_LT(LowestAlpha(Render(f, 0.5)), 0.99f)
        << "Transparent leaves the zoomed-out picture's surroundings in the gap empty";
    Param(SplitEdgeBehavior).u.pd.value = 1;
  }
}

TEST_F(SplitRenderTest, AMissingIncomingClipShowsTransparentBlackBetweenThePieces) {
  for (const PrPixelFormat f : kFormats) {
    const Frame end = Render(f, 1.0, false, true);
    EXPECT_EQ(MaxDifference(end, Frame(size_t(W) * H * 4, 0.0f)), 0.0f) << Name(f);
    const Frame middle = Render(f, 0.5, false, true);
    EXPECT_EQ(LowestAlpha(middle), 0.0f) << "the gap";
    EXPECT_LE(MaxDifference(Render(f, 0.0, false, true), A(f)), EndTolerance(f));
  }
}

struct BuildFailure {
  const char* call;
  unsigned skip;  // the effect-API slot builds the prepass, then the mesh pass, then the resolve
  RenderErrorCode code;
};
void PrintTo(const BuildFailure& f, std::ostream* os) { *os << f.call << " " << f.code; }

class SplitBuildFailureTest : public SplitRenderTest,
                              public testing::WithParamInterface<BuildFailure> {};

TEST_P(SplitBuildFailureTest, PaintsTheCodeAndTheNextFrameRetries) {
  for (const PrPixelFormat f : kFormats) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall(GetParam().call, GetParam().code >= 500000 ? 2000 : 1, GetParam().skip, 1);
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

INSTANTIATE_TEST_SUITE_P(Slot, SplitBuildFailureTest,
                         testing::Values(BuildFailure{"glCompileShader:vertex", 1, 400330},
                                         BuildFailure{"glCompileShader:fragment", 1, 400331},
                                         BuildFailure{"glLinkProgram", 1, 400332},
                                         BuildFailure{"wglCreateContext", 0, 500006}),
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

class SplitGpuTest : public SplitRenderTest, public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    SplitRenderTest::SetUp();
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
    SplitRenderTest::TearDown();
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

TEST_P(SplitGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (int32_t mode = 1; mode <= 2; ++mode) {
    for (int32_t edge = 1; edge <= 2; ++edge) {
      Param(SplitMode).u.pd.value = mode;
      Param(SplitEdgeBehavior).u.pd.value = edge;
      const std::string what = "mode " + std::to_string(mode) + " edge " + std::to_string(edge);
      EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance()) << what;
      EXPECT_LE(MaxDifference(RenderGpu(1.0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance()) << what;
    }
  }
}

TEST_P(SplitGpuTest, AgreesWithTheEffectApiFloatPath) {
  // One picture through both paths: the same passes on the same GL, read from the parameters the
  // host hands each path; only the frames' way in and out differs. A 16-bit device frame rounds
  // the clips and the result to half floats.
  Param(SplitAngle).u.ad.value = PF_Fixed(25 * 65536);
  SetPoint(0.4, 0.6);
  for (const double progress : {0.2, 0.5, 0.85}) {
    const Frame gpu = RenderGpu(progress);
    const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
    EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 4e-3f) << progress;
    EXPECT_LE(Rms(gpu, effectApi), GetParam().float32 ? 1e-5 : 1e-3) << progress;
    EXPECT_GE(LowestAlpha(gpu), 1.0f - 1e-3f) << progress;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, SplitGpuTest,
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
