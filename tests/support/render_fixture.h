// Whole frames through a real plug-in in the bundled host: the plug-in set up as the editor sets
// up a transition on a small layer, the two sample clips in both effect-API formats, rendering at
// a progress, the error frames a failed setup paints, and the GPU path through the test CUDA
// device and the OpenCL device. What every transition's frames share is checked once, in
// tests/render/transition_invariants_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "framework/render/error_codes.h"
#include "host/lib/gpu_render.h"
#include "host/lib/render.h"
#include "tests/support/own_clips.h"
#include "tests/support/pictures.h"
#include "tests/support/plugin_fixture.h"

namespace testing_support {

// The layer and frames of the render tests: small, as the tests run on a software renderer.
constexpr int32_t kFrameWidth = 96, kFrameHeight = 54;

// How far a frame at either end of the transition may stray from the clip it shows, by format.
struct EndTolerances {
  float eightBit;
  float floatingPoint;
  float gpu32;  // 32-bit float device frames
  float gpu16;  // 16-bit float device frames, which hold the clips to 11 significant bits
};

// One control set to a value: sliders as they are, angles in degrees, checkboxes 0 or 1, popups
// 1-based, points in layer pixels (x, y), colours as red x 65536 + green x 256 + blue (0xff8000
// is orange).
struct Setting {
  int32_t index;
  double value;
  double y = 0;
};
// A named case of settings over the defaults.
struct Settings {
  std::string name;
  std::vector<Setting> values;
};
void PrintTo(const Settings& settings, std::ostream* os);

// A transition 2^30 time units (ticks on the GPU path) long: every float progress from 1/128 up
// is a whole number of units, which both paths divide back into that progress bit for bit, so
// that frames one float step of progress apart can be asked for.
constexpr int64_t kExactProgressUnits = int64_t(1) << 30;
// The units of `progress` on that transition, which must be whole.
int64_t ExactProgressUnits(float progress);

// Frames held together across a float step of progress: settings over the defaults, the progress
// values, and how far one step may move a channel.
struct FloatStepCase {
  const char* name;
  std::vector<Setting> values;
  std::vector<float> progress;
  float bound;
};
// Frames first, first + every, ... of a transition `frames` long, as the floats k / frames.
std::vector<float> TimelineProgress(int frames, int first = 0, int every = 1);

class PluginRenderTest : public testing::Test {
 protected:
  static constexpr int32_t W = kFrameWidth, H = kFrameHeight;

  explicit PluginRenderTest(const char* matchName, EndTolerances ends = {});

  // Resets the Win32 subset, its GL and the timeline; loads the plug-in, runs global and
  // parameter setup, puts the instance on a W x H layer and makes the sample clips.
  void SetUp() override;
  // Global setdown (every slot deleted) and the resets.
  void TearDown() override;

  host::EffectInstance& Instance() { return effect->instance; }
  PF_ParamDef& Param(int32_t index) { return Instance().params[size_t(index)]; }
  void Set(const Setting& setting);
  void Set(const std::vector<Setting>& settings);
  // Both clips, in both formats, painted from a picture each (blue, green, red, alpha per pixel).
  void FillClips(const std::function<std::vector<float>(int32_t x, int32_t y)>& a,
                 const std::function<std::vector<float>(int32_t x, int32_t y)>& b);

  static int Index(PrPixelFormat format) { return format == PrPixelFormat_BGRA_4444_32f; }
  Frame A(PrPixelFormat format) const { return Channels(clipA[Index(format)]); }
  Frame B(PrPixelFormat format) const { return Channels(clipB[Index(format)]); }
  const EndTolerances& Ends() const { return ends_; }
  float EndTolerance(PrPixelFormat format) const;

  // Clips A and B of every later frame, in both formats: the tests' own in place of the samples.
  void UseOwnClips(OwnClip a, OwnClip b);

  // One frame of `format` at `time`, from the clips given (null: the layer is missing).
  Frame RenderAt(PrPixelFormat format, const host::RenderTime& time, const host::World* a,
                 const host::World* b);
  // One frame of `format` at `progress`, from the sample clips, of the fixture's pixel aspect and
  // field; a clip left out is missing.
  Frame Render(PrPixelFormat format, double progress, bool withA = true, bool withB = true);

  // One frame of `format` at exactly `progress`, from the clips, on a transition
  // kExactProgressUnits long.
  Frame RenderAtExactProgress(PrPixelFormat format, float progress);

  // For each case and each of its progress values, the frames one float step below and above,
  // from `render`, held to the frame at that value within the case's bound: a change of progress
  // too small to see moves a frame only as far as its motion does.
  void ExpectFloatStepsMoveFramesLittle(const std::vector<FloatStepCase>& cases,
                                        const std::function<Frame(float)>& render,
                                        const std::string& path);

  // Sets the slots down, so that the next frame sets its slot up anew.
  void SetDownSlots();
  // The error frame of `code` as the effect-API worker paints it into a world of `width` x
  // `height` pixels.
  Frame ErrorFrame(PrPixelFormat format, RenderErrorCode code, int32_t width = W,
                   int32_t height = H) const;

