// graph: a plug-in's custom control (its curve graph) drawn as the Effect Controls panel shows it
// for given parameter values, written as a PNG.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "host/lib/drawing.h"
#include "host/lib/frame_files.h"

namespace cli {
namespace {

const char kGraphUsage[] =
    "usage: kelda-host graph <plugin> [<name>=<value>...] -o out.png [options]\n"
    "  --scale N            draw N times larger (default 1: the control's own size)\n"
    "  --host-version M.m   the host version the plug-in is told (default 12.0)\n";

struct GraphOptions {
  std::string out;
  float scale = 1;
  std::vector<std::string> assignments;
};

bool ParseOptions(const Args& args, GraphOptions* o) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if ((a == "-o" || a == "--out") && hasValue) {
      o->out = args[++i];
    } else if (a == "--scale" && hasValue) {
      o->scale = float(std::atof(args[++i].c_str()));
      if (!(o->scale > 0 && o->scale <= 16)) return false;
    } else if (a == "--host-version" && hasValue) {
      PrAppVersion& v = host::Settings().version;
      if (std::sscanf(args[++i].c_str(), "%d.%d", &v.major, &v.minor) != 2) return false;
    } else if (a.find('=') != std::string::npos && a[0] != '-') {
      o->assignments.push_back(a);
    } else {
      return false;
    }
  }
  return !o->out.empty();
}

}  // namespace

int CommandGraph(const Args& args) {
  GraphOptions o;
  if (args.empty() || args[0] == "--help" || !ParseOptions(args, &o)) {
    std::fputs(kGraphUsage, stderr);
    return 2;
  }
  Session s;
  if (!OpenSession(args[0], &s)) return 1;
  if (!ApplyAssignments(s, o.assignments)) return 1;

  const int32_t control = host::FindCustomControl(s.instance);
  if (control < 0) {
    std::fprintf(stderr, "kelda-host: %s has no custom control\n", args[0].c_str());
    return 1;
  }
  host::CustomUiEvent event;
  event.paramIndex = control;
  const host::CustomUiResult result = host::SendCustomUiEvent(s.instance, event);
  if (s.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE)
    std::fprintf(stderr, "host shows: %s\n", s.instance.outData.return_msg);
  if (result.err != PF_Err_NONE) {
    std::fprintf(stderr, "kelda-host: the draw event failed with error %d\n", result.err);
    return 1;
  }
  if (result.drawing.objectsReleased != result.drawing.objectsMade)
    std::fprintf(stderr, "kelda-host: %d of %d drawing objects were not released\n",
                 result.drawing.objectsMade - result.drawing.objectsReleased,
                 result.drawing.objectsMade);

  const PF_ParamDef& p = s.instance.params[control];
  const DRAWBOT_ColorRGBA panel = {event.panel.red / 65535.f, event.panel.green / 65535.f,
                                   event.panel.blue / 65535.f, 1};
  const host::RgbaPicture picture =
      host::RasteriseDrawing(result.drawing, p.ui_width, p.ui_height, o.scale, panel);
  host::World world;
  host::MakeWorld(&world, picture.width, picture.height, PrPixelFormat_BGRA_4444_8u);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* rgba = picture.At(x, y);
      uint8_t* bgra = world.Row(y) + x * 4;
      bgra[0] = rgba[2];
      bgra[1] = rgba[1];
      bgra[2] = rgba[0];
      bgra[3] = rgba[3];
    }
  std::string error;
  if (!host::WriteFrameFile(o.out, world, &error)) {
    std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %dx%d, %zu drawing operations\n", o.out.c_str(), picture.width, picture.height,
              result.drawing.ops.size());
  return 0;
}

}  // namespace cli
