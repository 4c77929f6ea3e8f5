// render: a transition between two images (or the built-in sample clips) at chosen progress
// values, written as PNG (8-bit) or EXR (float).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "host/lib/frame_files.h"
#include "host/lib/render.h"
#if !defined(_WIN32)
#include "host/lib/gpu_render.h"
#endif

namespace cli {
namespace {

const char kRenderUsage[] =
    "usage: kelda-host render <plugin> [options] [<name>=<value>...]\n"
    "  --a FILE, --b FILE   clips A and B (PNG or EXR); default: the built-in sample clips\n"
    "  --size WxH           size of the sample clips (default 320x180)\n"
    "  --float              render 32-bit float frames (written as EXR); default 8-bit (PNG)\n"
    "  --progress P[,P...]  progress values from 0 to 1 (default 0.5)\n"
    "  --frames N           N frames evenly from progress 0 to 1 instead\n"
    "  --field              field rendering (the pixel aspect is halved)\n"
    "  --aspect N:D         pixel aspect ratio of the frames (default 1:1)\n"
    "  --missing a|b        leave clip A or clip B out (an empty layer, or no GPU frame)\n"
    "  --path P             effect (default), or the GPU path: gpu-cuda (test CUDA device) or\n"
    "                       gpu-opencl; GPU frames are 16-bit float, 32-bit with --float, and\n"
    "                       are written as EXR\n"
    "  --out PATH           output file; with several frames _NNNN goes before the extension\n"
    "                       (default render.png or render.exr)\n"
    "  --hash               write no file: print each frame's progress and a hash of its pixels\n"
    "                       (FNV-1a, 64 bits, over the rows' pixel bytes), or the render error\n";

struct RenderOptions {
  std::string clipA, clipB, out;
  int32_t width = 320, height = 180;
  bool floatFrames = false, field = false, hash = false;
  int32_t aspectNumerator = 1;
  uint32_t aspectDenominator = 1;
  char missing = 0;  // 'a' or 'b', the clip left out
  std::string path = "effect";  // or gpu-cuda, gpu-opencl
  std::vector<double> progress;
  std::vector<std::string> assignments;
};

bool ParseOptions(const Args& args, RenderOptions* o) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--a") {
      if (!value(&o->clipA)) return false;
    } else if (a == "--b") {
      if (!value(&o->clipB)) return false;
    } else if (a == "--out") {
      if (!value(&o->out)) return false;
    } else if (a == "--float") {
      o->floatFrames = true;
    } else if (a == "--path") {
      if (!value(&o->path) ||
          (o->path != "effect" && o->path != "gpu-cuda" && o->path != "gpu-opencl"))
        return false;
    } else if (a == "--field") {
      o->field = true;
    } else if (a == "--hash") {
      o->hash = true;
    } else if (a == "--aspect") {
      if (!value(&v) ||
          std::sscanf(v.c_str(), "%d:%u", &o->aspectNumerator, &o->aspectDenominator) != 2 ||
          o->aspectNumerator < 1 || o->aspectDenominator < 1)
        return false;
    } else if (a == "--missing") {
      if (!value(&v) || (v != "a" && v != "b")) return false;
      o->missing = v[0];
    } else if (a == "--size") {
      if (!value(&v) || std::sscanf(v.c_str(), "%dx%d", &o->width, &o->height) != 2 ||
          o->width < 1 || o->height < 1)
        return false;
    } else if (a == "--progress") {
      if (!value(&v)) return false;
      for (const char* p = v.c_str(); *p;) {
        char* end = nullptr;
        o->progress.push_back(std::strtod(p, &end));
        if (end == p) return false;
        p = *end == ',' ? end + 1 : end;
      }
    } else if (a == "--frames") {
      if (!value(&v) || std::atoi(v.c_str()) < 1) return false;
      const int n = std::atoi(v.c_str());
      o->progress.clear();
      for (int k = 0; k < n; ++k) o->progress.push_back(n == 1 ? 0.0 : double(k) / (n - 1));
    } else if (a.find('=') != std::string::npos && a[0] != '-') {
      o->assignments.push_back(a);
    } else {
      return false;
    }
  }
  if (o->progress.empty()) o->progress.push_back(0.5);
#if defined(_WIN32)
  if (o->out.empty()) o->out = "render.raw";  // the only files this build writes
#else
  if (o->out.empty()) o->out = o->floatFrames || o->path != "effect" ? "render.exr" : "render.png";
#endif
  return true;
}

std::string FramePath(const std::string& out, size_t frame, size_t frames) {
  if (frames == 1) return out;
  const size_t dot = out.rfind('.');
  char number[32];
  std::snprintf(number, sizeof number, "_%04zu", frame);
  return dot == std::string::npos ? out + number : out.substr(0, dot) + number + out.substr(dot);
}

