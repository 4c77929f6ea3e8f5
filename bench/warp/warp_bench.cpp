// What a Zizo frame costs on the effect-API float path: a 1920 x 1080 frame rendered by the
// plug-in in the bundled host, once with the default motion blur (137 samples of the warp mesh)
// and once without (one sample). Both run in one process on the same frames; the blurred
// benchmark reports `vs_unblurred` (its time over the unblurred time) and `per_sample_ms`, the
// cost of one more sample. Then the frame is written as the bundled host's render command writes
// it, as EXR and as PNG; those report `vs_unblurred` too: writing must not be the slow part of a
// frame sequence.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "effects/warp/warp_params.h"
#include "host/lib/frame_files.h"
#include "host/lib/host_app.h"
#include "host/lib/plugin_library.h"
#include "host/lib/render.h"
#include "host/lib/world.h"

namespace {

constexpr int32_t W = 1920, H = 1080;

struct Zizo {
  host::PluginLibrary plugin;
  host::EffectInstance instance;
  host::World clipA, clipB, out;
  bool ready = false;

  Zizo() {
    std::string path, error;
    if (!host::ResolvePluginPath("warp", &path, &error) ||
        !host::LoadPlugin(path, &plugin, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    instance.plugin = &plugin;
    instance.layerWidth = W, instance.layerHeight = H;
    // Parameter setup places the points on the W x H layer.
    if (host::SendGlobalSetup(instance) || host::SendParamsSetup(instance)) return;
    for (host::World* w : {&clipA, &clipB, &out})
      host::MakeWorld(w, W, H, PrPixelFormat_BGRA_4444_32f);
    host::FillSampleFrame(&clipA, 0);
    host::FillSampleFrame(&clipB, 1);
    ready = true;
  }

  // One frame a third of the way through, where both clips move.
  bool Render(bool motionBlur) {
    instance.params[WarpEnableMotionBlur].u.bd.value = motionBlur;
    return host::RenderEffectFrame(instance, &clipA, &clipB, &out, host::TimeAtProgress(0.3)) ==
           PF_Err_NONE;
  }
};

Zizo& TheEffect() {
  static Zizo zizo;
  return zizo;
}

double unblurredSeconds = 0;

double TimeFrames(benchmark::State& state, bool motionBlur) {
  Zizo& z = TheEffect();
  if (!z.ready || !z.Render(motionBlur)) {  // the slot's first use stays out of the timing
    state.SkipWithError("the plug-in does not render");
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) z.Render(motionBlur);
  state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         double(state.iterations());
}

void BM_ZizoFrameWithoutMotionBlur(benchmark::State& state) {
  unblurredSeconds = TimeFrames(state, false);
}
BENCHMARK(BM_ZizoFrameWithoutMotionBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZizoFrameDefaultMotionBlur(benchmark::State& state) {
  const double seconds = TimeFrames(state, true);
  if (unblurredSeconds > 0 && seconds > 0) {
    state.counters["vs_unblurred"] = seconds / unblurredSeconds;
    state.counters["per_sample_ms"] = (seconds - unblurredSeconds) / 136.0 * 1e3;
  }
}
BENCHMARK(BM_ZizoFrameDefaultMotionBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteFrame(benchmark::State& state, const char* suffix) {
  Zizo& z = TheEffect();
  const std::string path = "/tmp/kelda-warp-bench-frame" + std::string(suffix);
  if (!z.ready || !z.Render(false)) {
    state.SkipWithError("the plug-in does not render");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::string error;
    if (!host::WriteFrameFile(path, z.out, &error)) state.SkipWithError(error.c_str());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  std::remove(path.c_str());
  if (unblurredSeconds > 0) state.counters["vs_unblurred"] = seconds / unblurredSeconds;
}

void BM_WriteZizoFrameAsExr(benchmark::State& state) { WriteFrame(state, ".exr"); }
BENCHMARK(BM_WriteZizoFrameAsExr)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteZizoFrameAsPng(benchmark::State& state) { WriteFrame(state, ".png"); }
BENCHMARK(BM_WriteZizoFrameAsPng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
