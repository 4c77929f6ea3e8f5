// Whole Plateau Wipe frames through the plug-in in the bundled host, on the effect-API path
// (8-bit and float) and the GPU path (CUDA and OpenCL, 32-bit and 16-bit float): the transition
// starts on clip A and ends on clip B whatever the settings, opaque clips stay opaque, motion
// blur at the ends changes nothing, both paths agree, and a failed build paints its code while
// the next frame renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/plateau_wipe/plateau_wipe_params.h"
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

// Every channel of a frame as floats (8-bit values / 255), rows without padding.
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

float LowestAlpha(const Frame& f) {
  float lowest = 1;
  for (size_t i = 3; i < f.size(); i += 4) lowest = std::min(lowest, f[i]);
  return lowest;
}

// Settings a case changes from the defaults, as parameter values.
struct Setting {
  int32_t index;
  double value;  // sliders, checkbox 0/1, angles in degrees
};
struct Settings {
  const char* name;
  std::vector<Setting> values;
};

const Settings kSettings[] = {
    {"defaults", {}},
    {"hard wipe, no blur", {{PlateauWipeWipeFeather, 0}, {PlateauWipeEnableMotionBlur, 0}}},
    {"flat planes", {{PlateauWipeLiftClipA, 0}, {PlateauWipeLiftClipB, 0}}},
    {"full grading",
     {{PlateauWipeDesaturate, 100}, {PlateauWipeContrast, 100}, {PlateauWipeColorize, 100},
      {PlateauWipeLiftClipB, 100}}},
    {"steep, turning, full blur",
     {{PlateauWipeAngle, -75}, {PlateauWipeAnimationAngle, 200}, {PlateauWipeMotionBlur, 100},
      {PlateauWipeWipeFeather, 100}}},
};

class PlateauWipeRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Plateau_Wipe");
    ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
    host::PlaceOnLayer(Instance(), W, H);
    defaults = Instance().params;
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

  void Apply(const Settings& s) {
    Instance().params = defaults;
    Param(PlateauWipeColor).u.cd.value = PF_Pixel{255, 255, 128, 0};
    for (const Setting& v : s.values) {
      PF_ParamDef& p = Param(v.index);
      if (p.param_type == PF_Param_ANGLE)
        p.u.ad.value = PF_Fixed(v.value * 65536);
      else if (p.param_type == PF_Param_CHECKBOX)
        p.u.bd.value = int32_t(v.value);
      else
        p.u.fs_d.value = v.value;
    }
  }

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

  static constexpr PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u,
                                               PrPixelFormat_BGRA_4444_32f};

  std::unique_ptr<testing_support::LoadedEffect> effect;
  std::vector<PF_ParamDef> defaults;
  host::World clipA[2], clipB[2];  // [0] 8-bit, [1] float
};

// At the ends the clip at rest is read at its own texels: the 8-bit frame comes back exactly, the
// float one to the rounding of the interpolated texture coordinate under linear filtering.
float EndTolerance(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 2e-5f; }

const char* FormatName(PrPixelFormat f) {
  return f == PrPixelFormat_BGRA_4444_8u ? " 8-bit" : " float";
}

TEST_F(PlateauWipeRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Settings& s : kSettings) {
    Apply(s);
    for (const PrPixelFormat f : kFormats) {
      EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << s.name << FormatName(f);
      EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f)) << s.name << FormatName(f);
    }
  }
}

