// graph: a plug-in's custom control (its curve graph) drawn as the Effect Controls panel shows it
// for given parameter values, written as a PNG (a raw frame dump in the Windows build).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "host/cli/usage_by_build.h"
#include "host/lib/drawing.h"
#include "host/lib/frame_files.h"

namespace cli {

const char kGraphUsage[] =
    "usage: kelda-host graph <plugin> [<name>=<value>...] -o out" KELDA_USAGE_EXTENSION
    " [options]\n"
    "  --scale N            draw N times larger (default 1: the control's own size)\n"
    "  --host-version M.m   the host version the plug-in is told (default 12.0)\n";

namespace {

// Filled by ParseOptions. After a successful parse, out is not empty, scale lies in (0, 16], and
// assignments keep their command-line order for ApplyAssignments once the session is open.
struct GraphOptions {
  std::string out;
  float scale = 1;
  std::vector<std::string> assignments;
};

// false, with a message, for an option that is unknown, lacks its value or has one the host
// cannot read.
bool ParseOptions(const Args& args, GraphOptions* o) {
  // The loop starts at 1 because args[0] is the plug-in, which OpenSession takes later.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An argument holding '=' that does not start with '-' is a <name>=<value> assignment, so
    // "-o=x" is refused as an unknown option.
    if (a.find('=') != std::string::npos && a[0] != '-') {
      o->assignments.push_back(a);
      continue;
    }
    if (a != "-o" && a != "--out" && a != "--scale" && a != "--host-version") {
      std::fprintf(stderr, "kelda-host: graph has no option %s\n", a.c_str());
      return false;
    }
    std::string v;
    // TakeValue moves i onto the option's value, so the loop goes on after it.
    if (!TakeValue(args, &i, &v)) return false;
    double scale = 0;
    int64_t major = 0, minor = 0;
    const size_t dot = v.find('.');
    if (a == "--scale") {
      if (!ReadNumber(v, &scale) || !(scale > 0 && scale <= 16))
        return RefuseOption(a, "a number above 0 and at most 16", v);
      o->scale = float(scale);
    } else if (a == "--host-version") {
      // "12.0" splits at the dot into major 12 and minor 0; "12", which has no dot, is refused.
      if (dot == std::string::npos || !ReadWholeNumber(v.substr(0, dot), 0, INT32_MAX, &major) ||
          !ReadWholeNumber(v.substr(dot + 1), 0, INT32_MAX, &minor))
        return RefuseOption(a, "M.m, such as 12.0", v);
      // This goes into the host's settings while parsing, before OpenSession below, so the plug-in
      // is told this version when the session opens.
      host::Settings().version = PrAppVersion{int32_t(major), int32_t(minor)};
    } else {
      if (!CheckOutputPath(a, v)) return false;
      o->out = v;
    }
  }
  // Checked after every argument is read, so -o may come anywhere on the line.
  if (o->out.empty()) {
    std::fprintf(stderr, "kelda-host: graph needs -o\n");
    return false;
  }
  return true;
}

}  // namespace

int CommandGraph(const Args& args) {
  if (args.empty()) {
    std::fprintf(stderr, "kelda-host: graph needs a plug-in\n%s", kGraphUsage);
    return 2;
  }
  GraphOptions o;
  if (!ParseOptions(args, &o)) {
    std::fputs("kelda-host graph --help lists the options\n", stderr);
    return 2;
  }
  Session s;
  if (!OpenSession(args[0], &s)) return 1;
  if (!ApplyAssignments(s, o.assignments)) return 1;

  // A negative index means the plug-in has no custom control.
  const int32_t control = host::FindCustomControl(s.instance);
  if (control < 0) {
    std::fprintf(stderr, "kelda-host: %s has no custom control\n", args[0].c_str());
    return 1;
  }
  host::CustomUiEvent event;
  event.paramIndex = control;
  const host::CustomUiResult result = host::SendCustomUiEvent(s.instance, event);
  // The plug-in's message is shown even when the event succeeded, before err is checked.
  if (s.instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE)
    std::fprintf(stderr, "host shows: %s\n", s.instance.outData.return_msg);
  if (result.err != PF_Err_NONE) {
    std::fprintf(stderr, "kelda-host: the draw event failed with error %d\n", result.err);
    return 1;
  }
  // Unreleased drawing objects give only a warning; the graph is still written.
  if (result.drawing.objectsReleased != result.drawing.objectsMade)
    std::fprintf(stderr, "kelda-host: %d of %d drawing objects were not released\n",
                 result.drawing.objectsMade - result.drawing.objectsReleased,
                 result.drawing.objectsMade);

  const PF_ParamDef& p = s.instance.params[control];
  // Panel channels are 16-bit: 65535 becomes 1.0 and 32768 about 0.5.
  const DRAWBOT_ColorRGBA panel = {event.panel.red / 65535.f, event.panel.green / 65535.f,
                                   event.panel.blue / 65535.f, 1};
  // The control's ui_width by ui_height is drawn scale times larger, over the panel colour.
  const host::RgbaPicture picture =
      host::RasteriseDrawing(result.drawing, p.ui_width, p.ui_height, o.scale, panel);
  // A small --scale on a small control can leave no pixel in width or height.
  if (picture.width == 0 || picture.height == 0) {
    std::fprintf(stderr,
                 "kelda-host: --scale %g leaves no pixel of the %d x %d graph: a larger scale "
                 "is needed\n",
                 o.scale, p.ui_width, p.ui_height);
    return 1;
  }
  host::World world;
  host::MakeWorld(&world, picture.width, picture.height, PrPixelFormat_BGRA_4444_8u);
  // The picture is RGBA and the 8-bit world is BGRA, so red and blue swap while green and alpha
  // stay.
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
  // This summary is printed only after the file is written.
  Print("%s: %dx%d, %zu drawing operations\n", o.out.c_str(), picture.width, picture.height,
        result.drawing.ops.size());
  return 0;
}

}  // namespace cli