// A clip from a file, or the sample clip `which` of the given size.
bool LoadClip(const std::string& path, int which, const RenderOptions& o, PrPixelFormat format,
              host::World* world) {
  if (path.empty()) {
    host::MakeWorld(world, o.width, o.height, format);
    host::FillSampleFrame(world, which);
    return true;
  }
  std::string error;
  if (host::ReadFrameFile(path, format, world, &error)) return true;
  std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
  return false;
}

// FNV-1a over the pixel bytes of every row, padding left out.
uint64_t PixelHash(const host::World& world) {
  uint64_t hash = 14695981039346656037ull;
  for (int32_t y = 0; y < world.def.height; ++y) {
    const uint8_t* row = world.Row(y);
    for (int32_t i = 0; i < world.RowBytesUsed(); ++i) hash = (hash ^ row[i]) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

int CommandRender(const Args& args) {
  RenderOptions o;
  if (args.empty() || args[0] == "--help" || !ParseOptions(args, &o)) {
    std::fputs(kRenderUsage, stderr);
    return 2;
  }
  Session s;
  if (!OpenSession(args[0], &s)) return 1;

  const bool gpu = o.path != "effect";
  const PrPixelFormat format =
      o.floatFrames || gpu ? PrPixelFormat_BGRA_4444_32f : PrPixelFormat_BGRA_4444_8u;
  host::World clipA, clipB;
  if (!LoadClip(o.clipA, 0, o, format, &clipA) || !LoadClip(o.clipB, 1, o, format, &clipB))
    return 1;
  // The effect sits on clip A's layer; points are then set in its pixels.
  host::PlaceOnLayer(s.instance, clipA.def.width, clipA.def.height);
  if (!ApplyAssignments(s, o.assignments)) return 1;
  if (clipB.def.width < clipA.def.width || clipB.def.height < clipA.def.height)
    std::fprintf(stderr, "kelda-host: clip B is smaller than clip A; the plug-in sees it as missing\n");

  const host::World* shownA = o.missing == 'a' ? nullptr : &clipA;
  const host::World* shownB = o.missing == 'b' ? nullptr : &clipB;

#if !defined(_WIN32)
  host::GpuRenderSession gpuSession;
  gpuSession.aspectNumerator = uint32_t(o.aspectNumerator);
  gpuSession.aspectDenominator = o.aspectDenominator;
  std::string gpuError;
  if (gpu && (clipB.def.width != clipA.def.width || clipB.def.height != clipA.def.height)) {
    std::fprintf(stderr, "kelda-host: the GPU path needs clips of one size\n");
    return 1;
  }
  if (gpu && !host::OpenGpuRenderSession(s.instance,
                                         o.path == "gpu-cuda" ? PrGPUDeviceFramework_CUDA
                                                              : PrGPUDeviceFramework_OpenCL,
                                         o.floatFrames, &gpuSession, &gpuError)) {
    std::fprintf(stderr, "kelda-host: %s\n", gpuError.c_str());
    return 1;
  }
#else
  if (gpu) {
    std::fprintf(stderr, "kelda-host: this build of the host has no GPU path\n");
    return 1;
  }
#endif

  int failures = 0;
  for (size_t k = 0; k < o.progress.size(); ++k) {
    host::World output;
    host::MakeWorld(&output, clipA.def.width, clipA.def.height, format);
    host::RenderTime time = host::TimeAtProgress(o.progress[k]);
    if (o.field) time.field = PF_Field_UPPER;
    time.pixelAspect = {o.aspectNumerator, o.aspectDenominator};
#if !defined(_WIN32)
    const PF_Err err =
        gpu ? host::RenderGpuWorlds(gpuSession, shownA, shownB, &output, o.progress[k])
            : host::RenderEffectFrame(s.instance, shownA, shownB, &output, time);
#else
    const PF_Err err = host::RenderEffectFrame(s.instance, shownA, shownB, &output, time);
#endif
    if (o.hash) {
      if (err != PF_Err_NONE)
        std::printf("%.4f error %d\n", o.progress[k], int(err));
      else
        std::printf("%.4f %016llx\n", o.progress[k],
                    static_cast<unsigned long long>(PixelHash(output)));
      failures += err != PF_Err_NONE;
      continue;
    }
    const std::string path = FramePath(o.out, k, o.progress.size());
    std::string error;
    const bool written = err == PF_Err_NONE && host::WriteFrameFile(path, output, &error);
    std::fprintf(stderr, "[%zu/%zu] progress %.4f: %s\n", k + 1, o.progress.size(), o.progress[k],
                 err != PF_Err_NONE ? ("render error " + std::to_string(err)).c_str()
                 : written          ? path.c_str()
                                    : error.c_str());
    failures += !written;
  }
#if !defined(_WIN32)
  if (gpu) host::CloseGpuRenderSession(&gpuSession);
#endif
  return failures ? 1 : 0;
}

}  // namespace cli
