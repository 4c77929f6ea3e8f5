// One 1920 x 1080 float frame from device memory to device memory through the pass-through
// plug-in's GPU path on the test CUDA device, by CUDA-GL interoperation (the slot shares the
// host's GL context) and by host copies (a slot on its own window), in the same run. The
// interoperation benchmark reports `vs_host_copy`: its time per frame over the host copies'.
// The test driver keeps device memory in host memory, so here both ways cost the same kinds of
// memory traffic; the ratio shows what the interoperation path saves in staging and mapping.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/lib/gpu_render.h"
#include "host/lib/timeline.h"

namespace {

constexpr int32_t W = 1920, H = 1080;
constexpr PrPixelFormat Format = PrPixelFormat_GPU_BGRA_4444_32f;

struct Session {
  host::PluginLibrary plugin;
  host::EffectInstance effect;
  bool loaded = false;

  Session() {
    std::string error;
    loaded = host::LoadPlugin(std::string(KELDA_PLUGIN_DIR) + "/AE_Kelda_Passthrough.so", &plugin,
                              &error);
    if (!loaded) return;
    effect.plugin = &plugin;
    host::SendGlobalSetup(effect);
    host::SendParamsSetup(effect);
  }
};

Session& TheSession() {
  static Session session;
  return session;
}

// Seconds per frame through a new CUDA device with or without the host's GL context.
double RenderFrames(benchmark::State& state, bool interop) {
  Session& s = TheSession();
  if (!s.loaded) {
    state.SkipWithError("the pass-through plug-in is not built");
    return 0;
  }
  const int32_t device = host::AddGpuDevice({PrGPUDeviceFramework_CUDA, true, interop, 0});
  host::GpuTransition transition;
  const int32_t node = host::AddGpuTransitionNode(s.effect, 1000);
  if (host::CreateGpuInstance(&transition, s.effect, node, uint32_t(device)) != 0) {
    state.SkipWithError("the filter refused the device");
    return 0;
  }
  std::vector<float> picture(size_t(W) * H * 4);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = float(i % 1021) / 1021.0f;
  PPixHand frames[2] = {host::NewGpuFrame(uint32_t(device), Format, W, H),
                        host::NewGpuFrame(uint32_t(device), Format, W, H)};
  for (PPixHand frame : frames) host::WriteGpuFrame(frame, picture.data(), W * 16);

  auto renderOne = [&] {
    PPixHand out = nullptr;
    host::RenderGpuFrame(transition, 250, frames, 2, &out);
    host::DisposeGpuFrame(out);
  };
  renderOne();  // the slot's first use
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) renderOne();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 16 * 3);
  host::DisposeGpuInstance(&transition);
  return seconds;
}

double hostCopySecondsPerFrame = 0;

void BM_CudaHostCopyFrame(benchmark::State& state) {
  hostCopySecondsPerFrame = RenderFrames(state, false);
}
BENCHMARK(BM_CudaHostCopyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CudaInteropFrame(benchmark::State& state) {
  const double seconds = RenderFrames(state, true);
  if (hostCopySecondsPerFrame > 0)
    state.counters["vs_host_copy"] = seconds / hostCopySecondsPerFrame;
}
BENCHMARK(BM_CudaInteropFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
