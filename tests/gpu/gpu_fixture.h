// The pass-through plug-in applied as a transition in the bundled host, with its GPU filter
// instance on one of the host's devices, and device frames to render.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "host/lib/gpu_render.h"
#include "host/lib/host_calls.h"
#include "host/lib/timeline.h"
#include "tests/fakes/cuda_driver/fake_cuda_control.h"
#include "tests/support/plugin_fixture.h"

namespace gpu_testing {

// Resets the host, the Win32 subset, the timeline, the GPU devices and the test CUDA driver.
void ResetGpuHost();

// A picture of `height` rows of width x bytes-per-pixel bytes, deterministic in every byte: for
// 32-bit frames floats between -0.3 and 1.7, for 16-bit frames the halves of such floats.
std::vector<uint8_t> Pattern(PrPixelFormat format, int32_t width, int32_t height, uint32_t seed);

// A device frame holding `picture`; rowBytes 0: the device's pitch.
PPixHand FrameWith(uint32_t device, PrPixelFormat format, int32_t width, int32_t height,
                   const std::vector<uint8_t>& picture, int32_t rowBytes = 0);

// The picture of a frame, rows packed.
std::vector<uint8_t> PictureOf(PPixHand frame);

// The GPU error frame of `code` as the worker copies it into a frame of this size.
std::vector<uint8_t> ErrorPicture(PrPixelFormat format, int32_t width, int32_t height,
                                  int32_t code);

class PassThroughGpuTest : public testing::Test {
 protected:
  static constexpr int32_t W = 24, H = 24;
  static constexpr PrTime Duration = 1000;
  // Clip times that show clip A (before the middle) and clip B.
  static constexpr PrTime ShowA = 250, ShowB = 750;

  void SetUp() override;
  void TearDown() override;

  // A device (and the transition's filter instance on it when it is the first device).
  int32_t AddDevice(const host::GpuDeviceOptions& options);
  // The transition node and the filter instance on `device`; the create-instance result.
  prSuiteError Attach(uint32_t device, int32_t inputA = 0, int32_t inputB = 0);

  // Renders frames A and B at `clipTime`; the render result. *out receives the output frame.
  prSuiteError Render(PPixHand a, PPixHand b, PrTime clipTime, PPixHand* out);
  PF_Err Setdown() { return host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN); }

  host::EffectInstance& Instance() { return effect->instance; }

  std::unique_ptr<testing_support::LoadedEffect> effect;
  host::GpuTransition transition;
};

}  // namespace gpu_testing
