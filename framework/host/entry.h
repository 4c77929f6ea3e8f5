// The effect entry of every plug-in and the handlers that every command table shares.
#pragma once

#include "framework/host/plugin.h"
#include "sdk/premiere_types.h"

// Runs the handler of `cmd` from `plugin`'s command table; a command without a row returns
// PF_Err_NONE without doing anything.
PF_Err DispatchEffectCommand(const PluginDescription& plugin, PF_Cmd cmd, PF_InData* in_data,
                             PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                             void* extra);

// PF_Cmd_GLOBAL_SETUP of the OpenGL plug-ins.
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output);
// PF_Cmd_GLOBAL_SETDOWN of the OpenGL plug-ins: tears down the GL context slots.
PF_Err GlobalSetdown(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                     PF_LayerDef* output);
// The host-version rules of global setup: every host but 8.1 gets the dialog flag, and host 7
// disables the GPU path.
void ApplyHostVersionRules(const PrAppVersion& host, PF_OutData* out_data);
// Starts CheckForUpdateInBackground with the installed version on a detached thread.
void StartBackgroundUpdateCheck(const InstalledVersion& version);

// PF_Cmd_DO_DIALOG: the interactive update check with the plug-in's installed version; always
// PF_Err_NONE, whatever the dialog showed.
PF_Err DoDialog(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                PF_LayerDef* output);
