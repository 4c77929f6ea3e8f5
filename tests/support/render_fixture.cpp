/*
 * Drives the render tests. PluginRenderTest loads a plug-in, sets it up on a W x H layer, and
 * keeps its default parameters and two clip worlds for each effect-API format. It renders frames
 * at a progress or at an exact time and returns them as float frames. Tests change
 * Instance().params through Set, repaint the clips, and compare the results, sometimes with error
 * frames drawn by the framework's own painters. Free functions render an instance through a GPU
 * session for each device case, resetting the GPU devices before and after.
 */
#include "tests/support/render_fixture.h"

#include <compat_control.h>
#include <compat_gl_control.h>

#include <cmath>
#include <string>

#include "framework/render/error_frame.h"
#include "host/lib/gpu_devices.h"
#include "host/lib/timeline.h"

namespace testing_support {

void PrintTo(const Settings& settings, std::ostream* os) { *os << settings.name; }

PluginRenderTest::PluginRenderTest(const char* matchName, EndTolerances ends)
    : matchName_(matchName), ends_(ends) {}

void PluginRenderTest::SetUp() {
  CompatReset();
  CompatGlReset();
  host::ResetTimeline();
  effect = std::make_unique<LoadedEffect>(matchName_);
  ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
  ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
  // Placing on the layer comes before the defaults are copied, so defaults holds whatever placing
  // set.
  host::PlaceOnLayer(Instance(), W, H);
  defaults = Instance().params;
  // Index(f) picks each format's slot; in both formats clip A gets sample frame 0 and clip B
  // sample frame 1.
  for (const PrPixelFormat f : kEffectApiFormats) {
    host::MakeWorld(&clipA[Index(f)], W, H, f);
    host::MakeWorld(&clipB[Index(f)], W, H, f);
    host::FillSampleFrame(&clipA[Index(f)], 0);
    host::FillSampleFrame(&clipB[Index(f)], 1);
  }
}

void PluginRenderTest::TearDown() {
  // Set-down is skipped when SetUp never got as far as making the effect.
  if (effect) SetDownSlots();
  CompatReset();
  CompatGlReset();
}

void PluginRenderTest::Set(const Setting& s) {
  PF_ParamDef& p = Param(s.index);
  switch (p.param_type) {
    case PF_Param_ANGLE:
      // Angles are 16.16 fixed: 45 degrees becomes 45 * 65536 = 2949120.
      p.u.ad.value = PF_Fixed(s.value * 65536);
      break;
    case PF_Param_CHECKBOX:
      p.u.bd.value = int32_t(s.value);
      break;
    case PF_Param_POPUP:
      p.u.pd.value = int32_t(s.value);
      break;
    case PF_Param_POINT:
      p.u.td.x_value = PF_Fixed(s.value * 65536);
      p.u.td.y_value = PF_Fixed(s.y * 65536);
      break;
    case PF_Param_COLOR: {
      const uint32_t rgb = uint32_t(s.value);
      // The value is read as 0xRRGGBB and alpha is always 255; 0xFF8000 gives red 255, green 128,
      // blue 0.
      p.u.cd.value = PF_Pixel{255, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
      break;
    }
    default:
      // Every other type is written as a float slider's value.
      p.u.fs_d.value = s.value;
  }
}

void PluginRenderTest::Set(const std::vector<Setting>& settings) {
  for (const Setting& s : settings) Set(s);
}

void PluginRenderTest::FillClips(const std::function<std::vector<float>(int32_t, int32_t)>& a,
                                 const std::function<std::vector<float>(int32_t, int32_t)>& b) {
  // Slots 0 and 1 are the two formats, and Paint converts the same pixel function into each.
  for (int i = 0; i < 2; ++i) Paint(&clipA[i], a), Paint(&clipB[i], b);
}

void PluginRenderTest::UseOwnClips(OwnClip a, OwnClip b) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    PaintOwnClip(&clipA[Index(f)], a);
    PaintOwnClip(&clipB[Index(f)], b);
  }
}

float PluginRenderTest::EndTolerance(PrPixelFormat format) const {
  return format == PrPixelFormat_BGRA_4444_8u ? ends_.eightBit : ends_.floatingPoint;
}

Frame PluginRenderTest::RenderAt(PrPixelFormat format, const host::RenderTime& time,
                                 const host::World* a, const host::World* b) {
  host::World out;
  host::MakeWorld(&out, W, H, format);
  // EXPECT rather than ASSERT, so a failed render still returns a frame that the caller's
  // comparisons then judge.
  EXPECT_EQ(host::RenderEffectFrame(Instance(), a, b, &out, time), PF_Err_NONE);
  return Channels(out);
}

int64_t ExactProgressUnits(float progress) {
  // Progress must be at least 1/128 and land on a whole number of units, so the render time holds
  // it without rounding.
  const double units = double(progress) * double(kExactProgressUnits);
  EXPECT_TRUE(progress >= 1.0f / 128 && units == std::floor(units)) << progress;
  return int64_t(units);
}

Frame PluginRenderTest::RenderAtExactProgress(PrPixelFormat format, float progress) {
  host::RenderTime time;
  time.total = int32_t(kExactProgressUnits);
  time.current = int32_t(ExactProgressUnits(progress));
  return RenderAt(format, time, &clipA[Index(format)], &clipB[Index(format)]);
}

std::vector<float> TimelineProgress(int frames, int first, int every) {
  std::vector<float> progress;
  // For frames 10, first 1 and every 3, this gives 0.1, 0.4 and 0.7; frame count itself is never
  // reached.
  for (int k = first; k < frames; k += every) progress.push_back(float(k) / float(frames));
  return progress;
}

