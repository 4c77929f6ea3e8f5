// The options that say which frames render and sheet draw, and the clips and pixel format they
// draw them from.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli/cli.h"
#include "host/lib/error_names.h"
#include "host/lib/frame_files.h"
#include "host/lib/render.h"
#include "host/lib/render_errors.h"

namespace cli {
namespace {

// Numbers from 0 to 1 separated by commas.
bool ParseProgress(const std::string& text, std::vector<double>* values) {
  // Each piece between commas is read on its own: "0,0.5,1" gives 0, 0.5 and 1. Because the loop
  // runs while start equals the text's size, a trailing comma or empty text leaves an empty last
  // piece, which ReadNumber refuses. Values are appended to what *values already holds, so callers
  // clear it first.
  for (size_t start = 0; start <= text.size();) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    double value = 0;
    // Without an overflow flag ReadNumber refuses infinities, and "nan" fails its character check,
    // so each value taken is a finite number in [0, 1].
    if (!ReadNumber(text.substr(start, comma - start), &value) || value < 0 || value > 1)
      return false;
    values->push_back(value);
    start = comma + 1;
  }
  return true;
}

// A whole number from 1 to INT32_MAX, all of `text`.
bool ParseCount(const std::string& text, int32_t* count) {
  int64_t value = 0;
  // ReadWholeNumber refuses blanks, trailing characters and values outside 1..INT32_MAX, so the
  // cast below cannot narrow.
  if (!ReadWholeNumber(text, 1, INT32_MAX, &value)) return false;
  *count = int32_t(value);
  return true;
}

}  // namespace

// Returns 0 when args[*i] is none of the four frame options, leaving *i alone; 1 once the option
// and its value are taken, with *i on the value; -1 after printing the reason. --progress and
// --frames each clear the other's choice, so the last one given wins. --timeline is kept apart,
// and ChooseFrames refuses it alongside either.
int TakeFrameOption(const Args& args, size_t* i, FrameOptions* o) {
  const std::string& a = args[*i];
  if (a != "--progress" && a != "--frames" && a != "--timeline" && a != "--frame-rate") return 0;
  std::string v, error;
  // TakeValue prints its own message when the option is the last argument.
  if (!TakeValue(args, i, &v)) return -1;
  if (a == "--progress") {
    o->progress.clear();
    o->evenCount = 0;
    if (ParseProgress(v, &o->progress)) return 1;
    error = "--progress takes numbers from 0 to 1 separated by commas, such as 0,0.5,1";
  } else if (a == "--frames") {
    o->progress.clear();
    if (ParseCount(v, &o->evenCount)) return 1;
    error = "--frames takes a whole number of frames, 1 or more";
  } else if (a == "--timeline") {
    if (ParseCount(v, &o->timeline)) return 1;
    error = "--timeline takes the transition's length, a whole number of frames, 1 or more";
  } else if (host::ParseFrameRate(v, &o->rate, &error)) {
    return 1;
  }
  // ParseFrameRate's reason quotes the value itself.
  if (a != "--frame-rate") error += " (given: \"" + v + "\")";
  std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
  return -1;
}

// A 0 from the frame options passes the argument on to the clip options, so 0 comes back only when
// neither set knows it.
int TakeFrameOrClipOption(const Args& args, size_t* i, FrameOptions* frames, ClipOptions* clips) {
  const int frameOption = TakeFrameOption(args, i, frames);
  return frameOption ? frameOption : TakeClipOption(args, i, clips);
}

// The sequence is reset first, so nothing from an earlier choice remains. Precedence: a timeline,
// then an even count, then the given progress list, or defaultProgress when none was given.
bool ChooseFrames(const FrameOptions& o, const std::vector<double>& defaultProgress,
                  host::FrameSequence* frames) {
  *frames = host::FrameSequence{};
  frames->rate = o.rate;
  if (o.timeline > 0 && (!o.progress.empty() || o.evenCount > 0)) {
    std::fprintf(stderr,
                 "kelda-host: --timeline renders every frame of the transition; it goes with "
                 "neither --progress nor --frames\n");
    return false;
  }
  // Frames chosen by progress lie on a transition of their own, whose times must fit the editor's
  // clocks as a timeline's do.
  std::string error;
  // Without --timeline, the length checked is the fixed kProgressTransitionLength that --progress
  // and --frames positions lie on.
  if (!host::CheckTransitionLength(o.timeline > 0 ? o.timeline : host::kProgressTransitionLength,
                                   o.rate, &error)) {
    std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
    return false;
  }
  if (o.timeline > 0) {
    frames->kind = host::FrameSequence::Kind::Timeline;
    frames->count = o.timeline;
  } else if (o.evenCount > 0) {
    frames->kind = host::FrameSequence::Kind::Even;
    frames->count = o.evenCount;
  } else {
    frames->progress = o.progress.empty() ? defaultProgress : o.progress;
  }
  return true;
}

