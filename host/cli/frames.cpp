// The options that say which frames render and sheet draw, and the clips and pixel format they
// draw them from.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli/cli.h"
#include "host/lib/frame_files.h"
#include "host/lib/render.h"

namespace cli {
namespace {

bool ParseProgress(const std::string& text, std::vector<double>* values) {
  for (const char* p = text.c_str(); *p;) {
    char* end = nullptr;
    values->push_back(std::strtod(p, &end));
    if (end == p) return false;
    p = *end == ',' ? end + 1 : end;
  }
  return !values->empty();
}

// A whole number from 1 to INT32_MAX, all of `text`.
bool ParseCount(const std::string& text, int32_t* count) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end || value < 1 || value > INT32_MAX) return false;
  *count = int32_t(value);
  return true;
}

}  // namespace

int TakeFrameOption(const Args& args, size_t* i, FrameOptions* o) {
  const std::string& a = args[*i];
  if (a != "--progress" && a != "--frames" && a != "--timeline" && a != "--frame-rate") return 0;
  if (*i + 1 >= args.size()) {
    std::fprintf(stderr, "kelda-host: %s needs a value\n", a.c_str());
    return -1;
  }
  const std::string& v = args[++*i];
  int32_t count = 0;
  std::string error;
  if (a == "--progress") {
    o->progress.clear();
    if (ParseProgress(v, &o->progress)) return 1;
    error = "--progress takes numbers separated by commas, such as 0,0.5,1";
  } else if (a == "--frames") {
    if (ParseCount(v, &count)) {
      o->progress.clear();
      for (int32_t k = 0; k < count; ++k)
        o->progress.push_back(count == 1 ? 0.0 : double(k) / (count - 1));
      return 1;
    }
    error = "--frames takes a whole number of frames, 1 or more";
  } else if (a == "--timeline") {
    if (ParseCount(v, &o->timeline)) return 1;
    error = "--timeline takes the transition's length, a whole number of frames, 1 or more";
  } else if (host::ParseFrameRate(v, &o->rate, &error)) {
    return 1;
  }
  std::fprintf(stderr, "kelda-host: %s (given: \"%s\")\n", error.c_str(), v.c_str());
  return -1;
}

bool ChooseFrames(const FrameOptions& o, const std::vector<double>& defaultProgress,
                  std::vector<host::TransitionFrame>* frames) {
  frames->clear();
  if (o.timeline > 0 && !o.progress.empty()) {
    std::fprintf(stderr,
                 "kelda-host: --timeline renders every frame of the transition; it goes with "
                 "neither --progress nor --frames\n");
    return false;
  }
  if (o.timeline > 0) {
    std::string error;
    if (!host::CheckTransitionLength(o.timeline, o.rate, &error)) {
      std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
      return false;
    }
    for (int32_t k = 0; k < o.timeline; ++k) frames->push_back({k, o.timeline, o.rate});
    return true;
  }
  for (double p : o.progress.empty() ? defaultProgress : o.progress)
    frames->push_back(host::FrameAtProgress(p, o.rate));
  return true;
}

std::string FrameLabel(const FrameOptions& o, const host::TransitionFrame& frame) {
  char label[64];
  if (o.timeline > 0)
    std::snprintf(label, sizeof label, "frame %d, progress %.4f", frame.index,
                  double(frame.index) / frame.length);
  else
    std::snprintf(label, sizeof label, "progress %.4f", double(frame.index) / frame.length);
  return label;
}

bool ChooseFrameFormat(const Session& s, bool gpu, bool float32, PrPixelFormat* format) {
  std::string error;
  if (!host::ChooseRenderFormat(s.instance, gpu, float32, format, &error)) {
    std::fprintf(stderr, "kelda-host: %s: %s\n", s.name.c_str(), error.c_str());
    return false;
  }
  if (!gpu && !float32 && *format == PrPixelFormat_BGRA_4444_32f)
    std::fprintf(stderr, "kelda-host: %s takes only 32-bit float frames: rendering in float\n",
                 s.name.c_str());
  return true;
}

bool LoadClip(const std::string& path, int which, int32_t width, int32_t height,
              PrPixelFormat format, host::World* world) {
  if (path.empty()) {
    host::MakeWorld(world, width, height, format);
    host::FillSampleFrame(world, which);
    return true;
  }
  std::string error;
  if (host::ReadFrameFile(path, format, world, &error)) return true;
  std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
  return false;
}

}  // namespace cli
