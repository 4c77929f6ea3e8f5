// What one frame of each transition costs on the effect-API path: the plug-ins of the build loaded
// into one bundled host, each renders a frame of its transition (by default a third of the way
// through, both clips in motion; default controls) from the sample clips, in 8-bit and in float
// frames.
// Run without --plugin, every benchmark reports `vs_passthrough`: its time per frame over the time
// of the pass-through plug-in's frame of the same format, measured in the same run (upload, input
// prepass, copy and readback, which every frame pays): what the effect's own passes cost, in a
// unit that does not move with the load of the machine.
//
// On llvmpipe the GPU's work is done on the CPU, so this is CPU time. For a comparison that the
// load of a shared machine does not move, count instructions with callgrind: each timed loop is
// instrumented on its own, and its counts are dumped under the benchmark's name and its number
// of frames ("split/float x1"). Count one plug-in per process: with other plug-ins warmed in the
// same process, llvmpipe compiles shaders again inside the counted loop (tens of millions of
// instructions). count_instructions.py, beside this file, runs one process per plug-in, size,
// format and progress and prints the table; one such process by hand:
//
//   LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true valgrind --tool=callgrind --instr-atstart=no
//       build/linux/bench/effects/effects_bench --plugin=split --format=float --frames=1
//
// (no rasterizer threads: the counts do not depend on how the work was split among them; no
// disk cache of shaders, whose thread would still be writing the warm frames' shaders while the
// counted frames run).
// --frame=WxH sets the frames' size (640 x 360 by default), --progress=P the frame (0.3),
// --plugin=NAME[,NAME...] the plug-ins (a name with a / is a library's path; the pass-through
// plug-in only when named), --format=8-bit or float one format, and --frames=N the number of
// frames each counted loop renders (by default as many as the benchmark library chooses). The
// plug-ins come from the build's folder, or from KELDA_PLUGIN_DIR's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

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
int64_t FramesPerLoop = 0;  // 0: as many as the benchmark library chooses

// The plug-ins run without --plugin, by short name, the pass-through first: each format's
// baseline is measured before the transitions that report against it.
constexpr const char* kAllPlugins[] = {
    "passthrough", "warp",   "slice",        "grunge",    "page_peel", "split",
    "stretch_wipe", "dezarir", "lens_blur", "kaleido", "plateau_wipe", "dissolve",
};
constexpr char kBaseline[] = "passthrough";

// The benchmarks' formats, [0] 8-bit and [1] float; a plug-in runs those it registered at global
// setup (Dissolve takes float frames only).
constexpr PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};
constexpr const char* kFormatNames[] = {"8-bit", "float"};
bool FormatChosen[] = {true, true};

// One plug-in on a W x H layer, with the sample clips in both formats.
struct Effect {
  std::string name;
  host::PluginLibrary plugin;
  host::EffectInstance instance;
  host::World clipA[2], clipB[2], out[2];
  bool ready = false;

  explicit Effect(const std::string& nameOrPath) : name(nameOrPath) {
    std::string path, error;
    if (!host::ResolvePluginPath(name, &path, &error) ||
        !host::LoadPlugin(path, &plugin, &error)) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
      return;
    }
    instance.plugin = &plugin;
    instance.layerWidth = W, instance.layerHeight = H;
    if (host::SendGlobalSetup(instance) || host::SendParamsSetup(instance)) return;
    for (int f = 0; f < 2; ++f) {
      for (host::World* w : {&clipA[f], &clipB[f], &out[f]}) host::MakeWorld(w, W, H, kFormats[f]);
      host::FillSampleFrame(&clipA[f], 0);
      host::FillSampleFrame(&clipB[f], 1);
    }
    ready = true;
  }

  bool Takes(int format) const {
    for (PrPixelFormat f : instance.pixelFormats)
      if (f == kFormats[format]) return true;
    return false;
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
  // Frames rendered just before the loop, in its format, are not what a frame costs: the first
  // sets the plug-in's slot up and compiles its shaders, and llvmpipe compiles more shader
  // variants in the second and third frames of some plug-ins. From the fourth frame on it compiles
  // none, but for one variant in every second Kaleido frame from the fifth on.
  for (int warm = 0; warm < 3; ++warm) {
    if (!effect->ready || !effect->Render(formatIndex)) {
      state.SkipWithError("the plug-in does not render");
      return;
    }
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

bool ParseFormat(const char* text) {
  for (int f = 0; f < 2; ++f) FormatChosen[f] = std::strcmp(text, kFormatNames[f]) == 0;
  return FormatChosen[0] || FormatChosen[1];
}

bool ParseFrames(const char* text) {
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (end == text || *end || n < 1) return false;
  FramesPerLoop = n;
  return true;
}

// Comma-separated names, the pass-through first when it is named.
bool ParsePlugins(const char* text, std::vector<std::string>& names) {
  names.clear();
  std::string list = text;
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (end == start) return false;
    names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  std::stable_partition(names.begin(), names.end(),
                        [](const std::string& n) { return n == kBaseline; });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> names(std::begin(kAllPlugins), std::end(kAllPlugins));
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--frame=", 8) == 0 && ParseFrame(a + 8)) continue;
    if (std::strncmp(a, "--progress=", 11) == 0 && ParseProgress(a + 11)) continue;
    if (std::strncmp(a, "--format=", 9) == 0 && ParseFormat(a + 9)) continue;
    if (std::strncmp(a, "--frames=", 9) == 0 && ParseFrames(a + 9)) continue;
    if (std::strncmp(a, "--plugin=", 9) == 0 && ParsePlugins(a + 9, names)) continue;
    std::fprintf(stderr,
                 "unknown argument %s (--frame=WxH, --progress=P, --plugin=NAME[,NAME...], "
                 "--format=8-bit|float, --frames=N)\n",
                 a);
    return 1;
  }
  // The effects live as long as the run: the benchmarks hold pointers to them.
  std::deque<Effect> effects;
  for (const std::string& name : names) effects.emplace_back(name);
  for (int f = 0; f < 2; ++f) {
    if (!FormatChosen[f]) continue;
    for (Effect& effect : effects) {
      if (effect.ready && !effect.Takes(f)) continue;
      const std::string label = effect.name + "/" + kFormatNames[f];
      auto* b = benchmark::RegisterBenchmark(label.c_str(), RenderFrames, &effect, label, f,
                                             effect.name == kBaseline);
      b->Unit(benchmark::kMillisecond)->UseRealTime();
      if (FramesPerLoop > 0) b->Iterations(FramesPerLoop);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
