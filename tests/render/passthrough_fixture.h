// The pass-through test plug-in loaded into the bundled host, set up as the editor sets up an
// effect, with frames to render.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "framework/render/error_frame.h"
#include "host/lib/render.h"
#include "host/lib/timeline.h"
#include "tests/support/plugin_fixture.h"

class PassThroughTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Passthrough");
    ASSERT_EQ(host::SendGlobalSetup(effect->instance), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(effect->instance), PF_Err_NONE);
  }
  void TearDown() override {
    Setdown();
    CompatReset();
    CompatGlReset();
  }

  host::EffectInstance& Instance() { return effect->instance; }
  PF_Err Setdown() { return host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN); }

  // Deterministic pixels in every byte of the picture; 8-bit alpha runs through all values.
  static void FillPattern(host::World* w, uint32_t seed) {
    for (int32_t y = 0; y < w->def.height; ++y) {
      uint8_t* row = w->Row(y);
      if (w->format == PrPixelFormat_BGRA_4444_32f) {
        auto* f = reinterpret_cast<float*>(row);
        for (int32_t i = 0; i < w->def.width * 4; ++i)
          f[i] =
              float(int32_t((seed + uint32_t(y) * 7919u + uint32_t(i) * 104729u) % 20011u) - 3000) /
              9973.0f;  // some below 0 and above 1
      } else {
        for (int32_t i = 0; i < w->def.width * 4; ++i)
          row[i] = uint8_t((seed + uint32_t(y) * 31u + uint32_t(i) * 7u) & 0xFF);
      }
    }
  }

  // The picture rows of a world, without padding, in picture order.
  static std::vector<uint8_t> Picture(const host::World& w) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < w.def.height; ++y)
      out.insert(out.end(), w.Row(y), w.Row(y) + w.RowBytesUsed());
    return out;
  }

  // The error frame a worker paints for `code` into a world like `like`.
  static std::vector<uint8_t> ErrorPicture(const host::World& like, RenderErrorCode code) {
    host::World painted;
    host::MakeWorld(&painted, like.def.width, like.def.height, like.format);
    MyThreadInData job{};
    job.width = like.def.width, job.height = like.def.height;
    job.rowBytesOut = painted.def.rowbytes, job.dataOut = painted.def.data;
    if (like.format == PrPixelFormat_BGRA_4444_8u)
      PaintErrorFrameBgra8(job, code);
    else
      PaintErrorFrameBgra32f(job, code);
    return Picture(painted);
  }

  PF_Err Render(const host::World* a, const host::World* b, host::World* out,
                const host::RenderTime& time = host::TimeAtProgress(0.5)) {
    return host::RenderEffectFrame(Instance(), a, b, out, time);
  }

  std::unique_ptr<testing_support::LoadedEffect> effect;
};