void PluginRenderTest::ExpectFloatStepsMoveFramesLittle(const std::vector<FloatStepCase>& cases,
                                                        const std::function<Frame(float)>& render,
                                                        const std::string& path) {
  for (const FloatStepCase& c : cases) {
    // Each case starts from the defaults, so one case's settings do not carry into the next.
    Instance().params = defaults;
    Set(c.values);
    for (const float progress : c.progress) {
      const Frame frame = render(progress);
      // nextafter towards 0 and towards 2 give the floats just below and just above progress; the
      // frames there must each stay within c.bound of this one.
      for (const float next : {std::nextafter(progress, 0.0f), std::nextafter(progress, 2.0f)})
        EXPECT_LE(MaxDifference(render(next), frame), c.bound)
            << path << ", " << c.name << ": " << progress << " and " << next;
    }
  }
}

Frame PluginRenderTest::Render(PrPixelFormat format, double progress, bool withA, bool withB) {
  // pixelAspect and field are members a test sets before rendering; TimeAtProgress supplies the
  // rest of the time.
  host::RenderTime time = host::TimeAtProgress(progress);
  time.pixelAspect = pixelAspect;
  time.field = field;
  // A null world stands for a clip the render gets without a picture.
  return RenderAt(format, time, withA ? &clipA[Index(format)] : nullptr,
                  withB ? &clipB[Index(format)] : nullptr);
}

void PluginRenderTest::SetDownSlots() {
  host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
}

Frame PluginRenderTest::ErrorFrame(PrPixelFormat format, RenderErrorCode code, int32_t width,
                                   int32_t height) const {
  host::World painted;
  host::MakeWorld(&painted, width, height, format);
  // The job starts zeroed, and only the size, the row bytes and the output pointer are filled in.
  MyThreadInData job{};
  job.width = width, job.height = height, job.rowBytesOut = painted.def.rowbytes;
  job.dataOut = painted.def.data;
  if (format == PrPixelFormat_BGRA_4444_8u)
    PaintErrorFrameBgra8(job, code);
  else
    PaintErrorFrameBgra32f(job, code);
  return Channels(painted);
}

void PrintTo(const GpuCase& c, std::ostream* os) {
  *os << (c.framework == PrGPUDeviceFramework_CUDA ? "CUDA" : "OpenCL")
      << (c.float32 ? " 32f" : " 16f");
}

std::string DeviceName(const GpuCase& c) {
  return std::string(c.framework == PrGPUDeviceFramework_CUDA ? "Cuda" : "OpenCl") +
         (c.float32 ? "32f" : "16f");
}

std::string GpuCaseName(const testing::TestParamInfo<GpuCase>& info) {
  return DeviceName(info.param);
}

const std::vector<GpuCase>& AllGpuCases() {
  static const std::vector<GpuCase> cases = {{PrGPUDeviceFramework_CUDA, true},
                                             {PrGPUDeviceFramework_CUDA, false},
                                             {PrGPUDeviceFramework_OpenCL, true},
                                             {PrGPUDeviceFramework_OpenCL, false}};
  return cases;
}

Frame RenderOnDevice(host::EffectInstance& effect, const GpuCase& device, const host::World* a,
                     const host::World* b, double progress) {
  // Devices are reset before and after the render, so one device case's state does not carry into
  // the next.
  host::ResetGpuDevices();
  host::GpuRenderSession session;
  std::string error;
  Frame frame;
  // If the session cannot be opened, the empty frame is returned; any size comparison with
  // MaxDifference then gives infinity.
  if (host::OpenGpuRenderSession(effect, device.framework, device.float32, &session, &error)) {
    host::World out;
    // The output takes its size from a, or from b when a is null, so at least one clip must be
    // given.
    host::MakeWorld(&out, a ? a->def.width : b->def.width, a ? a->def.height : b->def.height,
                    PrPixelFormat_BGRA_4444_32f);
    EXPECT_EQ(host::RenderGpuWorlds(session, a, b, &out, progress), suiteError_NoError);
    frame = Channels(out);
    host::CloseGpuRenderSession(&session);
  }
  host::ClearGpuTransitionNodes();
  host::ResetGpuDevices();
  return frame;
}

const std::vector<GpuCase>& Float32GpuCases() {
  static const std::vector<GpuCase> cases = {{PrGPUDeviceFramework_CUDA, true},
                                             {PrGPUDeviceFramework_OpenCL, true}};
  return cases;
}

Frame RenderGpuFrames(host::GpuRenderSession& session, const host::World* a, const host::World* b,
                      PrTime clipTime, PrTime ticksPerFrame) {
  const host::World& like = a ? *a : *b;
  host::World output;
  host::MakeWorld(&output, like.def.width, like.def.height, PrPixelFormat_BGRA_4444_32f);
  const prSuiteError result =
      host::RenderGpuWorldsAt(session, a, b, &output, clipTime, ticksPerFrame);
  EXPECT_EQ(result, suiteError_NoError) << "the render left no frame to read";
  // On failure an empty frame is returned, not a frame the render never wrote.
  return result == suiteError_NoError ? Channels(output) : Frame{};
}

Frame GpuErrorFrame(int32_t width, int32_t height, RenderErrorCode code) {
  Frame painted(size_t(width) * size_t(height) * 4);
  // The row bytes are width * 16 because each pixel holds four 4-byte floats.
  PaintErrorFrameGpu(painted.data(), width * 16, 16, width, height, code);
  return painted;
}

}  // namespace testing_support
