// list, info, set and press: what a user sees of a plug-in's parameters and what changing them
// does.
#include <cstdio>

#include "host/cli/cli.h"
#include "host/lib/describe.h"
#include "host/lib/name_rules.h"
#include "host/lib/pipl.h"
#include "host/lib/printable.h"

namespace cli {
namespace {

void PrintUiUpdates(const host::EffectInstance& instance, size_t from) {
  for (size_t i = from; i < instance.uiUpdates.size(); ++i) {
    PF_ParamDef shown = instance.uiUpdates[i].def;
    shown.uu.id = instance.uiUpdates[i].index;  // the update carries change flags in the id's place
    Print("  host control updated: %s\n", host::DescribeParam(shown.uu.id, shown).c_str());
  }
  if (instance.outData.out_flags & PF_OutFlag_REFRESH_UI) Print("  host redraws the panel\n");
}

}  // namespace

int CommandList(const Args& args) {
  if (!args.empty()) return ArgumentTooMany("list takes no arguments", args[0]);
  std::vector<std::string> plugins;
  std::vector<host::NotAPluginFile> others;
  std::string error;
  const bool listed = host::ListPlugins(&plugins, &error, &others);
  // The folder is the user's setting or the build's; a file's name, read from the folder, may
  // hold any byte.
  const auto shown = [](const std::string& path) {
    const size_t nameStart = host::NameStart(path);
    return path.substr(0, nameStart) + host::PrintableBytes(path.substr(nameStart));
  };
  // Named as a plug-in but none (a folder, a FIFO, a link not followed): said with what it is,
  // and not counted.
  for (const host::NotAPluginFile& other : others)
    std::fprintf(stderr, "kelda-host: %s: %s\n", shown(other.path).c_str(),
                 other.reason.c_str());
  // Nothing listed would read as a build without plug-ins, where the folder may only be wrong:
  // where it looked is said, with the system's reason where it could not look.
  if (!listed || plugins.empty()) {
    if (error.empty()) error = host::PluginDirectory();
    std::fprintf(stderr, "kelda-host: no plug-ins in %s (KELDA_PLUGIN_DIR sets the folder)\n",
                 error.c_str());
    return 1;
  }
  for (const std::string& path : plugins) Print("%s\n", shown(path).c_str());
  return 0;
}

int CommandInfo(const Args& args) {
  if (args.empty()) return Usage("info needs a plug-in");
  if (args.size() > 1) return ArgumentTooMany("info takes one plug-in", args[1]);
  Session s;
  if (!OpenSession(args[0], &s)) return 1;
  host::Pipl pipl;
  std::string error;
  const bool piplRead = host::ReadPluginPipl(s.plugin, &pipl, &error);
  if (piplRead)
    Print("PiPL %s\n%s", s.plugin.piplShown.c_str(), host::DescribePipl(pipl).c_str());
  Print("parameters (%d):\n", s.instance.numParams);
  for (size_t i = 0; i < s.instance.params.size(); ++i)
    Print("%s\n", host::DescribeParam(int(i), s.instance.params[i]).c_str());
  // The editor lists no plug-in without its PiPL: info fails, after showing what it could.
  if (piplRead) return 0;
  std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
  return 1;
}

int CommandSet(const Args& args) {
  if (args.size() < 2) return Usage("set needs a plug-in and a <name>=<value>");
  Session s;
  if (!OpenSession(args[0], &s)) return 1;
  for (size_t a = 1; a < args.size(); ++a) {
    const int index = SetAssignment(s, args[a]);
    if (index < 0) return 1;
    size_t from = s.instance.uiUpdates.size();
    Print("%s\n", host::DescribeParam(index, s.instance.params[index]).c_str());
    PF_Err err = host::SendUserChangedParam(s.instance, index);
    PrintUiUpdates(s.instance, from);
    if (err) Print("  error %d\n", err);
  }
  return 0;
}

int CommandPress(const Args& args) {
  if (args.size() < 2) return Usage("press needs a plug-in and a button");
  if (args.size() > 2) return ArgumentTooMany("press takes one button", args[2]);
  Session s;
  if (!OpenSession(args[0], &s)) return 1;
  std::string error;
  const int index = FindParamAsTyped(s, args[1], &error);
  if (index >= 0 && !host::ParamShown(s.instance.params[index]))
    error = "\"" + args[1] + "\" is a hidden control: the panel does not show it";
  else if (index >= 0 && s.instance.params[index].param_type != PF_Param_BUTTON)
    error = "it is no button";
  if (!error.empty()) {
    std::fprintf(stderr, "kelda-host: cannot press %s: %s\n", args[1].c_str(), error.c_str());
    return 1;
  }
  size_t from = s.instance.uiUpdates.size();
  PF_Err err = host::SendUserChangedParam(s.instance, index);
  PrintUiUpdates(s.instance, from);
  if (err) Print("  error %d\n", err);
  return 0;
}

}  // namespace cli
