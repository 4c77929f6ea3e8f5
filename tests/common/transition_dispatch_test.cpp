// The dispatch that Vudurad Iror and Dezarir share: the same six commands in each plug-in that
// binds it, its own handlers in place, the framework's global setup and dialog, and nothing for
// any other command.
#include <gtest/gtest.h>

#include <set>

#include "effects/common/transition_dispatch.h"

// The framework's handlers read the plug-in's description; this test binds its own tables.
const PluginDescription ThisPlugin{};

namespace {

int lastCalled = 0;

template <int N>
PF_Err Handler(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*) {
  lastCalled = N;
  return PF_Err(100 + N);
}
template <int N>
PF_Err ChangedHandler(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void* extra) {
  lastCalled = *static_cast<int*>(extra);
  return PF_Err(N);
}

constexpr TransitionDispatchTable kOne =
    TransitionDispatch({Handler<3>, Handler<4>, Handler<11>, ChangedHandler<13>});
constexpr TransitionDispatchTable kOther =
    TransitionDispatch({Handler<30>, Handler<40>, Handler<110>, ChangedHandler<200>});

PluginDescription Plugin(const TransitionDispatchTable& table) {
  PluginDescription d{};
  d.commands = table.data();
  d.commandCount = table.size();
  return d;
}

TEST(TransitionDispatch, BothBindingsAnswerTheSameSixCommands) {
  for (const TransitionDispatchTable* table : {&kOne, &kOther}) {
    std::set<PF_Cmd> commands;
    for (const EffectCommand& row : *table) commands.insert(row.command);
    EXPECT_EQ(commands, (std::set<PF_Cmd>{PF_Cmd_GLOBAL_SETUP, PF_Cmd_GLOBAL_SETDOWN,
                                          PF_Cmd_PARAMS_SETUP, PF_Cmd_DO_DIALOG, PF_Cmd_RENDER,
                                          PF_Cmd_USER_CHANGED_PARAM}));
  }
  // Global setup and the dialog are the framework's in both; the rest is each plug-in's own.
  for (size_t i = 0; i < TransitionDispatchCommandCount; ++i) {
    EXPECT_EQ(kOne[i].command, kOther[i].command);
    const bool shared =
        kOne[i].command == PF_Cmd_GLOBAL_SETUP || kOne[i].command == PF_Cmd_DO_DIALOG;
    EXPECT_EQ(kOne[i].handler == kOther[i].handler &&
                  kOne[i].handlerWithExtra == kOther[i].handlerWithExtra,
              shared)
        << kOne[i].command;
    // Only the user-changed-param handler receives the extra record.
    EXPECT_EQ(kOne[i].handlerWithExtra != nullptr, kOne[i].command == PF_Cmd_USER_CHANGED_PARAM);
  }
  EXPECT_EQ(kOne[0].handler, &GlobalSetup);
  EXPECT_EQ(kOne[3].handler, &DoDialog);
}

TEST(TransitionDispatch, RoutesEachCommandToTheBoundHandler) {
  const PluginDescription plugin = Plugin(kOther);
  struct Case {
    PF_Cmd command;
    int called;
    PF_Err result;
  };
  for (const Case c : {Case{PF_Cmd_GLOBAL_SETDOWN, 30, 130}, Case{PF_Cmd_PARAMS_SETUP, 40, 140},
                       Case{PF_Cmd_RENDER, 110, 210}}) {
    lastCalled = 0;
    EXPECT_EQ(DispatchEffectCommand(plugin, c.command, nullptr, nullptr, nullptr, nullptr, nullptr),
              c.result);
    EXPECT_EQ(lastCalled, c.called);
  }
  int extra = 13;
  EXPECT_EQ(DispatchEffectCommand(plugin, PF_Cmd_USER_CHANGED_PARAM, nullptr, nullptr, nullptr,
                                  nullptr, &extra),
            200);
  EXPECT_EQ(lastCalled, 13) << "the extra record reaches the handler";

  // Everything else, the parameter-UI update and events among them, returns 0 untouched.
  lastCalled = 0;
  for (const int command : {0, 2, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 19, 1000})
    EXPECT_EQ(DispatchEffectCommand(plugin, PF_Cmd(command), nullptr, nullptr, nullptr, nullptr,
                                    nullptr),
              PF_Err_NONE)
        << command;
  EXPECT_EQ(lastCalled, 0);
}

}  // namespace
