// The cost of the effect-API worker around the GL work it cannot avoid. Both benchmarks use the
// engine's effect-API slot: the worker with a pass-through chain (upload, input prepass, copy,
// readback, on a new thread with a new window per frame, as the render command runs it), and the
// bare upload of the frame into a float texture and its readback, in the same context. The
// worker's benchmark reports `vs_bare`: its time per frame over the bare time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "framework/host/booooost.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "framework/render/worker_ae.h"

namespace {

constexpr int32_t W = 1920, H = 1080;

constexpr SlotProgram kPrograms[] = {
    {BuildProgramOf<CopyPass>, 4},
    {BuildProgramOf<InputPrepassWithRatio>, 5},
};
struct NoParams {};
InputStage Inputs(const NoParams&) { return {GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, false}; }
RenderErrorCode CopyA(ChainFrame& f, const NoParams&) {
  uint32_t result = 0;
  CreateChainTexture(f, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  return CopyPass(f.slots, f.slotIndex, &f.slots[0].records[4], PassDraw, f.inputA, result, f.width,
                  f.height);
}
constexpr RenderChain<NoParams> kChain = {ProgramList(kPrograms), {InputPrepassWithRatio, 5},
                                         [](const ParamReader&, NoParams&) {}, Inputs, CopyA};
int Worker(MyThreadInData* job, int slot) { return RunRenderWorkerAe(kChain, job, slot); }

struct Frames {
  std::vector<float> clip = std::vector<float>(size_t(W) * H * 4);
  std::vector<float> out = std::vector<float>(size_t(W) * H * 4);
  Frames() {
    for (size_t i = 0; i < clip.size(); ++i) clip[i] = float(i % 1021) / 1021.0f;
  }
  MyThreadInData Job() {
    MyThreadInData job{};
    job.rowBytesA = job.rowBytesB = job.rowBytesOut = W * 16;
    job.width = W, job.height = H;
    job.flags = MissingB;
    job.dataA = job.dataB = clip.data();
    job.dataOut = out.data();
    job.pixelFormat = PrPixelFormat_BGRA_4444_32f;
    job.pixelAspect = 1.0f;
    return job;
  }
};

Frames& TheFrames() {
  static Frames frames;
  return frames;
}

void RunWorkerFrame() {
  MyThreadInData job = TheFrames().Job();
  booooost::thread(Worker, &job, 0).join();
}

double bareSecondsPerFrame = 0;

void BM_BareUploadAndReadback(benchmark::State& state) {
  RunWorkerFrame();  // the slot's context, made by a first frame
  HWND window = CreateWindowExW(0, L"STATIC", L"bench", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                nullptr);
  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.dwFlags = PFD_SUPPORT_OPENGL;
  SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
  if (!wglMakeCurrent(dc, AeContextSlot.context)) state.SkipWithError("no context");
  const GlFunctionTable& gl = AeContextSlot.functions;
  uint32_t framebuffer = 0;
  gl.glGenFramebuffersEXT(1, &framebuffer);
  gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  Frames& f = TheFrames();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    uint32_t texture = 0;
    CreateTexture(&AeContextSlot, 0, &texture, W, H, PrPixelFormat_BGRA_4444_32f, f.clip.data(),
                  W * 16, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                 texture, 0);
    ReadTargetPixels(&AeContextSlot, 0, framebuffer, W, H, PrPixelFormat_BGRA_4444_32f,
                     f.out.data(), W * 16);
    glDeleteTextures(1, &texture);
  }
  bareSecondsPerFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count() / double(state.iterations());
  uint32_t none = 0;
  ReleaseFramebuffer(&AeContextSlot, 0, none, framebuffer);
  wglMakeCurrent(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 16 * 2);
}
BENCHMARK(BM_BareUploadAndReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorkerPassThroughFrame(benchmark::State& state) {
  RunWorkerFrame();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) RunWorkerFrame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                             .count() / double(state.iterations());
  if (bareSecondsPerFrame > 0) state.counters["vs_bare"] = seconds / bareSecondsPerFrame;
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 16 * 2);
}
BENCHMARK(BM_WorkerPassThroughFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
