// The command-line host: one function per command, each in its own file, sharing the session
// helpers below.
#pragma once

#include <string>
#include <vector>

#include "host/lib/host_app.h"
#include "host/lib/plugin_library.h"

namespace cli {

using Args = std::vector<std::string>;

// A plug-in loaded with one effect instance that has been set up as the editor does: global
// setup, parameter setup, the first UI update.
struct Session {
  host::PluginLibrary plugin;
  host::EffectInstance instance;
};

// false (with a message on stderr) when the plug-in cannot be loaded.
bool OpenSession(const std::string& plugin, Session* session);

// A parameter by name ("Group/Name" where names repeat) or "#<index>"; -1 when there is none.
int FindParam(const Session& session, const std::string& name);

// Writes a value typed by a user ("12.5", "on", an item's text, "x,y" in layer pixels,
// "#rrggbb") into the host's copy of the parameter; false when it does not fit the kind.
bool SetParamValue(PF_ParamDef& param, const std::string& text);

// Sets each "<name>=<value>" as a user does (the value, then the user-changed-param command);
// false, with a message, at the first one that does not fit.
bool ApplyAssignments(Session& session, const std::vector<std::string>& assignments);

// Each command: arguments after the command's name; returns the process's exit code.
int CommandList(const Args& args);
int CommandInfo(const Args& args);
int CommandSet(const Args& args);
int CommandPress(const Args& args);
int CommandGraph(const Args& args);
int CommandDialog(const Args& args);
int CommandUpdate(const Args& args);
int CommandRender(const Args& args);
int CommandSheet(const Args& args);

int Usage();

}  // namespace cli
