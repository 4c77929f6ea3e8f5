// kelda-host: the bundled host on the command line.
//
//   kelda-host list
//   kelda-host info <plugin>                      PiPL, global setup and the parameter list
//   kelda-host set <plugin> <name>=<value>...     change parameters the way a user does
//   kelda-host press <plugin> <button>            press a button
//
// <plugin> is a path, a match name (AE_Kelda_Warp) or a short name (warp). Parameter names may be
// qualified by their group ("Timed Motion Controls/Move") or given as "#<index>".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/lib/describe.h"
#include "host/lib/host_app.h"
#include "host/lib/pipl.h"
#include "host/lib/plugin_library.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kelda-host list\n"
               "       kelda-host info <plugin>\n"
               "       kelda-host set <plugin> <name>=<value>...\n"
               "       kelda-host press <plugin> <button>\n");
  return 2;
}

struct Session {
  host::PluginLibrary plugin;
  host::EffectInstance instance;
};

bool Open(const std::string& name, Session* s) {
  std::string error;
  if (!host::LoadPlugin(host::ResolvePluginPath(name), &s->plugin, &error)) {
    std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
    return false;
  }
  s->instance.plugin = &s->plugin;
  PF_Err err = host::SendGlobalSetup(s->instance);
  if (err) std::fprintf(stderr, "global setup: error %d %s\n", err, s->instance.outData.return_msg);
  err = host::SendParamsSetup(s->instance);
  if (err) std::fprintf(stderr, "parameter setup: error %d\n", err);
  if (s->instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE)
    std::fprintf(stderr, "host shows: %s\n", s->instance.outData.return_msg);
  // The host sends this once the panel shows the effect.
  host::SendUpdateParamsUi(s->instance);
  return true;
}

int Find(const Session& s, const std::string& name) {
  if (!name.empty() && name[0] == '#') return std::atoi(name.c_str() + 1);
  return host::FindParam(s.instance, name);
}

// Writes a value typed by a user into the host's copy of the parameter.
bool SetValue(PF_ParamDef& p, const std::string& text, const host::EffectInstance& instance) {
  const char* v = text.c_str();
  switch (p.param_type) {
    case PF_Param_FLOAT_SLIDER:
      p.u.fs_d.value = std::atof(v);
      return true;
    case PF_Param_ANGLE:
      p.u.ad.value = PF_Fixed(std::atof(v) * 65536.0);
      return true;
    case PF_Param_CHECKBOX:
      p.u.bd.value = text == "on" || text == "1" || text == "true";
      return true;
    case PF_Param_POPUP: {
      // An item's text or its 1-based number.
      int n = 1;
      for (const char* item = p.u.pd.namesptr; item && *item; ++n) {
        const char* bar = std::strchr(item, '|');
        size_t len = bar ? size_t(bar - item) : std::strlen(item);
        if (text.size() == len && text.compare(0, len, item, len) == 0) {
          p.u.pd.value = n;
          return true;
        }
        item = bar ? bar + 1 : item + len;
      }
      p.u.pd.value = std::atoi(v);
      return p.u.pd.value >= 1 && p.u.pd.value <= p.u.pd.num_choices;
    }
    case PF_Param_POINT: {
      // Layer pixels, as the user drags the point.
      double x = 0, y = 0;
      if (std::sscanf(v, "%lf,%lf", &x, &y) != 2) return false;
      p.u.td.x_value = PF_Fixed(x * 65536.0);
      p.u.td.y_value = PF_Fixed(y * 65536.0);
      return true;
    }
    case PF_Param_COLOR: {
      unsigned r = 0, g = 0, b = 0;
      if (std::sscanf(v, "#%02x%02x%02x", &r, &g, &b) != 3) return false;
      p.u.cd.value = PF_Pixel{255, uint8_t(r), uint8_t(g), uint8_t(b)};
      return true;
    }
    default:
      return false;
  }
}

void PrintParams(const host::EffectInstance& instance) {
  for (size_t i = 0; i < instance.params.size(); ++i)
    std::printf("%s\n", host::DescribeParam(int(i), instance.params[i]).c_str());
}

void PrintUiUpdates(const host::EffectInstance& instance, size_t from) {
  for (size_t i = from; i < instance.uiUpdates.size(); ++i) {
    const host::UiUpdate& u = instance.uiUpdates[i];
    std::printf("  host control updated: %s\n", host::DescribeParam(u.index, u.def).c_str());
  }
  if (instance.outData.out_flags & PF_OutFlag_REFRESH_UI) std::printf("  host redraws the panel\n");
}

int Info(const std::string& name) {
  Session s;
  if (!Open(name, &s)) return 1;
  host::Pipl pipl;
  std::string error;
  if (host::ReadPiplFile(s.plugin.piplPath, &pipl, &error))
    std::printf("PiPL %s\n%s", s.plugin.piplPath.c_str(), host::DescribePipl(pipl).c_str());
  else
    std::printf("PiPL: %s\n", error.c_str());
  std::printf("parameters (%d):\n", s.instance.numParams);
  PrintParams(s.instance);
  return 0;
}

int Set(const std::string& name, const std::vector<std::string>& assignments) {
  Session s;
  if (!Open(name, &s)) return 1;
  for (const std::string& a : assignments) {
    size_t eq = a.find('=');
    if (eq == std::string::npos) return Usage();
    int index = Find(s, a.substr(0, eq));
    if (index < 1 || index >= int(s.instance.params.size()) ||
        !SetValue(s.instance.params[index], a.substr(eq + 1), s.instance)) {
      std::fprintf(stderr, "kelda-host: cannot set %s\n", a.c_str());
      return 1;
    }
    size_t from = s.instance.uiUpdates.size();
    std::printf("%s\n", host::DescribeParam(index, s.instance.params[index]).c_str());
    PF_Err err = host::SendUserChangedParam(s.instance, index);
    PrintUiUpdates(s.instance, from);
    if (err) std::printf("  error %d\n", err);
  }
  return 0;
}

int Press(const std::string& name, const std::string& button) {
  Session s;
  if (!Open(name, &s)) return 1;
  int index = Find(s, button);
  if (index < 1 || index >= int(s.instance.params.size()) ||
      s.instance.params[index].param_type != PF_Param_BUTTON) {
    std::fprintf(stderr, "kelda-host: no button %s\n", button.c_str());
    return 1;
  }
  PF_Err err = host::SendUserChangedParam(s.instance, index);
  PrintUiUpdates(s.instance, 0);
  if (err) std::printf("  error %d\n", err);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "list") {
    for (const std::string& path : host::ListPlugins()) std::printf("%s\n", path.c_str());
    return 0;
  }
  if (argc < 3) return Usage();
  if (command == "info") return Info(argv[2]);
  if (command == "set") return Set(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  if (command == "press" && argc == 4) return Press(argv[2], argv[3]);
  return Usage();
}