TEST_F(PlateauWipeRenderTest, MotionBlurAtTheEndsOrAtZeroEqualsNoMotionBlur) {
  // At the ends every sample is the same render; with Motion Blur 0 all 32 samples lie at the
  // progress itself, wherever it is.
  struct Case {
    double amount, progress;
  };
  const Case cases[] = {{0, 0}, {60, 0}, {100, 0}, {0, 1}, {60, 1}, {100, 1}, {0, 0.3}, {0, 0.6}};
  for (const Case& c : cases) {
    for (const PrPixelFormat f : kFormats) {
      Apply(kSettings[0]);
      Param(PlateauWipeMotionBlur).u.fs_d.value = c.amount;
      const Frame blurred = Render(f, c.progress);
      Param(PlateauWipeEnableMotionBlur).u.bd.value = 0;
      const Frame sharp = Render(f, c.progress);
      // At the ends up to 64 equal samples of an 8-bit frame (half floats) sum exactly in the
      // float planes. In between a sample is any float, whose sum rounds in its last bits: a
      // mean on the edge of two 8-bit steps may land on either.
      const bool end = c.progress == 0 || c.progress == 1;
      const float tolerance = f == PrPixelFormat_BGRA_4444_8u ? (end ? 0.0f : 1.0f / 255) : 1e-6f;
      EXPECT_LE(MaxDifference(blurred, sharp), tolerance)
          << c.amount << " at " << c.progress << FormatName(f);
    }
  }
}

TEST_F(PlateauWipeRenderTest, OpaqueClipsGiveOpaqueFrames) {
  for (const Settings& s : kSettings) {
    Apply(s);
    for (const PrPixelFormat f : kFormats)
      for (const double progress : {0.1, 0.35, 0.5, 0.65, 0.9})
        EXPECT_GE(LowestAlpha(Render(f, progress)), 1.0f - 1e-6f)
            << s.name << " at " << progress << FormatName(f);
  }
}

TEST_F(PlateauWipeRenderTest, MidTransitionShowsBothClipsLiftedAndBlurred) {
  const Settings flatHardWipe = {
      "flat hard wipe",
      {{PlateauWipeLiftClipA, 0}, {PlateauWipeLiftClipB, 0}, {PlateauWipeWipeFeather, 0},
       {PlateauWipeEnableMotionBlur, 0}}};
  for (const PrPixelFormat f : kFormats) {
    // Flat planes and a hard line through the middle: every pixel but those on the line is
    // exactly one of the clips, about half of them each.
    Apply(flatHardWipe);
    const Frame cut = Render(f, 0.5);
    const Frame a = A(f), b = B(f);
    size_t isA = 0, isB = 0;
    for (size_t i = 0; i < cut.size(); i += 4) {
      auto same = [&](const Frame& clip) {
        for (size_t c = 0; c < 4; ++c)
          if (std::fabs(cut[i + c] - clip[i + c]) > EndTolerance(f)) return false;
        return true;
      };
      isA += same(a);
      isB += same(b);
    }
    const size_t pixels = cut.size() / 4;
    EXPECT_GT(isA, pixels * 2 / 5) << FormatName(f);
    EXPECT_GT(isB, pixels * 2 / 5) << FormatName(f);
    EXPECT_GT(isA + isB, pixels * 9 / 10) << FormatName(f);

    // The lift changes the picture; the blur spreads it over time.
    Apply(kSettings[2]);
    const Frame flat = Render(f, 0.7);
    Apply(kSettings[0]);
    const Frame lifted = Render(f, 0.7);
    EXPECT_GT(MaxDifference(flat, lifted), 0.05f) << "lifted planes" << FormatName(f);
    Param(PlateauWipeEnableMotionBlur).u.bd.value = 0;
    EXPECT_GT(MaxDifference(Render(f, 0.7), lifted), 0.005f) << "blurred over time" << FormatName(f);
  }
}

TEST_F(PlateauWipeRenderTest, MissingClipIsTransparentAndTheChainRunsUnchanged) {
  for (const PrPixelFormat f : kFormats) {
    Apply(kSettings[0]);
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), Frame(size_t(W) * H * 4, 0.0f)), 0.0f)
        << "clip B stands in as transparent black" << FormatName(f);
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f))
        << "clip A missing" << FormatName(f);
    EXPECT_LT(LowestAlpha(Render(f, 0.5, true, false)), 0.5f) << FormatName(f);
  }
}

TEST_F(PlateauWipeRenderTest, SetdownLeavesNoContextWindowOrDeviceContext) {
  Apply(kSettings[0]);
  Render(PrPixelFormat_BGRA_4444_8u, 0.5);
  const CompatWindowObjects during = CompatCountWindowObjects();
  EXPECT_EQ(during.windows, 1u) << "the slot's creation window; each frame's own is gone";
  host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
  const CompatWindowObjects after = CompatCountWindowObjects();
  EXPECT_EQ(after.windows + after.deviceContexts + after.glContexts, 0u);
}

