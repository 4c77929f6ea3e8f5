// dialog: the effect's dialog command (the interactive update check). Message boxes are printed
// and answered as the command line says. On Linux a page the plug-in asks to open is printed, not
// opened; on Windows the boxes and the page are the system's own: a hook reads each box as it
// opens and presses the button, and the system opens the page.
#if defined(_WIN32)
#include <windows.h>
#else
#include <compat_control.h>
#endif

#include <cstdio>
#include <string>

#include "host/cli/cli.h"

namespace cli {
namespace {

// The button the host presses: `answer` (IDYES or IDNO) where the box asks Yes or No, else OK.
int PrintAndAnswer(int answer, const char* text, const char* caption, bool yesNo) {
  Print("[%s]\n%s\n", caption, text);
  const int button = yesNo ? answer : IDOK;
  Print("-> %s\n", button == IDYES ? "Yes" : button == IDNO ? "No" : "OK");
  return button;
}

#if defined(_WIN32)
// The id of a message box's text among the controls of its dialog.
constexpr int kMessageBoxTextId = 0xFFFF;

int gAnswer = IDNO;  // a hook has no context of its own

std::string WindowText(HWND window) {
  std::string text(size_t(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(size_t(GetWindowTextA(window, &text[0], int(text.size()))));
  return text;
}

// Called by the system on this thread after each window procedure. A message box is ready once
// its dialog has handled WM_INITDIALOG, its text set and only its own buttons made, and it has
// not yet begun the loop that waits on the user: the button pressed now ends that loop.
LRESULT CALLBACK AnswerMessageBox(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  const HWND text = code == HC_ACTION && call->message == WM_INITDIALOG
                        ? GetDlgItem(call->hwnd, kMessageBoxTextId)
                        : nullptr;
  if (text) {
    const HWND box = call->hwnd;
    const int button = PrintAndAnswer(gAnswer, WindowText(text).c_str(), WindowText(box).c_str(),
                                      GetDlgItem(box, IDYES) != nullptr);
    // Posted, as a click is.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
#else
int PrintAndAnswerBox(void* answer, const char* text, const char* caption, UINT type) {
  return PrintAndAnswer(*static_cast<int*>(answer), text, caption, (type & 0xF) == MB_YESNO);
}
#endif

}  // namespace

int CommandDialog(const Args& args) {
  if (args.empty()) return Usage("dialog needs a plug-in");
  if (args.size() > 3) return ArgumentTooMany("dialog takes --yes or --no", args[3]);
  int answer = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const int given = args[i] == "--yes" ? IDYES : args[i] == "--no" ? IDNO : 0;
    if (!given) return Usage("dialog takes --yes or --no, not \"" + args[i] + "\"");
    // Each box gets one answer: which of two the user meant cannot be told.
    if (answer && given != answer) return Usage("dialog takes --yes or --no, not both");
    answer = given;
  }
  if (!answer) answer = IDNO;
  Session s;
  if (!OpenSession(args[0], &s)) return 1;
#if defined(_WIN32)
  gAnswer = answer;
  // The plug-in shows its boxes on this thread, within the command.
  HHOOK hook =
      SetWindowsHookExA(WH_CALLWNDPROCRET, AnswerMessageBox, nullptr, GetCurrentThreadId());
  if (!hook) {
    std::fprintf(stderr, "kelda-host: the dialog's boxes cannot be answered here (error %lu)\n",
                 GetLastError());
    return 1;
  }
  PF_Err err = host::SendCommand(s.instance, PF_Cmd_DO_DIALOG);
  UnhookWindowsHookEx(hook);
#else
  CompatSetMessageBoxHandler(PrintAndAnswerBox, &answer);
  PF_Err err = host::SendCommand(s.instance, PF_Cmd_DO_DIALOG);
  CompatSetMessageBoxHandler(nullptr, nullptr);
#endif
  return err == PF_Err_NONE ? 0 : 1;
}

}  // namespace cli
