// The parameter frame that the ten OpenGL transitions share, as data for the tests: each
// plug-in's constants, and the helpers that drive its parameter handler and its update button.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/lib/host_app.h"
#include "tests/support/plugin_fixture.h"

namespace testing_support {

// One OpenGL plug-in's constants. Its rows are: the timing rows 1 to 4, its own rows 5 to
// lastOwnRow, the reserved slots up to input - 1 (none where input follows the own rows), "Input"
// and the update button.
struct OpenGlPlugin {
  const char* matchName;
  const char* displayName;  // the PiPL's name
  int32_t numParams;
  int32_t input;
  int32_t button;
  int32_t lastOwnRow;
  int32_t outFlags;  // what global setup sets, before the dialog flag by host version
  int32_t outFlags2;
  uint32_t piplOutFlags, piplOutFlags2;
  // Own rows whose change does more than reveal the button (updates, the refresh flag).
  std::vector<int32_t> rowsWithHandlers;
  // Of the commands 14 (update params UI) and 15 (event), the ones the plug-in handles.
  std::vector<int32_t> optionalCommandsHandled;
  int32_t curveGraph;  // the Curve Graph's index; 0 without one
  // Whether the user-changed-param handler binds its suites before it looks at the changed row
  // (Split, Vudurad Iror, Dezarir, Lens Blur, Kaleido, Plateau Wipe), so that without them every
  // row's change fails; Zizo, Vazud, Zodovi and Voda Vede bind the Param Utils suite when a
  // change first needs it.
  bool bindsSuitesUpFront;
};
void PrintTo(const OpenGlPlugin& plugin, std::ostream* os);

const std::vector<OpenGlPlugin>& OpenGlPlugins();
// For test names: the match name without "AE_Kelda_".
std::string ShortName(const OpenGlPlugin& plugin);

// PF_Cmd_USER_CHANGED_PARAM for `index`, with the record of earlier UI updates cleared.
PF_Err ChangeParam(host::EffectInstance& instance, int32_t index);
// The indices the last commands sent with PF_UpdateParamUI, in order.
std::vector<int32_t> UpdatedIndices(const host::EffectInstance& instance);

// Waits until the background update check that global setup started has closed its three
// handles and counted its result; `closesBefore` counts the handles closed before it began.
void WaitForBackgroundCheck(unsigned closesBefore = 0);

// Sets the instance's parameters up and tells whether the update button shows.
bool ButtonVisibleAfterSetup(LoadedEffect& effect, int32_t button);

// Answers the update dialog's message boxes and records them and the pages it opens, for as long
// as it lives. Make it after the plug-in is loaded: a load resets the Win32 subset's handlers.
struct DialogRecorder {
  struct Box {
    std::string caption, text;
    unsigned type;
  };

  DialogRecorder();
  ~DialogRecorder();
  DialogRecorder(const DialogRecorder&) = delete;
  DialogRecorder& operator=(const DialogRecorder&) = delete;

  std::vector<Box> boxes;
  std::vector<std::wstring> opened;
  int answer;
};

}  // namespace testing_support
