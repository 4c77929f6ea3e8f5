// sheet: a contact sheet of a transition, one row per parameter setting and one column per
// frame, rendered from the sample clips (or two images) into one PNG (a raw frame dump in the
// Windows build).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "host/cli/usage_by_build.h"
#include "host/lib/frame_files.h"
#include "host/lib/frame_limits.h"
#include "host/lib/gpu_device_frameworks.h"
#include "host/lib/render.h"

namespace cli {

const char kSheetUsage[] =
    "usage: kelda-host sheet <plugin> [options] --out sheet" KELDA_USAGE_EXTENSION "\n"
    KELDA_USAGE_CLIP_FILES
    "  --size WxH           size of each tile (default 192x108); the sheet is at most 16384\n"
    "                       pixels a side\n"
    "  --progress P[,P...]  one column per value (default 0,0.25,0.5,0.75,1)\n"
    "  --frames N           N columns evenly from progress 0 to 1 instead\n"
    "  --timeline D         one column per frame of a transition D frames long, each at the\n"
    "                       time the editor gives that frame\n"
    "  --frame-rate R       frames per second of the timeline: 25 (default), 29.97, 30000/1001\n"
    "  --row SETTINGS       one row: <name>=<value> assignments separated by ';' on top of the\n"
    "                       defaults; an empty SETTINGS is the defaults (default: one such row)\n"
    "  --gap N              pixels between tiles (default 4)\n"
    KELDA_USAGE_SHEET_OUT
    "  --float              render 32-bit float frames (the sheet shows them clamped to 8 bits)\n";

namespace {

struct SheetOptions {
  ClipOptions clips{"", "", "", 192, 108};
  int32_t gap = 4;
  bool floatFrames = false;
  FrameOptions frames;
  std::vector<std::string> rows;
};

// false, with a message, for an option that is unknown, lacks its value or has one the host
// cannot read.
bool ParseOptions(const Args& args, SheetOptions* o) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const int shared = TakeFrameOrClipOption(args, &i, &o->frames, &o->clips);
    if (shared < 0) return false;
    if (shared > 0) continue;
    std::string v;
    int64_t gap = 0;
    if (a == "--float") {
      o->floatFrames = true;
    } else if (a == "--row") {
      if (!TakeValue(args, &i, &v)) return false;
      o->rows.push_back(v);
    } else if (a == "--gap") {
      if (!TakeValue(args, &i, &v)) return false;
      if (!ReadWholeNumber(v, 0, int64_t(host::kMaxFrameSide), &gap))
        return RefuseOption(a, "a whole number of pixels from 0 to " +
                                   std::to_string(host::kMaxFrameSide),
                            v);
      o->gap = int32_t(gap);
    } else {
      std::fprintf(stderr, "kelda-host: sheet has no option %s\n", a.c_str());
      return false;
    }
  }
  if (o->rows.empty()) o->rows.push_back("");
  if (o->clips.out.empty()) {
    std::fprintf(stderr, "kelda-host: sheet needs --out\n");
    return false;
  }
  return true;
}

// false, with a message, when a sheet of this many tiles of width x height would have a side
// beyond host::kMaxFrameSide, the most the host reads back or makes. It advises what would make
// a long side shorter: fewer columns (frames) for its width, fewer rows for its height, a
// smaller --size only where the tiles are the sample clips' (an image clip gives the tiles its
// own size), and a smaller --gap.
bool CheckSheetSize(size_t columns, size_t rows, int32_t width, int32_t height, int32_t gap,
                    bool sampleTiles) {
  const uint64_t wide = columns * (uint64_t(width) + uint64_t(gap)) + uint64_t(gap);
  const uint64_t high = rows * (uint64_t(height) + uint64_t(gap)) + uint64_t(gap);
  const bool tooWide = wide > host::kMaxFrameSide, tooHigh = high > host::kMaxFrameSide;
  if (!tooWide && !tooHigh) return true;
  std::vector<std::string> advice;
  if (tooWide && columns > 1) advice.push_back("fewer frames");
  if (tooHigh && rows > 1) advice.push_back("fewer rows");
  if (sampleTiles) advice.push_back("a smaller --size");
  if (gap > 0) advice.push_back("a smaller --gap");
  std::string advised;
  for (size_t i = 0; i < advice.size(); ++i)
    advised += (i == 0 ? "" : i + 1 == advice.size() ? " or " : ", ") + advice[i];
  std::fprintf(stderr,
               "kelda-host: a sheet of %zu x %zu tiles of %dx%d would be %llu x %llu pixels; "
               "sheets of at most %llu pixels a side are made: %s\n",
               columns, rows, width, height, static_cast<unsigned long long>(wide),
               static_cast<unsigned long long>(high),
               static_cast<unsigned long long>(host::kMaxFrameSide), advised.c_str());
  return false;
}

