// sheet: a contact sheet of a transition, one row per parameter setting and one column per
// frame, rendered from the sample clips (or two images) into one PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "host/lib/frame_files.h"
#include "host/lib/render.h"

namespace cli {
namespace {

const char kSheetUsage[] =
    "usage: kelda-host sheet <plugin> [options] --out sheet.png\n"
    "  --a FILE, --b FILE   clips A and B (PNG, EXR or raw); default: the built-in sample clips\n"
    "  --size WxH           size of each tile (default 192x108)\n"
    "  --progress P[,P...]  one column per value (default 0,0.25,0.5,0.75,1)\n"
    "  --frames N           N columns evenly from progress 0 to 1 instead\n"
    "  --timeline D         one column per frame of a transition D frames long, each at the\n"
    "                       time the editor gives that frame\n"
    "  --frame-rate R       frames per second of the timeline: 25 (default), 29.97, 30000/1001\n"
    "  --row SETTINGS       one row: <name>=<value> assignments separated by ';' on top of the\n"
    "                       defaults; an empty SETTINGS is the defaults (default: one such row)\n"
    "  --gap N              pixels between tiles (default 4)\n"
    "  --float              render 32-bit float frames (the sheet shows them clamped to 8 bits)\n";

struct SheetOptions {
  std::string clipA, clipB, out;
  int32_t width = 192, height = 108, gap = 4;
  bool floatFrames = false;
  FrameOptions frames;
  std::vector<std::string> rows;
};

bool ParseOptions(const Args& args, SheetOptions* o) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const int frameOption = TakeFrameOption(args, &i, &o->frames);
    if (frameOption < 0) return false;
    if (frameOption > 0) continue;
    if (a == "--float") {
      o->floatFrames = true;
      continue;
    }
    if (i + 1 >= args.size()) return false;
    const std::string& v = args[++i];
    if (a == "--a") {
      o->clipA = v;
    } else if (a == "--b") {
      o->clipB = v;
    } else if (a == "--out") {
      o->out = v;
    } else if (a == "--size") {
      if (std::sscanf(v.c_str(), "%dx%d", &o->width, &o->height) != 2 || o->width < 1 ||
          o->height < 1)
        return false;
    } else if (a == "--gap") {
      o->gap = std::atoi(v.c_str());
      if (o->gap < 0) return false;
    } else if (a == "--row") {
      o->rows.push_back(v);
    } else {
      return false;
    }
  }
  if (o->rows.empty()) o->rows.push_back("");
  return !o->out.empty();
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
  SheetOptions o;
  std::vector<host::TransitionFrame> frames;
  if (args.empty() || args[0] == "--help" || !ParseOptions(args, &o) ||
      !ChooseFrames(o.frames, {0.0, 0.25, 0.5, 0.75, 1.0}, &frames)) {
    std::fputs(kSheetUsage, stderr);
    return 2;
  }
  const int32_t columns = int32_t(frames.size()), rows = int32_t(o.rows.size());
  host::World clipA, clipB, sheet;
  PrPixelFormat format = PrPixelFormat_BGRA_4444_8u;
  for (int32_t r = 0; r < rows; ++r) {
    Session s;
    if (!OpenSession(args[0], &s)) return 1;
    if (r == 0) {
      // The clips in the format the plug-in takes, learnt at its global setup.
      if (!ChooseFrameFormat(s, false, o.floatFrames, &format) ||
          !LoadClip(o.clipA, 0, o.width, o.height, format, &clipA) ||
          !LoadClip(o.clipB, 1, o.width, o.height, format, &clipB))
        return 1;
      host::MakeWorld(&sheet, columns * clipA.def.width + (columns + 1) * o.gap,
                      rows * clipA.def.height + (rows + 1) * o.gap, PrPixelFormat_BGRA_4444_8u);
      for (int32_t y = 0; y < sheet.def.height; ++y)
        for (int32_t x = 0; x < sheet.def.width; ++x) {
          uint8_t* p = sheet.Row(y) + int64_t(x) * 4;
          p[0] = p[1] = p[2] = 32, p[3] = 255;
        }
    }
    const int32_t tileW = clipA.def.width, tileH = clipA.def.height;
    if (!ApplyRow(o.rows[size_t(r)], tileW, tileH, &s)) return 1;
    for (int32_t c = 0; c < columns; ++c) {
      host::World tile;
      host::MakeWorld(&tile, tileW, tileH, format);
      const PF_Err err = host::RenderEffectFrame(s.instance, &clipA, &clipB, &tile,
                                                 host::EffectTimeOf(frames[size_t(c)]));
      if (err != PF_Err_NONE) {
        std::fprintf(stderr, "kelda-host: render error %d\n", err);
        return 1;
      }
      Place(tile, o.gap + c * (tileW + o.gap), o.gap + r * (tileH + o.gap), &sheet);
      std::fprintf(stderr, "[%d/%d] row %d, %s\n", r * columns + c + 1, rows * columns, r + 1,
                   FrameLabel(o.frames, frames[size_t(c)]).c_str());
    }
    host::SendCommand(s.instance, PF_Cmd_GLOBAL_SETDOWN);
  }
  std::string error;
  if (!host::WriteFrameFile(o.out, sheet, &error)) {
    std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace cli
