// Whole Zizo frames through the plug-in in the bundled host, 8-bit and float: the transition
// starts on clip A and ends on clip B whatever the curve, edge and motion blur; opaque clips stay
// opaque; a failed build of the mesh pass paints its code and the next frame renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/warp/warp_params.h"
#include "framework/render/error_frame.h"
#include "host/lib/gpu_devices.h"
#include "host/lib/gpu_render.h"
#include "host/lib/render.h"
#include "host/lib/timeline.h"
#include "host/lib/world.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int32_t W = 96, H = 54;

// Every channel of a frame as floats in [0, 1] (8-bit values / 255), rows without padding.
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

float MaxDifference(const Frame& x, const Frame& y) {
  float worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(x[i] - y[i]));
  return worst;
}

class WarpRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Warp");
    ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
    host::PlaceOnLayer(Instance(), W, H);
    for (const PrPixelFormat f : {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}) {
      host::World& a = clipA[f == PrPixelFormat_BGRA_4444_32f];
      host::World& b = clipB[f == PrPixelFormat_BGRA_4444_32f];
      host::MakeWorld(&a, W, H, f);
      host::MakeWorld(&b, W, H, f);
      host::FillSampleFrame(&a, 0);
      host::FillSampleFrame(&b, 1);
    }
  }
  void TearDown() override {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatReset();
    CompatGlReset();
  }

  host::EffectInstance& Instance() { return effect->instance; }
  PF_ParamDef& Param(int32_t index) { return Instance().params[index]; }

  // The channels of one frame at `progress`.
  Frame Render(PrPixelFormat format, double progress) {
    const int f = format == PrPixelFormat_BGRA_4444_32f;
    host::World out;
    host::MakeWorld(&out, W, H, format);
    EXPECT_EQ(host::RenderEffectFrame(Instance(), &clipA[f], &clipB[f], &out,
                                      host::TimeAtProgress(progress)),
              PF_Err_NONE);
    return Channels(out);
  }

  Frame A(PrPixelFormat format) { return Channels(clipA[format == PrPixelFormat_BGRA_4444_32f]); }
  Frame B(PrPixelFormat format) { return Channels(clipB[format == PrPixelFormat_BGRA_4444_32f]); }

  std::unique_ptr<testing_support::LoadedEffect> effect;
  host::World clipA[2], clipB[2];  // [0] 8-bit, [1] float
};

const PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};

// At both ends every sample lands on one clip, read at its own texels: the 8-bit result is that
// clip within one step, the float one within linear filtering's rounding.
float EndTolerance(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? 1.0f / 255 : 2e-4f; }

TEST_F(WarpRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (int32_t type = 1; type <= 3; ++type) {
    for (int32_t edge = 1; edge <= 5; ++edge) {
      for (const int32_t blur : {0, 1}) {
        Param(WarpType).u.pd.value = type;
        Param(WarpEdgeBehavior).u.pd.value = edge;
        Param(WarpEnableMotionBlur).u.bd.value = blur;
        Param(WarpPreventUndershoot).u.bd.value = 0;
        Param(WarpInitialVelocity).u.fs_d.value = 37;  // the bounce starts off its apex
        for (const PrPixelFormat f : kFormats) {
          const std::string what = "type " + std::to_string(type) + " edge " +
                                   std::to_string(edge) + " blur " + std::to_string(blur) +
                                   (f == PrPixelFormat_BGRA_4444_8u ? " 8-bit" : " float");
          EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << what;
          EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f)) << what;
        }
      }
    }
  }
}

TEST_F(WarpRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  Param(WarpMotionBlur).u.fs_d.value = 100;
  for (const PrPixelFormat f : kFormats) {
    for (const double progress : {0.0, 1.0}) {
      Param(WarpEnableMotionBlur).u.bd.value = 1;
      const Frame blurred = Render(f, progress);
      Param(WarpEnableMotionBlur).u.bd.value = 0;
      const Frame sharp = Render(f, progress);
      // 144 equal samples of an 8-bit frame (half floats) sum exactly in the float
      // accumulation; float samples round in their last bits on the way.
      EXPECT_LE(MaxDifference(blurred, sharp), f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 1e-5f)
          << progress;
    }
  }
}

TEST_F(WarpRenderTest, OpaqueClipsGiveOpaqueFrames) {
  // Every edge behaviour but Transparent fills the whole frame; Transparent shows its border
  // wherever a clip has left the frame.
  for (int32_t edge = 1; edge <= 5; ++edge) {
    Param(WarpEdgeBehavior).u.pd.value = edge;
    for (const PrPixelFormat f : kFormats) {
      for (const double progress : {0.25, 0.5, 0.75}) {
        const Frame c = Render(f, progress);
        float lowest = 1;
        for (size_t i = 3; i < c.size(); i += 4) lowest = std::min(lowest, c[i]);
        if (edge == 5)
          EXPECT_LT(lowest, 0.99f) << "transparent edges at " << progress;
        else
          EXPECT_GE(lowest, 1.0f - 1e-5f) << "edge " << edge << " at " << progress;
      }
    }
  }
}