// One row's assignments applied as a user makes them, to a session at the plug-in's defaults on
// a layer of the tiles' size.
bool ApplyRow(const std::string& settings, int32_t width, int32_t height, Session* s) {
  host::PlaceOnLayer(s->instance, width, height);
  std::vector<std::string> assignments;
  for (size_t start = 0; start <= settings.size();) {
    size_t end = settings.find(';', start);
    if (end == std::string::npos) end = settings.size();
    if (end > start) assignments.push_back(settings.substr(start, end - start));
    start = end + 1;
  }
  return ApplyAssignments(*s, assignments);
}

// Copies `tile` into the 8-bit sheet with its top left corner at (x, y), float channels clamped
// and rounded into 8 bits.
void Place(const host::World& tile, int32_t x, int32_t y, host::World* sheet) {
  host::World bytes;
  host::ConvertWorld(tile, PrPixelFormat_BGRA_4444_8u, &bytes);
  for (int32_t row = 0; row < bytes.def.height; ++row)
    std::memcpy(sheet->Row(y + row) + int64_t(x) * 4, bytes.Row(row), size_t(bytes.RowBytesUsed()));
}

}  // namespace

int CommandSheet(const Args& args) {
  if (args.empty()) {
    std::fprintf(stderr, "kelda-host: sheet needs a plug-in\n%s", kSheetUsage);
    return 2;
  }
  SheetOptions o;
  host::FrameSequence frames;
  if (!ParseOptions(args, &o) || !ChooseFrames(o.frames, {0.0, 0.25, 0.5, 0.75, 1.0}, &frames)) {
    std::fputs("kelda-host sheet --help lists the options\n", stderr);
    return 2;
  }
  const size_t columns = host::FrameCount(frames), rows = o.rows.size();
  // The tiles take clip A's size: the sample clips' is known before they are made, an image
  // file's once it is read (below).
  const bool sampleTiles = o.clips.clipA.empty();
  if (sampleTiles && !CheckSheetSize(columns, rows, o.clips.width, o.clips.height, o.gap, true))
    return 2;
  // The sheet is written once, after its last tile: a folder that cannot take it, or a name
  // that is a clip's file, stops the run before the first.
  if (!CheckOutputFiles(1, [&o](size_t) { return o.clips.out; }, o.clips)) return 1;
  host::ForgoOpenClDevices();  // the sheet renders on the effect path
  host::World clipA, clipB, sheet;
  PrPixelFormat format = PrPixelFormat_BGRA_4444_8u;
  for (int32_t r = 0; r < int32_t(rows); ++r) {
    Session s;
    if (!OpenSession(args[0], &s)) return 1;
    if (r == 0) {
      // The clips in the format the plug-in takes, learnt at its global setup.
      if (!ChooseFrameFormat(s, false, o.floatFrames, &format) ||
          !LoadClip(o.clips.clipA, 0, o.clips.width, o.clips.height, format, &clipA) ||
          !LoadClip(o.clips.clipB, 1, o.clips.width, o.clips.height, format, &clipB))
        return 1;
      if (!sampleTiles &&
          !CheckSheetSize(columns, rows, clipA.def.width, clipA.def.height, o.gap, false))
        return 2;
      host::MakeWorld(&sheet, int32_t(columns) * clipA.def.width + int32_t(columns + 1) * o.gap,
                      int32_t(rows) * clipA.def.height + int32_t(rows + 1) * o.gap,
                      PrPixelFormat_BGRA_4444_8u);
      for (int32_t y = 0; y < sheet.def.height; ++y)
        for (int32_t x = 0; x < sheet.def.width; ++x) {
          uint8_t* p = sheet.Row(y) + int64_t(x) * 4;
          p[0] = p[1] = p[2] = 32, p[3] = 255;
        }
    }
    const int32_t tileW = clipA.def.width, tileH = clipA.def.height;
    if (!ApplyRow(o.rows[size_t(r)], tileW, tileH, &s)) return 1;
    for (int32_t c = 0; c < int32_t(columns); ++c) {
      host::World tile;
      host::MakeWorld(&tile, tileW, tileH, format);
      const host::TransitionFrame frame = host::FrameAt(frames, size_t(c));
      const PF_Err err = host::RenderEffectFrame(s.instance, &clipA, &clipB, &tile,
                                                 host::EffectTimeOf(frame));
      // A sheet with a failed frame in it is not written.
      std::string failure;
      if (!CheckRenderedFrame(err, tile, false, sampleTiles,
                              "row " + std::to_string(r + 1) + ", " + FrameLabel(frames, frame),
                              &failure))
        return 1;
      Place(tile, o.gap + c * (tileW + o.gap), o.gap + r * (tileH + o.gap), &sheet);
      std::fprintf(stderr, "[%zu/%zu] row %d, %s\n", size_t(r) * columns + size_t(c) + 1,
                   rows * columns, r + 1,
                   FrameLabel(frames, frame).c_str());
    }
    host::SendCommand(s.instance, PF_Cmd_GLOBAL_SETDOWN);
  }
  std::string error;
  if (!host::WriteFrameFile(o.clips.out, sheet, &error)) {
    std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace cli
