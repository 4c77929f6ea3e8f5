/*
 * Routes every host command through the plug-in's command table and exports the single entry point
 * that the host calls.
 */
#include "framework/host/entry.h"

#include <new>

#include "framework/host/export.h"
#include "framework/host/update_check.h"

PF_Err DispatchEffectCommand(const PluginDescription& plugin, PF_Cmd cmd, PF_InData* in_data,
                             PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                             void* extra) {
  // A linear scan: the first row whose command matches handles it, so a later duplicate row never
  // runs.
  for (size_t i = 0; i < plugin.commandCount; ++i) {
    const EffectCommand& row = plugin.commands[i];
    if (row.command != cmd) continue;
    // No C++ exception may cross into the host: a thread or an allocation that fails inside a
    // handler ends the command with an error instead.
    try {
      // A row's extra-taking handler is used when it is set; otherwise the plain handler runs.
      if (row.handlerWithExtra)
        return row.handlerWithExtra(in_data, out_data, params, output, extra);
      return row.handler(in_data, out_data, params, output);
    } catch (const std::bad_alloc&) {
      return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
      return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
  }
  return PF_Err_NONE;
}

// Whatever the dialog showed, the host gets no result from it.
PF_Err DoDialog(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*) {
  const InstalledVersion& v = ThisPlugin.version;
  ShowUpdateDialog(v.major, v.minor, v.build);
  return PF_Err_NONE;
}

KELDA_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                               PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
  return DispatchEffectCommand(ThisPlugin, cmd, in_data, out_data, params, output, extra);
}