// Progress is index over length: frame 12 of 48 reads "frame 12, progress 0.2500". snprintf cuts a
// label longer than the buffer instead of overrunning it.
std::string FrameLabel(const host::FrameSequence& frames, const host::TransitionFrame& frame) {
  char label[64];
  if (frames.kind == host::FrameSequence::Kind::Timeline)
    std::snprintf(label, sizeof label, "frame %d, progress %.4f", frame.index,
                  double(frame.index) / frame.length);
  else
    std::snprintf(label, sizeof label, "progress %.4f", double(frame.index) / frame.length);
  return label;
}

// True only for a rendered picture. A non-zero result is reported before the frame is looked at,
// with the caller's explanation in place of the API's own text when one is given. *failure gets a
// short form, such as "error 3" or "error frame".
bool CheckRenderedFrame(int32_t result, const host::World& frame, bool gpuPath, bool sizeOption,
                        const std::string& label, std::string* failure,
                        const std::string& explained) {
  RenderErrorCode code = 0;
  if (result != 0) {
    // The render call's own failure (the Dissolve plug-in's, or the effect API's out of memory):
    // a result of the host's APIs, not one of the render engine's codes.
    std::fprintf(stderr, "kelda-host: %s: the render failed: %s\n", label.c_str(),
                 explained.empty() ? host::ApiResultText(result).c_str() : explained.c_str());
    *failure = "error " + std::to_string(int(result));
    return false;
  }
  // ReadErrorFrame sorts the output into a picture, an error frame with a legible code, one whose
  // code cannot be read, or one too small to tell apart from a picture.
  switch (host::ReadErrorFrame(frame, gpuPath, &code)) {
    case host::FrameReading::Picture:
      return true;
    case host::FrameReading::ErrorFrame:
      std::fprintf(stderr, "kelda-host: %s: the render failed: error frame %06d, %s\n",
                   label.c_str(), int(code), host::RenderErrorMeaning(code).c_str());
      *failure = "error " + std::to_string(int(code));
      return false;
    case host::FrameReading::IllegibleCode:
      std::fprintf(stderr,
                   "kelda-host: %s: the render failed: error frame whose code does not show at "
                   "%dx%d\n",
                   label.c_str(), frame.def.width, frame.def.height);
      *failure = "error frame";
      return false;
    case host::FrameReading::ErrorColoursOnly:
      std::fprintf(stderr,
                   "kelda-host: %s: a frame of %dx%d in only the error frame's colours: too small "
                   "to show an error code, so it cannot be told from a picture of those "
                   "colours%s\n",
                   label.c_str(), frame.def.width, frame.def.height,
                   sizeOption ? " (a larger --size shows which it is)" : "");
      *failure = "error frame";
      return false;
  }
  // Reached only by a reading outside the four cases above.
  return true;
}

bool ChooseFrameFormat(const Session& s, bool gpu, bool float32, PrPixelFormat* format) {
  std::string error;
  if (!host::ChooseRenderFormat(s.instance, gpu, float32, format, &error)) {
    std::fprintf(stderr, "kelda-host: %s: %s\n", s.name.c_str(), error.c_str());
    return false;
  }
  // Only a note: a CPU request for 8-bit frames that ChooseRenderFormat answered with float still
  // renders, in float.
  if (!gpu && !float32 && *format == PrPixelFormat_BGRA_4444_32f)
    std::fprintf(stderr, "kelda-host: %s takes only 32-bit float frames: rendering in float\n",
                 s.name.c_str());
  return true;
}

// With no path, a sample frame of width by height is made in the format, and which selects the
// sample. A file is read in the format instead, and width and height go unused. A reader's note is
// printed even when the read succeeds.
bool LoadClip(const std::string& path, int which, int32_t width, int32_t height,
              PrPixelFormat format, host::World* world) {
  if (path.empty()) {
    host::MakeWorld(world, width, height, format);
    host::FillSampleFrame(world, which);
    return true;
  }
  std::string error, note;
  const bool read = host::ReadFrameFile(path, format, world, &error, &note);
  if (!note.empty()) std::fprintf(stderr, "kelda-host: %s\n", note.c_str());
  if (!read) std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
  return read;
}

}  // namespace cli