TEST_F(WarpRenderTest, MidTransitionMovesAndBlurs) {
  for (const PrPixelFormat f : kFormats) {
    Param(WarpEnableMotionBlur).u.bd.value = 1;
    const Frame blurred = Render(f, 0.3);
    Param(WarpEnableMotionBlur).u.bd.value = 0;
    const Frame sharp = Render(f, 0.3);
    EXPECT_GT(MaxDifference(sharp, A(f)), 0.2f) << "clip A has moved";
    EXPECT_GT(MaxDifference(sharp, B(f)), 0.2f) << "clip B has not arrived";
    EXPECT_GT(MaxDifference(blurred, sharp), 0.02f) << "the samples spread over time";
  }
}

TEST_F(WarpRenderTest, ScaleHundredStaysDefined) {
  // Scale +-100 at the first frame, with the cut at 0 so that clip B (at its start) is shown,
  // and with an undershooting overshoot curve through the first tenth.
  Param(WarpDissolveTime).u.fs_d.value = 0;
  Param(WarpDissolveCenter).u.fs_d.value = 0;
  Param(WarpType).u.pd.value = 2;
  Param(WarpAmplitude).u.fs_d.value = 100;
  for (const double scale : {100.0, -100.0, 99.95, 100.05}) {
    Param(WarpScale).u.fs_d.value = scale;
    for (const double progress : {0.0, 0.02, 0.05}) {
      for (const float v : Render(PrPixelFormat_BGRA_4444_32f, progress))
        ASSERT_TRUE(std::isfinite(v) && v >= -1e-6f && v <= 1 + 1e-5f) << scale << " " << progress;
    }
  }
}

TEST_F(WarpRenderTest, MissingClipIsTransparentAndTheChainRunsUnchanged) {
  for (const PrPixelFormat f : kFormats) {
    const int i = f == PrPixelFormat_BGRA_4444_32f;
    host::World out;
    host::MakeWorld(&out, W, H, f);
    ASSERT_EQ(host::RenderEffectFrame(Instance(), &clipA[i], nullptr, &out,
                                      host::TimeAtProgress(1.0)),
              PF_Err_NONE);
    EXPECT_EQ(MaxDifference(Channels(out), Frame(size_t(W) * H * 4, 0.0f)), 0.0f)
        << "clip B stands in as transparent black";
    ASSERT_EQ(host::RenderEffectFrame(Instance(), nullptr, &clipB[i], &out,
                                      host::TimeAtProgress(1.0)),
              PF_Err_NONE);
    EXPECT_LE(MaxDifference(Channels(out), B(f)), EndTolerance(f)) << "clip A missing";
  }
}

struct BuildFailure {
  const char* call;
  RenderErrorCode code;
};
void PrintTo(const BuildFailure& f, std::ostream* os) { *os << f.call; }

class WarpBuildFailureTest : public WarpRenderTest,
                             public testing::WithParamInterface<BuildFailure> {};

TEST_P(WarpBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  // The mesh pass is the first program a new slot builds.
  for (const PrPixelFormat f : kFormats) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall(GetParam().call, 1, 0, 1);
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

INSTANTIATE_TEST_SUITE_P(MeshPass, WarpBuildFailureTest,
                         testing::Values(BuildFailure{"glCompileShader:vertex", 400280},
                                         BuildFailure{"glCompileShader:fragment", 400281},
                                         BuildFailure{"glLinkProgram", 400282}),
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

class WarpGpuTest : public WarpRenderTest, public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    WarpRenderTest::SetUp();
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
    WarpRenderTest::TearDown();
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

TEST_P(WarpGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (int32_t type = 1; type <= 3; ++type) {
    for (const int32_t edge : {2, 4, 5}) {
      for (const int32_t blur : {0, 1}) {
        Param(WarpType).u.pd.value = type;
        Param(WarpEdgeBehavior).u.pd.value = edge;
        Param(WarpEnableMotionBlur).u.bd.value = blur;
        const std::string what = "type " + std::to_string(type) + " edge " +
                                 std::to_string(edge) + " blur " + std::to_string(blur);
        EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance())
            << what;
        EXPECT_LE(MaxDifference(RenderGpu(1.0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance())
            << what;
      }
    }
  }
}

TEST_P(WarpGpuTest, OpaqueAndBlurredAtTheEndsLikeUnblurred) {
  const Frame middle = RenderGpu(0.5);
  for (size_t i = 3; i < middle.size(); i += 4) ASSERT_GE(middle[i], 1.0f - 1e-3f) << i / 4;
  Param(WarpMotionBlur).u.fs_d.value = 100;
  const Frame blurred = RenderGpu(1.0);
  Param(WarpEnableMotionBlur).u.bd.value = 0;
  EXPECT_LE(MaxDifference(blurred, RenderGpu(1.0)), 1e-5f);
}

TEST_P(WarpGpuTest, AgreesWithTheEffectApiFloatPath) {
  // One picture through both paths: the same passes on the same GL, only the frames' way in and
  // out differs. Linear filtering and mipmaps read the same texels; a 16-bit device frame rounds
  // the clips and the result to half floats.
  for (const double progress : {0.1, 0.3, 0.6}) {
    const Frame gpu = RenderGpu(progress);
    const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
    double sum = 0;
    for (size_t i = 0; i < gpu.size(); ++i) sum += double(gpu[i] - effectApi[i]) * (gpu[i] - effectApi[i]);
    const double rms = std::sqrt(sum / double(gpu.size()));
    EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 4e-3f) << progress;
    EXPECT_LE(rms, GetParam().float32 ? 1e-5 : 1e-3) << progress;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, WarpGpuTest,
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
