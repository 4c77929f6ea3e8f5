// What one frame of each transition costs on the effect-API path: every plug-in of the build
// loaded into one bundled host, each renders a frame of its transition (by default a third of the
// way through, both clips in motion; default controls) from the sample clips, in 8-bit and in
// float frames.
// Every benchmark reports `vs_passthrough`: its time per frame over the time of the pass-through
// plug-in's frame of the same format, measured in the same run (upload, input prepass, copy and
// readback, which every frame pays): what the effect's own passes cost, in a unit that does not
// move with the load of the machine.
//
// On llvmpipe the GPU's work is done on the CPU, so this is CPU time. For a comparison that the
// load of a shared machine does not move, count instructions with callgrind: each timed loop is
// instrumented on its own, and its counts are dumped under the benchmark's name and its number
// of frames ("split/float x1"), with this one command:
//
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no
//       build/linux/bench/effects/effects_bench --frame=320x180 --benchmark_filter=split
//
// (no rasterizer threads: the counts do not depend on how the work was split among them).
// --frame=WxH sets the frames' size (640 x 360 by default), --progress=P the frame (0.3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>

#include "host/lib/host_app.h"
#include "host/lib/plugin_library.h"
#include "host/lib/render.h"
#include "host/lib/world.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(label)
#endif

namespace {

int32_t W = 640, H = 360;
double Progress = 0.3;

// The plug-ins by short name, the pass-through first: each format's baseline is measured before
// the transitions that report against it. Dissolve takes float frames only.
struct Transition {
  const char* name;
  bool eightBit;
};
constexpr Transition kTransitions[] = {
    {"passthrough", true},
    {"warp", true},
    {"slice", true},
    {"grunge", true},
    {"page_peel", true},
    {"split", true},
    {"stretch_wipe", true},
    {"dezarir", true},
    {"lens_blur", true},
    {"kaleido", true},
    {"plateau_wipe", true},
    {"dissolve", false},
};

// One plug-in on a W x H layer, with the sample clips in both formats ([0] 8-bit, [1] float).
struct Effect {
  host::PluginLibrary plugin;
  host::EffectInstance instance;
  host::World clipA[2], clipB[2], out[2];
  bool ready = false;

  explicit Effect(const char* name) {
    std::string error;
    if (!host::LoadPlugin(host::ResolvePluginPath(name), &plugin, &error)) {
      std::fprintf(stderr, "%s: %s\n", name, error.c_str());
      return;
    }
    instance.plugin = &plugin;
    instance.layerWidth = W, instance.layerHeight = H;
    if (host::SendGlobalSetup(instance) || host::SendParamsSetup(instance)) return;
    const PrPixelFormat formats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};
    for (int f = 0; f < 2; ++f) {
      for (host::World* w : {&clipA[f], &clipB[f], &out[f]}) host::MakeWorld(w, W, H, formats[f]);
      host::FillSampleFrame(&clipA[f], 0);
      host::FillSampleFrame(&clipB[f], 1);
    }
    ready = true;
  }

  bool Render(int format) {
    return host::RenderEffectFrame(instance, &clipA[format], &clipB[format], &out[format],
                                   host::TimeAtProgress(Progress)) == PF_Err_NONE;
  }
};

// Each format's pass-through seconds per frame, once measured.
double baselineSeconds[2] = {0, 0};

void RenderFrames(benchmark::State& state, Effect* effect, const std::string& label,
                  int formatIndex, bool baseline) {
  // The first frame sets the plug-in's slot up and compiles its shaders: not what a frame costs.
  if (!effect->ready || !effect->Render(formatIndex)) {
    state.SkipWithError("the plug-in does not render");
    return;
  }
  bool rendered = true;
  CALLGRIND_START_INSTRUMENTATION;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) rendered = effect->Render(formatIndex) && rendered;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  CALLGRIND_STOP_INSTRUMENTATION;
  // Named before the request: the request reads the text after its arguments' statement ends.
  const std::string dump = label + " x" + std::to_string(state.iterations());
  CALLGRIND_DUMP_STATS_AT(dump.c_str());
  if (!rendered) state.SkipWithError("a frame failed");
  state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
  if (baseline)
    baselineSeconds[formatIndex] = seconds;
  else if (baselineSeconds[formatIndex] > 0)
    state.counters["vs_passthrough"] = seconds / baselineSeconds[formatIndex];
}

bool ParseProgress(const char* text) {
  char* end = nullptr;
  const double p = std::strtod(text, &end);
  if (end == text || *end || !(p >= 0 && p <= 1)) return false;
  Progress = p;
  return true;
}

bool ParseFrame(const char* text) {
  int w = 0, h = 0;
  if (std::sscanf(text, "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)
    return false;
  W = w, H = h;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--frame=", 8) == 0 && ParseFrame(argv[i] + 8)) continue;
    if (std::strncmp(argv[i], "--progress=", 11) == 0 && ParseProgress(argv[i] + 11)) continue;
    std::fprintf(stderr, "unknown argument %s (--frame=WxH, --progress=P)\n", argv[i]);
    return 1;
  }
  // The effects live as long as the run: the benchmarks hold pointers to them.
  std::deque<Effect> effects;
  for (const Transition& t : kTransitions) effects.emplace_back(t.name);
  for (int f = 0; f < 2; ++f) {
    for (size_t i = 0; i < std::size(kTransitions); ++i) {
      const Transition& t = kTransitions[i];
      if (f == 0 && !t.eightBit) continue;
      const std::string label = std::string(t.name) + (f == 0 ? "/8-bit" : "/float");
      const bool baseline = std::strcmp(t.name, "passthrough") == 0;
      benchmark::RegisterBenchmark(label.c_str(), RenderFrames, &effects[i], label, f, baseline)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
