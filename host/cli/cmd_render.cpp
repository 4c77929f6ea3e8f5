// render: a transition between two images (or the built-in sample clips) at chosen progress
// values or as every frame of a transition on the editor's timeline, written as PNG, EXR or raw
// frame dumps (raw frame dumps only in the Windows build).
#include <dirent.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "host/cli/usage_by_build.h"
#include "host/lib/frame_files.h"
#include "host/lib/gpu_device_frameworks.h"
#include "host/lib/gpu_render.h"
#include "host/lib/name_rules.h"
#include "host/lib/render.h"

namespace cli {

const char kRenderUsage[] =
    "usage: kelda-host render <plugin> [options] [<name>=<value>...]\n"
    KELDA_USAGE_CLIP_FILES
    "  --size WxH           size of the sample clips (default 320x180), up to 16384 a side\n"
    KELDA_USAGE_FLOAT
    "  --progress P[,P...]  progress values from 0 to 1 (default 0.5)\n"
    "  --frames N           N frames evenly from progress 0 to 1 instead\n"
    "  --timeline D         every frame of a transition D frames long, each at the time the\n"
    "                       editor gives that frame (per-frame stepping such as Strobe shows)\n"
    "  --frame-rate R       frames per second of the timeline: 25 (default), 29.97, 30000/1001\n"
    "  --field              field rendering, upper field first: on the effect path the\n"
    "                       frames' pixel aspect is halved; the GPU path gives the field order\n"
    "                       with each frame and keeps its aspect, so its picture is the one\n"
    "                       without --field\n"
    "  --aspect N:D         pixel aspect ratio of the frames (default 1:1)\n"
    "  --missing a|b        leave clip A or clip B out (an empty layer, or no GPU frame)\n"
    KELDA_USAGE_GPU_PATH
    KELDA_USAGE_RENDER_OUT
    "  --hash               write no file: print each frame's progress and a hash of its pixels\n"
    "                       (FNV-1a, 64 bits, over the rows' pixel bytes), or the render error\n";

namespace {

struct RenderOptions {
  ClipOptions clips{"", "", "", 320, 180};
  bool floatFrames = false, field = false, hash = false;
  int32_t aspectNumerator = 1;
  uint32_t aspectDenominator = 1;
  char missing = 0;  // 'a' or 'b', the clip left out
  std::string path = "effect";  // or gpu-cuda, gpu-opencl
  FrameOptions frames;
  std::vector<std::string> assignments;
};

// false, with a message, for an option that is unknown, lacks its value or has one the host
// cannot read.
bool ParseOptions(const Args& args, RenderOptions* o) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const int shared = TakeFrameOrClipOption(args, &i, &o->frames, &o->clips);
    if (shared < 0) return false;
    if (shared > 0) continue;
    std::string v;
    int64_t numerator = 0, denominator = 0;
    if (a == "--float") {
      o->floatFrames = true;
    } else if (a == "--field") {
      o->field = true;
    } else if (a == "--hash") {
      o->hash = true;
    } else if (a.find('=') != std::string::npos && a[0] != '-') {
      o->assignments.push_back(a);
    } else if (a == "--path") {
      if (!TakeValue(args, &i, &v)) return false;
      if (v != "effect" && v != "gpu-cuda" && v != "gpu-opencl")
        return RefuseOption(a, "effect, gpu-cuda or gpu-opencl", v);
      o->path = v;
    } else if (a == "--aspect") {
      if (!TakeValue(args, &i, &v)) return false;
      const size_t colon = v.find(':');
      if (colon == std::string::npos ||
          !ReadWholeNumber(v.substr(0, colon), 1, INT32_MAX, &numerator) ||
          !ReadWholeNumber(v.substr(colon + 1), 1, INT32_MAX, &denominator))
        return RefuseOption(a, "N:D, two whole numbers from 1 to 2147483647", v);
      o->aspectNumerator = int32_t(numerator);
      o->aspectDenominator = uint32_t(denominator);
    } else if (a == "--missing") {
      if (!TakeValue(args, &i, &v)) return false;
      if (v != "a" && v != "b") return RefuseOption(a, "a or b", v);
      o->missing = v[0];
    } else {
      std::fprintf(stderr, "kelda-host: render has no option %s\n", a.c_str());
      return false;
    }
  }
  if (o->hash && !o->clips.out.empty()) {
    std::fprintf(stderr,
                 "kelda-host: --hash prints each frame's hash and writes no file; it does not go "
                 "with --out\n");
    return false;
  }
#if defined(_WIN32)
  if (o->clips.out.empty()) o->clips.out = "render.raw";  // the only files this build writes
#else
  if (o->clips.out.empty())
    o->clips.out = o->floatFrames || o->path != "effect" ? "render.exr" : "render.png";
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

// The frames whose files the check before the work looks at, in order: the first, which tries
// the folder, the last, whose name is the longest, and each whose name already stands in the
// folder (a device, another user's file or a clip of the run may stand there). Every other name
// is like the first, so that a run of a billion frames into an empty folder starts as soon as a
// run of one.
std::vector<size_t> FramesToCheck(const std::string& out, size_t frames) {
  std::set<size_t> checked = {0, frames - 1};
  const size_t dot = out.rfind('.');
  const std::string folder = out.substr(0, host::NameStart(out));
  const std::string before = out.substr(0, dot) + "_", after = out.substr(dot);
  DIR* listing = frames > 2 ? opendir(folder.empty() ? "." : folder.c_str()) : nullptr;
  while (dirent* entry = listing ? readdir(listing) : nullptr) {
    // "<before><digits><after>", and the name of that frame of this run.
    const std::string path = folder + entry->d_name;
    if (path.size() <= before.size() + after.size() || path.compare(0, before.size(), before) ||
        path.compare(path.size() - after.size(), after.size(), after))
      continue;
    const std::string digits =
        path.substr(before.size(), path.size() - after.size() - before.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 19) continue;
    const size_t frame = std::stoull(digits);
    if (frame < frames && FramePath(out, frame, frames) == path) checked.insert(frame);
  }
  if (listing) closedir(listing);
  return std::vector<size_t>(checked.begin(), checked.end());
}

// What a plug-in does with a clip B smaller than the output (which has clip A's size): the
// framework of the OpenGL plug-ins reads every clip at the output's size and so takes a smaller
// one as missing; the Dissolve plug-in reads each clip within its own size.
struct SmallerClipRule {
  const char* matchName;  // null: every other plug-in
  const char* what;
};
const SmallerClipRule kSmallerClipRules[] = {
    {"AE_Kelda_Dissolve", "reads each clip within its own size and shows transparency outside it"},
    {nullptr, "takes clip B as missing"},
};

const char* SmallerClipRuleOf(const std::string& matchName) {
  for (const SmallerClipRule& rule : kSmallerClipRules)
    if (!rule.matchName || matchName == rule.matchName) return rule.what;
  return "";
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
  if (args.empty()) {
    std::fprintf(stderr, "kelda-host: render needs a plug-in\n%s", kRenderUsage);
    return 2;
  }
  RenderOptions o;
  host::FrameSequence frames;
  if (!ParseOptions(args, &o) || !ChooseFrames(o.frames, {0.5}, &frames)) {
    std::fputs("kelda-host render --help lists the options\n", stderr);
    return 2;
  }
  if (o.path != "gpu-opencl") host::ForgoOpenClDevices();
  const size_t frameCount = host::FrameCount(frames);
  // Each frame is written as it is made, yet one large frame can take minutes: a name that
  // could not be written, or that is a clip's file, stops the run before the first.
  if (!o.hash) {
    const std::vector<size_t> checked = FramesToCheck(o.clips.out, frameCount);
    const auto nameOf = [&](size_t k) { return FramePath(o.clips.out, checked[k], frameCount); };
    if (!CheckOutputFiles(checked.size(), nameOf, o.clips)) return 1;
  }
  Session s;
  if (!OpenSession(args[0], &s)) return 1;

  const bool gpu = o.path != "effect";
  PrPixelFormat format;
  if (!ChooseFrameFormat(s, gpu, o.floatFrames, &format)) return 1;
  host::World clipA, clipB;
  const ClipOptions& c = o.clips;
  if (!LoadClip(c.clipA, 0, c.width, c.height, format, &clipA) ||
      !LoadClip(c.clipB, 1, c.width, c.height, format, &clipB))
    return 1;
  // The effect sits on clip A's layer; points are then set in its pixels.
  host::PlaceOnLayer(s.instance, clipA.def.width, clipA.def.height);
  if (!ApplyAssignments(s, o.assignments)) return 1;
  if (!gpu && (clipB.def.width < clipA.def.width || clipB.def.height < clipA.def.height))
    std::fprintf(stderr, "kelda-host: clip B (%dx%d) is smaller than clip A (%dx%d): %s %s\n",
                 clipB.def.width, clipB.def.height, clipA.def.width, clipA.def.height,
                 s.name.c_str(), SmallerClipRuleOf(s.matchName));

  const host::World* shownA = o.missing == 'a' ? nullptr : &clipA;
  const host::World* shownB = o.missing == 'b' ? nullptr : &clipB;

  host::GpuRenderSession gpuSession;
  gpuSession.aspectNumerator = uint32_t(o.aspectNumerator);
  gpuSession.aspectDenominator = o.aspectDenominator;
  gpuSession.fieldOrder = o.field ? prFieldsUpperFirst : prFieldsNone;
  std::string gpuError;
  if (gpu && (clipB.def.width != clipA.def.width || clipB.def.height != clipA.def.height)) {
    std::fprintf(stderr, "kelda-host: the GPU path needs clips of one size\n");
    return 1;
  }
  gpuSession.duration = host::GpuTimeOf(host::FrameAt(frames, 0)).duration;
  if (gpu && !host::OpenGpuRenderSession(s.instance,
                                         o.path == "gpu-cuda" ? PrGPUDeviceFramework_CUDA
                                                              : PrGPUDeviceFramework_OpenCL,
                                         o.floatFrames, &gpuSession, &gpuError)) {
    std::fprintf(stderr, "kelda-host: %s\n", gpuError.c_str());
    return 1;
  }

  int failures = 0;
  for (size_t k = 0; k < frameCount; ++k) {
    const host::TransitionFrame frame = host::FrameAt(frames, k);
    host::World output;
    host::MakeWorld(&output, clipA.def.width, clipA.def.height, format);
    host::RenderTime time = host::EffectTimeOf(frame);
    if (o.field) time.field = PF_Field_UPPER;
    time.pixelAspect = {o.aspectNumerator, o.aspectDenominator};
    const host::GpuFrameTime gpuTime = host::GpuTimeOf(frame);
    std::string explained;
    const PF_Err err =
        gpu ? host::RenderGpuWorldsAt(gpuSession, shownA, shownB, &output, gpuTime.clipTime,
                                      gpuTime.ticksPerFrame, &explained)
            : host::RenderEffectFrame(s.instance, shownA, shownB, &output, time);
    const std::string label = FrameLabel(frames, frame);
    std::string failure;
    const bool rendered =
        CheckRenderedFrame(err, output, gpu, c.clipA.empty(), label, &failure, explained);
    if (o.hash) {
      const double progress = double(frame.index) / double(frame.length);
      if (rendered)
        Print("%.4f %016llx\n", progress, static_cast<unsigned long long>(PixelHash(output)));
      else
        Print("%.4f %s\n", progress, failure.c_str());
      failures += !rendered;
      // A long run is watched line by line; a line that cannot be written stops it (main says
      // why), as a frame that cannot be written does.
      if (!FlushOutput()) {
        failures = 1;
        break;
      }
      continue;
    }
    // A frame that failed is not written, and the frames after it are not rendered.
    if (!rendered) {
      failures = 1;
      break;
    }
    const std::string path = FramePath(o.clips.out, k, frameCount);
    std::string error;
    // A frame that cannot be written stops the run: the frames after it would go the same way.
    // Its name is in the failure, which is said as every failure is.
    if (!host::WriteFrameFile(path, output, &error)) {
      std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
      failures = 1;
      break;
    }
    std::fprintf(stderr, "[%zu/%zu] %s: %s\n", k + 1, frameCount, label.c_str(), path.c_str());
  }
  if (gpu) host::CloseGpuRenderSession(&gpuSession);
  return failures ? 1 : 0;
}

}  // namespace cli
