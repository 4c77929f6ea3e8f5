// dialog: the effect's dialog command (the interactive update check). Message boxes are printed
// and answered as the command line says; a page the plug-in asks to open is printed, not opened.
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

#if !defined(_WIN32)
int PrintAndAnswer(void* answer, const char* text, const char* caption, UINT type) {
  std::printf("[%s]\n%s\n", caption, text);
  const bool yesNo = (type & 0xF) == MB_YESNO;
  const int button = yesNo ? *static_cast<int*>(answer) : IDOK;
  std::printf("-> %s\n", button == IDYES ? "Yes" : button == IDNO ? "No" : "OK");
  return button;
}
#endif

}  // namespace

int CommandDialog(const Args& args) {
  if (args.empty() || args.size() > 3) return Usage();
  int answer = IDNO;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--yes")
      answer = IDYES;
    else if (args[i] != "--no")
      return Usage();
  }
  Session s;
  if (!OpenSession(args[0], &s)) return 1;
#if defined(_WIN32)
  // The plug-in's message boxes are the system's own there, answered by the user.
  (void)answer;
  PF_Err err = host::SendCommand(s.instance, PF_Cmd_DO_DIALOG);
#else
  CompatSetMessageBoxHandler(PrintAndAnswer, &answer);
  PF_Err err = host::SendCommand(s.instance, PF_Cmd_DO_DIALOG);
  CompatSetMessageBoxHandler(nullptr, nullptr);
#endif
  return err == PF_Err_NONE ? 0 : 1;
}

}  // namespace cli