  std::unique_ptr<LoadedEffect> effect;
  std::vector<PF_ParamDef> defaults;  // the parameters after setup
  host::World clipA[2], clipB[2];     // [0] 8-bit, [1] float
  // The pixel aspect ratio of the frames that Render and the GPU fixture's RenderGpu hand over.
  PF_RationalScale pixelAspect{1, 1};
  // The field of the frames that Render hands over: whole frames, or one field of interlaced
  // footage, for which the effect-API path halves the pixel aspect.
  PF_Field field = PF_Field_FRAME;

 private:
  const char* matchName_;
  EndTolerances ends_;
};

// The GPU path: a device of one framework, in 32-bit or 16-bit float frames.
struct GpuCase {
  PrGPUDeviceFramework framework;
  bool float32;
};
void PrintTo(const GpuCase& c, std::ostream* os);
// "Cuda32f", "OpenCl16f" and so on, for test names.
std::string DeviceName(const GpuCase& c);
std::string GpuCaseName(const testing::TestParamInfo<GpuCase>& info);
// CUDA and OpenCL, each in both frame formats.
const std::vector<GpuCase>& AllGpuCases();
// CUDA and OpenCL in 32-bit frames, where values are compared exactly.
const std::vector<GpuCase>& Float32GpuCases();

// The frame at `progress` from the float worlds given (null: no frame), through the effect as a
// transition on a device of `device`'s kind, as floats; empty when the machine has no such device.
Frame RenderOnDevice(host::EffectInstance& effect, const GpuCase& device, const host::World* a,
                     const host::World* b, double progress);

// The frame of the filter's render callback at `clipTime` with `ticksPerFrame`, the float clips
// moved into device frames of the session's format (a null clip: no frame), read back as floats;
// empty when no frame could be read.
Frame RenderGpuFrames(host::GpuRenderSession& session, const host::World* a, const host::World* b,
                      PrTime clipTime, PrTime ticksPerFrame);
// The error frame of `code` as the GPU worker copies it into a W x H device frame, as floats.
Frame GpuErrorFrame(int32_t width, int32_t height, RenderErrorCode code);

// The device of a test parameter: the GpuCase itself, or that of the second of a pair.
inline const GpuCase& DeviceOf(const GpuCase& c) { return c; }
template <class T, class Device>
const GpuCase& DeviceOf(const std::tuple<T, Device>& p) {
  return DeviceOf(std::get<1>(p));
}

// A render fixture with the effect on a GPU device of the test's GpuCase; the test is skipped
// where the machine has no such device.
template <class RenderFixture, class Param = GpuCase>
class GpuRenderTest : public RenderFixture, public testing::WithParamInterface<Param> {
 protected:
  using RenderFixture::RenderFixture;

  static const GpuCase& Device() {
    return DeviceOf(testing::WithParamInterface<Param>::GetParam());
  }

  // Whether the test renders on the device: a fixture over both paths says no for the
  // effect-API one, and opens no session then.
  virtual bool OnDevice() const { return true; }

  void SetUp() override {
    RenderFixture::SetUp();
    if (testing::Test::HasFatalFailure() || !OnDevice()) return;
    host::ResetGpuDevices();
    std::string error;
    if (!host::OpenGpuRenderSession(this->Instance(), Device().framework, Device().float32,
                                    &session, &error))
      GTEST_SKIP() << error;
    open = true;
  }
  void TearDown() override {
    if (open) host::CloseGpuRenderSession(&session);
    host::ClearGpuTransitionNodes();
    RenderFixture::TearDown();
    host::ResetGpuDevices();
  }

  // The frame at `progress` through the device frames, from the float sample clips, of the
  // fixture's pixel aspect; a clip left out has no frame.
  Frame RenderGpu(double progress, bool withA = true, bool withB = true) {
    session.aspectNumerator = uint32_t(this->pixelAspect.num);
    session.aspectDenominator = this->pixelAspect.den;
    host::World out;
    host::MakeWorld(&out, this->W, this->H, PrPixelFormat_BGRA_4444_32f);
    EXPECT_EQ(host::RenderGpuWorlds(session, withA ? &this->clipA[1] : nullptr,
                                    withB ? &this->clipB[1] : nullptr, &out, progress),
              suiteError_NoError);
    return Channels(out);
  }
  float Tolerance() const { return Device().float32 ? this->Ends().gpu32 : this->Ends().gpu16; }

  // The session again, on a transition node kExactProgressUnits ticks long, for
  // RenderGpuAtExactProgress.
  void OpenOnExactProgressNode() {
    if (!open) return;
    host::CloseGpuRenderSession(&session);
    host::ClearGpuTransitionNodes();
    host::ResetGpuDevices();
    session.duration = kExactProgressUnits;
    std::string error;
    open = host::OpenGpuRenderSession(this->Instance(), Device().framework, Device().float32,
                                      &session, &error);
    ASSERT_TRUE(open) << error;
  }
  // The frame at exactly `progress` from the float clips, once OpenOnExactProgressNode has run.
  Frame RenderGpuAtExactProgress(float progress) {
    return RenderGpuFrames(session, &this->clipA[1], &this->clipB[1],
                           ExactProgressUnits(progress), 1);
  }

  host::GpuRenderSession session;
  bool open = false;
};

}  // namespace testing_support
