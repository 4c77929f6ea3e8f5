#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli/cli.h"
#include "host/lib/pipl.h"

namespace cli {

bool OpenSession(const std::string& name, Session* s) {
  std::string error;
  if (!host::LoadPlugin(host::ResolvePluginPath(name), &s->plugin, &error)) {
    std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
    return false;
  }
  s->instance.plugin = &s->plugin;
  host::Pipl pipl;
  if (host::ReadPluginPipl(s->plugin, &pipl, &error)) {
    s->name = pipl.PascalString("name");
    s->matchName = pipl.PascalString("eMNA");
  }
  if (s->name.empty()) s->name = s->plugin.path;
  PF_Err err = host::SendGlobalSetup(s->instance);
  if (err) std::fprintf(stderr, "global setup: error %d %s\n", err, s->instance.outData.return_msg);
  err = host::SendParamsSetup(s->instance);
  if (err) std::fprintf(stderr, "parameter setup: error %d\n", err);
  if (s->instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE)
    std::fprintf(stderr, "host shows: %s\n", s->instance.outData.return_msg);
  // The editor sends this once the panel shows the effect.
  host::SendUpdateParamsUi(s->instance);
  return true;
}

int FindParam(const Session& s, const std::string& name) {
  if (!name.empty() && name[0] == '#') return std::atoi(name.c_str() + 1);
  return host::FindParam(s.instance, name);
}

bool SetParamValue(PF_ParamDef& p, const std::string& text) {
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
      int n = 1;
      for (const char* item = p.u.pd.namesptr; item && *item; ++n) {
        const char* bar = std::strchr(item, '|');
        size_t len = bar ? size_t(bar - item) : std::strlen(item);
        if (text.size() == len && text.compare(0, len, item, len) == 0) {
          p.u.pd.value = n;
          return true;
        }
        if (!bar) break;
        item = bar + 1;
      }
      p.u.pd.value = std::atoi(v);
      return p.u.pd.value >= 1 && p.u.pd.value <= p.u.pd.num_choices;
    }
    case PF_Param_POINT: {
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

bool ApplyAssignments(Session& s, const std::vector<std::string>& assignments) {
  for (const std::string& a : assignments) {
    const size_t eq = a.find('=');
    const int index = eq == std::string::npos ? -1 : FindParam(s, a.substr(0, eq));
    if (index < 1 || index >= int(s.instance.params.size()) ||
        !SetParamValue(s.instance.params[index], a.substr(eq + 1))) {
      std::fprintf(stderr, "kelda-host: cannot set %s\n", a.c_str());
      return false;
    }
    host::SendUserChangedParam(s.instance, index);
  }
  return true;
}

}  // namespace cli
