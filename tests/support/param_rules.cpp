/*
 * Holds the table of per-plug-in constants that the parameter tests run over, plus helpers around
 * it. The helpers send a parameter change and read back which rows it updated, wait for the
 * background update check, and answer the update dialog. The dialog is answered through the Win32
 * subset's message-box and shell-execute hooks. DialogRecorder registers itself as both hooks'
 * context when it is built and clears both when it is destroyed, so the hooks point at a recorder
 * only while it lives.
 */
#include "tests/support/param_rules.h"

#include <compat_control.h>

#include <chrono>
#include <thread>

#include "host/lib/host_calls.h"

namespace testing_support {

const std::vector<OpenGlPlugin>& OpenGlPlugins() {
  // Zizo's rows with handlers: Type, the curve rows the Curve Graph reads (9 to 17, 39, 40),
  // Random and the two reset buttons. Split's: the curve sliders and the Split Point. Dezarir's:
  // the scale link.
  static const std::vector<OpenGlPlugin> plugins = {
      {"AE_Kelda_Warp", "Kelda Zizo", 44, 42, 43, 41, 0x4008004, 0x8, 0x48024, 0x8,
       {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 26, 34, 39, 40}, {14, 15}, 6, false},
      {"AE_Kelda_Slice", "Kelda Vazud", 21, 19, 20, 18, 0x4, 0x8, 0x24, 0x8, {}, {}, 0, false},
      {"AE_Kelda_Grunge", "Kelda Zodovi", 22, 20, 21, 19, 0x4, 0x108, 0x24, 0x108, {}, {}, 0,
       false},
      {"AE_Kelda_Page_Peel", "Kelda Voda Vede", 20, 18, 19, 17, 0x4, 0x108, 0x24, 0x108, {}, {}, 0,
       false},
      {"AE_Kelda_Split", "Kelda Split", 27, 25, 26, 19, 0x4008004, 0x108, 0x48024, 0x108,
       {7, 8, 9, 13}, {15}, 5, true},
      {"AE_Kelda_Stretch_Wipe", "Kelda Vudurad Iror", 20, 18, 19, 12, 0x4, 0x8, 0x24, 0x8, {}, {},
       0, true},
      {"AE_Kelda_Dezarir", "Kelda Dezarir", 36, 34, 35, 28, 0x4, 0x8, 0x24, 0x8, {7, 8, 9}, {}, 0,
       true},
      {"AE_Kelda_Lens_Blur", "Kelda Lens Blur", 21, 19, 20, 13, 0x4, 0x108, 0x24, 0x108, {}, {}, 0,
       true},
      {"AE_Kelda_Kaleido", "Kelda Kaleido", 28, 26, 27, 20, 0x4, 0x108, 0x24, 0x108, {}, {}, 0,
       true},
      {"AE_Kelda_Plateau_Wipe", "Kelda Plateau Wipe", 23, 21, 22, 15, 0x4, 0x108, 0x24, 0x108, {},
       {}, 0, true},
  };
  return plugins;
}

void PrintTo(const OpenGlPlugin& plugin, std::ostream* os) { *os << plugin.matchName; }

std::string ShortName(const OpenGlPlugin& plugin) {
  // sizeof a string literal counts its terminating zero, hence the - 1, so the result starts right
  // after the prefix's nine characters.
  return std::string(plugin.matchName).substr(sizeof "AE_Kelda_" - 1);
}

PF_Err ChangeParam(host::EffectInstance& instance, int32_t index) {
  // Cleared first so that UpdatedIndices reports only the updates this change caused.
  instance.uiUpdates.clear();
  return host::SendUserChangedParam(instance, index);
}

std::vector<int32_t> UpdatedIndices(const host::EffectInstance& instance) {
  std::vector<int32_t> indices;
  for (const host::UiUpdate& u : instance.uiUpdates) indices.push_back(u.index);
  return indices;
}

void WaitForBackgroundCheck(unsigned closesBefore) {
  // Polls every 10 ms, at most 500 times or about five seconds, until three more closes than
  // closesBefore are counted; on timeout it goes on without failing.
  for (int i = 0; i < 500 && CompatCallCount("WinHttpCloseHandle") < closesBefore + 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The result is counted right after the handles are closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool ButtonVisibleAfterSetup(LoadedEffect& effect, int32_t button) {
  host::SendParamsSetup(effect.instance);
  // ui_flags of 0 counts as shown, and any flag, such as kHidden, as hidden; setup's return value
  // is not checked.
  return effect.instance.params[size_t(button)].ui_flags == 0;
}

// answer starts as IDNO, so every message box is declined unless a test sets another answer.
DialogRecorder::DialogRecorder() : answer(IDNO) {
  // The captureless lambda converts to a plain function pointer, and self is the this passed as
  // the context after it.
  CompatSetMessageBoxHandler(
      [](void* self, const char* text, const char* caption, UINT type) {
        auto* r = static_cast<DialogRecorder*>(self);
        r->boxes.push_back({caption, text, type});
        return r->answer;
      },
      this);
  CompatSetShellExecuteHandler(
      [](void* self, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT) -> INT_PTR {
        // Only the file argument is recorded; the verb, parameters and directory are ignored.
        static_cast<DialogRecorder*>(self)->opened.push_back(file);
        return 33;  // above 32: ShellExecute succeeded
      },
      this);
}

DialogRecorder::~DialogRecorder() {
  // Clearing both hooks keeps later calls from reaching a destroyed recorder.
  CompatSetMessageBoxHandler(nullptr, nullptr);
  CompatSetShellExecuteHandler(nullptr, nullptr);
}

}  // namespace testing_support
