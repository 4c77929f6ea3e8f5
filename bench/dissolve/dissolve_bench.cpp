// The CPU band renderer at HD and UHD against the memory roofline of the same frames, measured
// in the same run: a plain loop (out = a + b) that reads the two clips and writes the output, on
// four band threads started per frame like the renderer's. The "x_roofline" counter is the
// renderer's time over the roofline's; bytes_per_second counts the two frames read and the one
// written.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "effects/dissolve/dissolve_render.h"
#include "framework/host/booooost.h"

namespace {

struct Frames {
  int32_t width, height;
  std::vector<float> a, b, out;
  PF_EffectWorld worldA{}, worldB{}, worldOut{};

  Frames(int32_t w, int32_t h)
      : width(w), height(h), a(size_t(4) * w * h), b(a.size()), out(a.size()) {
    uint32_t state = 1;
    for (size_t i = 0; i < a.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      a[i] = float(state >> 8) / 16777216.0f;
      b[i] = 1.0f - a[i] * 0.5f;
    }
    for (auto [world, data] : {std::pair{&worldA, a.data()}, std::pair{&worldB, b.data()},
                               std::pair{&worldOut, out.data()}}) {
      world->data = data;
      world->rowbytes = 16 * w;
      world->width = w;
      world->height = h;
    }
  }
  DissolveRect Rect() const { return {0, 0, width, height}; }
};

void RooflineBand(const float* a, const float* b, float* out, int32_t width, int32_t height,
                  float bandCode) {
  const DissolveRows rows = DissolveBandRows(height, bandCode);
  const size_t begin = size_t(4) * width * rows.begin, end = size_t(4) * width * rows.end;
  for (size_t i = begin; i < end; ++i) out[i] = a[i] + b[i];
}

void Roofline(Frames& f) {
  booooost::thread bands[4];
  for (int k = 0; k < 4; ++k)
    bands[k] = booooost::thread(RooflineBand, f.a.data(), f.b.data(), f.out.data(), f.width,
                                f.height, 100.0f * k);
  for (booooost::thread& band : bands) band.join();
}

void RunCross(Frames& f) { DissolveRunCross(f.worldA, f.worldB, f.worldOut, f.Rect(), 0.4f); }
void RunFilm(Frames& f) { DissolveRunFilm(f.worldA, f.worldB, f.worldOut, f.Rect(), 0.4f); }

// Each iteration times one render and then one roofline pass over the same frames, so that
// whatever else the machine is doing weighs on both alike.
void Measure(benchmark::State& state, void (*run)(Frames&)) {
  using Clock = std::chrono::steady_clock;
  Frames frames(int32_t(state.range(0)), int32_t(state.range(1)));
  run(frames);  // touch every page before timing
  Roofline(frames);
  double renderSeconds = 0.0, rooflineSeconds = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    run(frames);
    const auto rendered = Clock::now();
    Roofline(frames);
    const auto copied = Clock::now();
    const double seconds = std::chrono::duration<double>(rendered - start).count();
    state.SetIterationTime(seconds);
    renderSeconds += seconds;
    rooflineSeconds += std::chrono::duration<double>(copied - rendered).count();
  }
  state.counters["roofline_ms"] = rooflineSeconds * 1e3 / double(state.iterations());
  state.counters["x_roofline"] = renderSeconds / rooflineSeconds;
  state.SetBytesProcessed(int64_t(state.iterations()) * 3 * int64_t(frames.a.size()) * 4);
}

void BM_Cross(benchmark::State& state) { Measure(state, RunCross); }
void BM_Film(benchmark::State& state) { Measure(state, RunFilm); }

#define SIZES \
  ->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Cross) SIZES;
BENCHMARK(BM_Film) SIZES;

}  // namespace

BENCHMARK_MAIN();
