// sheet: a contact sheet of a transition, one row per parameter setting and one column per
// progress value, rendered from the sample clips (or two images) into one PNG.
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
    "  --a FILE, --b FILE   clips A and B (PNG); default: the built-in sample clips\n"
    "  --size WxH           size of each tile (default 192x108)\n"
    "  --progress P[,P...]  one column per value (default 0,0.25,0.5,0.75,1)\n"
    "  --row SETTINGS       one row: <name>=<value> assignments separated by ';' on top of the\n"
    "                       defaults; an empty SETTINGS is the defaults (default: one such row)\n"
    "  --gap N              pixels between tiles (default 4)\n"
    "  --float              render 32-bit float frames (the sheet shows them clamped to 8 bits)\n";

struct SheetOptions {
  std::string clipA, clipB, out;
  int32_t width = 192, height = 108, gap = 4;
  bool floatFrames = false;
  std::vector<double> progress;
  std::vector<std::string> rows;
};

bool ParseProgress(const std::string& text, std::vector<double>* values) {
  for (const char* p = text.c_str(); *p;) {
    char* end = nullptr;
    values->push_back(std::strtod(p, &end));
    if (end == p) return false;
    p = *end == ',' ? end + 1 : end;
  }
  return !values->empty();
}

bool ParseOptions(const Args& args, SheetOptions* o) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    } else if (a == "--progress") {
      if (!ParseProgress(v, &o->progress)) return false;
    } else if (a == "--row") {
      o->rows.push_back(v);
    } else {
      return false;
    }
  }
  if (o->progress.empty()) o->progress = {0.0, 0.25, 0.5, 0.75, 1.0};
  if (o->rows.empty()) o->rows.push_back("");
  return !o->out.empty();
}

// A session at the plug-in's defaults on a layer of the tiles' size, with one row's assignments
// applied as a user makes them.
bool OpenRow(const std::string& plugin, const std::string& settings, int32_t width,
             int32_t height, Session* s) {
  if (!OpenSession(plugin, s)) return false;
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

PrPixelFormat FrameFormat(const SheetOptions& o) {
  return o.floatFrames ? PrPixelFormat_BGRA_4444_32f : PrPixelFormat_BGRA_4444_8u;
}

bool LoadClip(const std::string& path, int which, const SheetOptions& o, host::World* world) {
  if (path.empty()) {
    host::MakeWorld(world, o.width, o.height, FrameFormat(o));
    host::FillSampleFrame(world, which);
    return true;
  }
  std::string error;
  if (host::ReadFrameFile(path, FrameFormat(o), world, &error)) return true;
  std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
  return false;
}

// Copies `tile` into the 8-bit sheet with its top left corner at (x, y); float channels are
// clamped to [0, 1] and rounded.
void Place(const host::World& tile, int32_t x, int32_t y, host::World* sheet) {
  for (int32_t row = 0; row < tile.def.height; ++row) {
    uint8_t* to = sheet->Row(y + row) + int64_t(x) * 4;
    if (tile.format == PrPixelFormat_BGRA_4444_8u) {
      std::memcpy(to, tile.Row(row), size_t(tile.def.width) * 4);
      continue;
    }
    const float* from = reinterpret_cast<const float*>(tile.Row(row));
    for (int32_t i = 0; i < tile.def.width * 4; ++i) {
      const float v = from[i] > 0 ? (from[i] < 1 ? from[i] : 1) : 0;
      to[i] = uint8_t(v * 255 + 0.5f);
    }
  }
}

}  // namespace

int CommandSheet(const Args& args) {
  SheetOptions o;
  if (args.empty() || args[0] == "--help" || !ParseOptions(args, &o)) {
    std::fputs(kSheetUsage, stderr);
    return 2;
  }
  host::World clipA, clipB;
  if (!LoadClip(o.clipA, 0, o, &clipA) || !LoadClip(o.clipB, 1, o, &clipB)) return 1;
  const int32_t tileW = clipA.def.width, tileH = clipA.def.height;
  const int32_t columns = int32_t(o.progress.size()), rows = int32_t(o.rows.size());

  host::World sheet;
  host::MakeWorld(&sheet, columns * tileW + (columns + 1) * o.gap,
                  rows * tileH + (rows + 1) * o.gap, PrPixelFormat_BGRA_4444_8u);
  for (int32_t y = 0; y < sheet.def.height; ++y)
    for (int32_t x = 0; x < sheet.def.width; ++x) {
      uint8_t* p = sheet.Row(y) + int64_t(x) * 4;
      p[0] = p[1] = p[2] = 32, p[3] = 255;
    }

  for (int32_t r = 0; r < rows; ++r) {
    Session s;
    if (!OpenRow(args[0], o.rows[size_t(r)], tileW, tileH, &s)) return 1;
    for (int32_t c = 0; c < columns; ++c) {
      host::World tile;
      host::MakeWorld(&tile, tileW, tileH, FrameFormat(o));
      const PF_Err err = host::RenderEffectFrame(s.instance, &clipA, &clipB, &tile,
                                                 host::TimeAtProgress(o.progress[size_t(c)]));
      if (err != PF_Err_NONE) {
        std::fprintf(stderr, "kelda-host: render error %d\n", err);
        return 1;
      }
      Place(tile, o.gap + c * (tileW + o.gap), o.gap + r * (tileH + o.gap), &sheet);
      std::fprintf(stderr, "[%d/%d] row %d, progress %.4f\n", r * columns + c + 1, rows * columns,
                   r + 1, o.progress[size_t(c)]);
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
