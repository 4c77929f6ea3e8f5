// The command table that the Vudurad Iror and Dezarir plug-ins share: one dispatch with the
// same six commands, into which each plug-in binds its own setdown, parameter setup, render and
// user-changed-param handlers. Global setup and the dialog are the framework's in both.
// Every other command, PF_Cmd_UPDATE_PARAMS_UI and PF_Cmd_EVENT among them, returns
// PF_Err_NONE at once.
#pragma once

#include <array>

#include "framework/host/entry.h"
#include "framework/host/plugin.h"

struct TransitionDispatchHandlers {
  PF_CmdHandler globalSetdown;
  PF_CmdHandler paramsSetup;
  PF_CmdHandler render;
  PF_CmdHandlerWithExtra userChangedParam;
};

constexpr size_t TransitionDispatchCommandCount = 6;

using TransitionDispatchTable = std::array<EffectCommand, TransitionDispatchCommandCount>;

// The plug-in's command table for ThisPlugin (`table.data()`, `table.size()`).
constexpr TransitionDispatchTable TransitionDispatch(const TransitionDispatchHandlers& h) {
  return {{
      {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
      {PF_Cmd_GLOBAL_SETDOWN, h.globalSetdown, nullptr},
      {PF_Cmd_PARAMS_SETUP, h.paramsSetup, nullptr},
      {PF_Cmd_DO_DIALOG, DoDialog, nullptr},
      {PF_Cmd_RENDER, h.render, nullptr},
      {PF_Cmd_USER_CHANGED_PARAM, nullptr, h.userChangedParam},
  }};
}