struct BuildFailure {
  const char* what;
  const char* call;
  unsigned skip;  // compiles or links of the programs built before
  RenderErrorCode code;
};
void PrintTo(const BuildFailure& f, std::ostream* os) { *os << f.what; }

class PlateauWipeBuildFailureTest : public PlateauWipeRenderTest,
                                    public testing::WithParamInterface<BuildFailure> {};

TEST_P(PlateauWipeBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  for (const PrPixelFormat f : kFormats) {
    Apply(kSettings[0]);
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

// A new effect-API slot builds clip A's plane, clip B's plane, the resolve, then the prepass.
INSTANTIATE_TEST_SUITE_P(
    Passes, PlateauWipeBuildFailureTest,
    testing::Values(BuildFailure{"PlaneVertex", "glCompileShader:vertex", 0, 400110},
                    BuildFailure{"PlaneFragment", "glCompileShader:fragment", 0, 400111},
                    BuildFailure{"PlaneLink", "glLinkProgram", 0, 400112},
                    BuildFailure{"DualTargetVertex", "glCompileShader:vertex", 1, 400110},
                    BuildFailure{"DualTargetLink", "glLinkProgram", 1, 400112},
                    BuildFailure{"ResolveFragment", "glCompileShader:fragment", 2, 400131},
                    BuildFailure{"ResolveLink", "glLinkProgram", 2, 400132},
                    BuildFailure{"PrepassVertex", "glCompileShader:vertex", 3, 400850}),
    [](const auto& info) { return std::string(info.param.what); });

// The GPU path: the same frames through the test CUDA device and the OpenCL device.
struct GpuCase {
  PrGPUDeviceFramework framework;
  bool float32;
};
void PrintTo(const GpuCase& c, std::ostream* os) {
  *os << (c.framework == PrGPUDeviceFramework_CUDA ? "CUDA" : "OpenCL")
      << (c.float32 ? " 32f" : " 16f");
}

class PlateauWipeGpuTest : public PlateauWipeRenderTest,
                           public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    PlateauWipeRenderTest::SetUp();
    host::ResetGpuDevices();
    std::string error;
    if (!host::OpenGpuRenderSession(Instance(), GetParam().framework, GetParam().float32,
                                    &session, &error))
      GTEST_SKIP() << error;
    open = true;
  }
  void TearDown() override {
    if (open) host::CloseGpuRenderSession(&session);
    host::ClearGpuTransitionNodes();
    PlateauWipeRenderTest::TearDown();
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
  float Tolerance() const { return GetParam().float32 ? 2e-5f : 1e-3f; }

  host::GpuRenderSession session;
  bool open = false;
};

TEST_P(PlateauWipeGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Settings& s : kSettings) {
    Apply(s);
    EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance())
        << s.name;
    EXPECT_LE(MaxDifference(RenderGpu(1.0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance())
        << s.name;
  }
}

TEST_P(PlateauWipeGpuTest, AgreesWithTheEffectApiFloatPath) {
  // One picture through both paths: the same passes on the same GL; only the frames' way in and
  // out differs, and the GPU textures' channel order, which the grading must not notice. A 16-bit
  // device frame rounds the clips and the result to half floats.
  for (const Settings& s : kSettings) {
    Apply(s);
    for (const double progress : {0.2, 0.5, 0.8}) {
      const Frame gpu = RenderGpu(progress);
      const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
      double sum = 0;
      for (size_t i = 0; i < gpu.size(); ++i)
        sum += double(gpu[i] - effectApi[i]) * (gpu[i] - effectApi[i]);
      const double rms = std::sqrt(sum / double(gpu.size()));
      EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 4e-3f)
          << s.name << " " << progress;
      EXPECT_LE(rms, GetParam().float32 ? 1e-5 : 1e-3) << s.name << " " << progress;
      EXPECT_GE(LowestAlpha(gpu), 1.0f - 1e-3f) << s.name << " " << progress;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, PlateauWipeGpuTest,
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
