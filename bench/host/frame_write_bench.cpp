// What writing a frame costs next to rendering it: a float 1920 x 1080 Zizo frame (without motion
// blur, its cheapest render) rendered in the bundled host, then written as the render command
// writes it, as EXR and as PNG. The writes report `vs_render`, their time over the render's: the
// host's output must not be the slow part of a frame sequence.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "effects/warp/warp_params.h"
#include "host/lib/frame_files.h"
#include "host/lib/host_app.h"
#include "host/lib/plugin_library.h"
#include "host/lib/render.h"
#include "host/lib/world.h"

namespace {

constexpr int32_t W = 1920, H = 1080;

struct Frame {
  host::PluginLibrary plugin;
  host::EffectInstance instance;
  host::World clipA, clipB, out;
  bool ready = false;

  Frame() {
    std::string error;
    if (!host::LoadPlugin(host::ResolvePluginPath("warp"), &plugin, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    instance.plugin = &plugin;
    instance.layerWidth = W, instance.layerHeight = H;
    if (host::SendGlobalSetup(instance) || host::SendParamsSetup(instance)) return;
    instance.params[WarpEnableMotionBlur].u.bd.value = 0;
    for (host::World* w : {&clipA, &clipB, &out}) host::MakeWorld(w, W, H, PrPixelFormat_BGRA_4444_32f);
    host::FillSampleFrame(&clipA, 0);
    host::FillSampleFrame(&clipB, 1);
    ready = Render();  // the slot's first use stays out of the timings
  }

  bool Render() {
    return host::RenderEffectFrame(instance, &clipA, &clipB, &out, host::TimeAtProgress(0.3)) ==
           PF_Err_NONE;
  }
};

Frame& TheFrame() {
  static Frame frame;
  return frame;
}

double renderSeconds = 0;

template <typename Step>
double Time(benchmark::State& state, Step step) {
  if (!TheFrame().ready) {
    state.SkipWithError("the plug-in does not render");
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         double(state.iterations());
}

void BM_RenderFrame(benchmark::State& state) {
  renderSeconds = Time(state, [] { TheFrame().Render(); });
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void Write(benchmark::State& state, const char* suffix) {
  const std::string path = "/tmp/kelda-frame-write-bench" + std::string(suffix);
  const double seconds = Time(state, [&] {
    std::string error;
    if (!host::WriteFrameFile(path, TheFrame().out, &error)) state.SkipWithError(error.c_str());
  });
  std::remove(path.c_str());
  if (renderSeconds > 0) state.counters["vs_render"] = seconds / renderSeconds;
}

void BM_WriteExr(benchmark::State& state) { Write(state, ".exr"); }
BENCHMARK(BM_WriteExr)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WritePng(benchmark::State& state) { Write(state, ".png"); }
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
