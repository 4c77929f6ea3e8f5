// kelda-host: the bundled host on the command line. It loads the real plug-in libraries and plays
// the editor's part.
//
// <plugin> is a path, a plug-in of the build by its match name (AE_Kelda_Warp) or short name
// (warp), or a file in the current folder. Parameter names may be qualified by their group
// ("Timed Motion Controls/Move") or given as "#<index>".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "host/cli/cli.h"
#include "host/cli/usage_by_build.h"
#include "host/lib/frame_limits.h"
#include "host/lib/temporary_slot.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if !defined(_WIN32)
#include <signal.h>
#endif

namespace {

struct Command {
  const char* name;
  const char* syntax;  // its arguments, after "kelda-host "
  const char* what;    // what it does, beside the syntax in the program's usage
  const char* help;    // what `<command> --help` prints; null: the syntax and what it does
  int (*run)(const cli::Args&);
};

const Command kCommands[] = {
    {"list", "list", "the plug-ins of this build", nullptr, cli::CommandList},
    {"info", "info <plugin>", "PiPL and parameters", nullptr, cli::CommandInfo},
    {"set", "set <plugin> <name>=<value>...", "change parameters as a user does", nullptr,
     cli::CommandSet},
    {"press", "press <plugin> <button>", "press a button", nullptr, cli::CommandPress},
    {"graph", "graph <plugin> [<name>=<value>...] -o out" KELDA_USAGE_EXTENSION,
     "draw its curve graph (graph --help)", cli::kGraphUsage, cli::CommandGraph},
    {"dialog", "dialog <plugin> [--yes|--no]", "the effect's dialog; answer Yes or No", nullptr,
     cli::CommandDialog},
    {"update", "update <plugin> [--wait SECONDS]",
     "wait at most SECONDS (default 20) for the background update check to end", nullptr,
     cli::CommandUpdate},
    {"render", "render <plugin> [options] [<name>=<value>...]", "render frames (render --help)",
     cli::kRenderUsage, cli::CommandRender},
    {"sheet", "sheet <plugin> [options] --out sheet" KELDA_USAGE_EXTENSION,
     "contact sheet of a transition (sheet --help)", cli::kSheetUsage, cli::CommandSheet},
};

const Command* FindCommand(const char* name) {
  for (const Command& c : kCommands)
    if (std::strcmp(name, c.name) == 0) return &c;
  return nullptr;
}

bool IsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }
// Where the command would stand: --help, -h or help.
bool AsksForHelp(const std::string& argument) { return IsHelp(argument) || argument == "help"; }

// "  kelda-host <syntax>", and what it does where the syntax leaves room.
std::string UsageLine(const char* syntax, const char* what) {
  constexpr size_t kColumn = 34;
  const size_t length = std::strlen(syntax);
  return std::string("  kelda-host ") + syntax +
         std::string(length < kColumn ? kColumn - length : 3, ' ') + what + "\n";
}

std::string ProgramUsage() {
  std::string text = "usage:\n";
  for (const Command& c : kCommands) text += UsageLine(c.syntax, c.what);
  return text + UsageLine("--help", "this text; <command> --help: the command's") +
         "<plugin>: a plug-in of this build by its short name (warp) or match name\n"
         "(AE_Kelda_Warp), a path to a plug-in file, or a file in the current folder\n";
}

// --help asked for: the usage on standard output, as an answer (a usage error goes to stderr).
int Help(const Command* command) {
  if (!command)
    cli::Print("%s", ProgramUsage().c_str());
  else if (command->help)
    cli::Print("%s", command->help);
  else
    cli::Print("usage: kelda-host %s\n  %s\n", command->syntax, command->what);
  return cli::EndOutput(0);
}

// Frames and the GL driver's textures are blocks of megabytes, made and freed every frame. glibc
// raises its mmap threshold to the size of the largest such block freed, after which they are cut
// from the heap between the driver's small per-draw blocks, and the heap keeps every hole they
// leave: a long render of many draws a frame grew by tens of megabytes a frame. With the threshold
// fixed, such blocks go back to the system when freed, as the Windows heap does with its large
// blocks.
void KeepLargeBlocksOutOfTheHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

// A write beyond the file-size limit (a shell's `ulimit -f`) raises SIGXFSZ, whose default ends
// the process mid-write and leaves the hidden temporary file behind. Caught, the write fails with
// EFBIG instead ("File too large"), and the file is given up as on a full disk. A handler, not
// SIG_IGN: programs the plug-ins' runtimes start get the signal at its default, as from a shell.
void LetWritesBeyondTheFileSizeLimitFail() {
#if !defined(_WIN32)
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &action, nullptr);
#endif
}

}  // namespace

int cli::Usage(const std::string& problem) {
  std::fprintf(stderr, "kelda-host: %s\n%s", problem.c_str(), ProgramUsage().c_str());
  return 2;
}

int cli::ArgumentTooMany(const std::string& takes, const std::string& extra) {
  return Usage(takes + ": \"" + extra + "\" is one argument too many");
}

int main(int argc, char** argv) {
  if (argc < 2) return cli::Usage("no command given");
  KeepLargeBlocksOutOfTheHeap();
  LetWritesBeyondTheFileSizeLimitFail();
  // Before any thread starts: each takes the signal mask this sets.
  host::RemoveTemporaryFilesOnSignals();
  // "kelda-host --help", "kelda-host help" and "kelda-host help <command>". Help on help
  // ("help help", "help --help") is the program's usage, which says what help does.
  if (AsksForHelp(argv[1])) {
    if (argc > 3) return cli::Usage(std::string(argv[1]) + " takes at most one command");
    if (argc == 2 || AsksForHelp(argv[2])) return Help(nullptr);
    const Command* command = FindCommand(argv[2]);
    return command ? Help(command) : cli::Usage("no command \"" + std::string(argv[2]) + "\"");
  }
  const Command* command = FindCommand(argv[1]);
  if (!command) return cli::Usage("no command \"" + std::string(argv[1]) + "\"");
  const cli::Args args(argv + 2, argv + argc);
  // Anywhere among a command's arguments, after the plug-in's name too.
  if (std::any_of(args.begin(), args.end(), IsHelp)) return Help(command);
  int code = 1;
  try {
    code = command->run(args);
  } catch (const std::bad_alloc&) {
    // Frames of the largest size the host takes, several at once, may not fit a machine, and
    // fit a limit the process runs under less often.
    const std::string limit = host::MemoryLimitName();
    const std::string bound = limit.empty() ? "" : " within " + limit;
    std::fprintf(stderr, "kelda-host: %s: not enough memory for frames of this size%s\n",
                 argv[1], bound.c_str());
  } catch (const std::exception& e) {
    // Every failure the host knows of is said where it happens. One that is not still ends the
    // command in the host's words, and standard output is still written out, rather than the
    // runtime aborting the process.
    std::fprintf(stderr, "kelda-host: %s: stopped by an unexpected failure: %s\n", argv[1],
                 e.what());
  } catch (...) {
    std::fprintf(stderr, "kelda-host: %s: stopped by an unexpected failure\n", argv[1]);
  }
  return cli::EndOutput(code);
}
