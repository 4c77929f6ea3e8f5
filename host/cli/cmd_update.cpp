// update: the update check that global setup starts in the background, as the editor's user sees
// it: once the check has found a newer version, an effect applied from then on shows its
// "Update Available!" button.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/cli/cli.h"

namespace cli {
namespace {

constexpr char kUpdateButton[] = "Update Available!";

// Applies a new instance of the session's effect, as a user adding it to another clip, and tells
// whether its button shows.
bool NewInstanceShowsButton(Session& s) {
  host::EffectInstance instance;
  instance.plugin = &s.plugin;
  instance.instanceId = s.instance.instanceId + 1;
  if (host::SendParamsSetup(instance) != PF_Err_NONE) return false;
  const int32_t button = host::FindParam(instance, kUpdateButton);
  return button >= 0 && !(instance.params[button].ui_flags & PF_PUI_INVISIBLE);
}

}  // namespace

int CommandUpdate(const Args& args) {
  double waitSeconds = 20;
  if (args.empty() || args.size() == 2 || args.size() > 3) return Usage();
  if (args.size() == 3) {
    if (args[1] != "--wait") return Usage();
    waitSeconds = std::atof(args[2].c_str());
  }
  Session s;
  if (!OpenSession(args[0], &s)) return 1;
  if (host::FindParam(s.instance, kUpdateButton) < 0) {
    std::fprintf(stderr, "kelda-host: %s has no \"%s\" button\n", args[0].c_str(), kUpdateButton);
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(waitSeconds);
  for (;;) {
    if (NewInstanceShowsButton(s)) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      std::printf("update available: the button shows (after %lld ms)\n", static_cast<long long>(ms));
      return 0;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::printf("no update found within %g s: the button stays hidden\n", waitSeconds);
  return 1;
}

}  // namespace cli
