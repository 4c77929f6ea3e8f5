// Reading what a user typed on the command line: numbers, frame sizes and output paths, each
// read whole, so that "2abc" is not 2 and "nan" is not a number.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/cli/cli.h"
#include "host/lib/frame_files.h"
#include "host/lib/frame_limits.h"
#include "host/lib/whole_file.h"

namespace cli {

bool ReadWholeNumber(const std::string& text, int64_t least, int64_t most, int64_t* value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const long long read = std::strtoll(text.c_str(), &end, 10);
  if (*end || errno == ERANGE || read < least || read > most) return false;
  *value = read;
  return true;
}

bool ReadNumber(const std::string& text, double* value, bool* overflowed) {
  if (overflowed) *overflowed = false;
  // strtod also reads hexadecimal ("0x10", "0x1p3"), "inf", "nan" and leading blanks.
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
    return false;
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  if (*end) return false;
  // Of decimal numbers, only one too large for a double reads as an infinity.
  if (std::isinf(read)) {
    if (!overflowed) return false;
    *overflowed = true;
  }
  *value = read;
  return true;
}

bool ReadFrameSize(const std::string& text, int32_t* width, int32_t* height) {
  const size_t x = text.find('x');
  int64_t w = 0, h = 0;
  if (x == std::string::npos ||
      !ReadWholeNumber(text.substr(0, x), 1, int64_t(host::kMaxFrameSide), &w) ||
      !ReadWholeNumber(text.substr(x + 1), 1, int64_t(host::kMaxFrameSide), &h))
    return false;
  *width = int32_t(w);
  *height = int32_t(h);
  return true;
}

bool TakeValue(const Args& args, size_t* i, std::string* value) {
  if (*i + 1 >= args.size()) {
    std::fprintf(stderr, "kelda-host: %s needs a value\n", args[*i].c_str());
    return false;
  }
  *value = args[++*i];
  return true;
}

int TakeClipOption(const Args& args, size_t* i, ClipOptions* o) {
  const std::string& a = args[*i];
  if (a != "--a" && a != "--b" && a != "--out" && a != "--size") return 0;
  std::string v;
  if (!TakeValue(args, i, &v)) return -1;
  if (a == "--a" || a == "--b") {
    // An empty name is what an unset shell variable gives: it names no file, and never stands
    // for the sample clip that leaving the option out gives.
    if (v.empty()) {
      RefuseOption(a, "the name of an image file", v);
      return -1;
    }
    (a == "--a" ? o->clipA : o->clipB) = v;
  } else if (a == "--out") {
    if (!CheckOutputPath(a, v)) return -1;
    o->out = v;
  } else if (!ReadFrameSize(v, &o->width, &o->height)) {
    RefuseOption(a, "WxH, each side a whole number from 1 to " +
                        std::to_string(host::kMaxFrameSide) + " pixels",
                 v);
    return -1;
  }
  return 1;
}

bool RefuseOption(const std::string& option, const std::string& what, const std::string& text) {
  std::fprintf(stderr, "kelda-host: %s takes %s (given: \"%s\")\n", option.c_str(), what.c_str(),
               text.c_str());
  return false;
}

bool CheckOutputPath(const std::string& option, const std::string& path) {
  std::string error;
  if (host::CheckFrameFileName(path, &error)) return true;
  std::fprintf(stderr, "kelda-host: %s %s\n", option.c_str(), error.c_str());
  return false;
}

bool CheckOutputFiles(size_t count, const host::FileNames& nameOf, const ClipOptions& clips) {
  std::string error;
  if (!host::CheckWholeFiles(count, nameOf, &error)) {
    std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
    return false;
  }
  // A frame written over a clip would take the user's file: the clip would be lost. Only a name
  // that exists can be a clip's; a clip that does not exist is left to the reader. On Linux the
  // files are compared by device and inode, from stat: nothing is opened.
  const struct {
    const char* which;
    const char* option;
    const std::string& path;
  } read[] = {{"A", "--a", clips.clipA}, {"B", "--b", clips.clipB}};
  for (size_t index = 0; index < count; ++index) {
    const std::string path = nameOf(index);
    for (const auto& clip : read) {
      std::error_code none;
      if (clip.path.empty() || !std::filesystem::equivalent(path, clip.path, none)) continue;
      std::fprintf(stderr, "kelda-host: %s: the run would write over clip %s (%s %s)\n",
                   path.c_str(), clip.which, clip.option, clip.path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace cli
