// update: the update check that global setup starts in the background, as the editor's user sees
// it: once the check has found a newer version, an effect applied from then on shows its
// "Update Available!" button.
#if !defined(_WIN32)
#include <compat_control.h>
#endif

#include <chrono>
#include <cstdio>
#include <thread>

#include "framework/host/update_host.h"
#include "host/cli/cli.h"
#include "host/lib/printable.h"

namespace cli {
namespace {

constexpr char kUpdateButton[] = "Update Available!";
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Applies a new instance of the session's effect, as a user adding it to another clip, and tells
// whether its button shows.
bool NewInstanceShowsButton(Session& s) {
  host::EffectInstance instance;
  instance.plugin = &s.plugin;
  instance.instanceId = s.instance.instanceId + 1;
  if (host::SendParamsSetup(instance) != PF_Err_NONE) return false;
  const int32_t button = host::FindParamByName(instance, kUpdateButton);
  return button >= 0 && host::ParamShown(instance.params[button]);
}

// Whether the background check has ended: its thread has made its request and ended since. The
// Windows build cannot see that, and waits until the time is up; so does a check that makes no
// request at all.
bool UpdateCheckEnded() {
#if defined(_WIN32)
  return false;
#else
  unsigned started = 0, running = 0;
  CompatHttpThreads(&started, &running);
  return started > 0 && running == 0;
#endif
}

}  // namespace

int CommandUpdate(const Args& args) {
  double waitSeconds = 20;
  if (args.empty()) return Usage("update needs a plug-in");
  if (args.size() > 1 && args[1] != "--wait")
    return Usage("update takes --wait SECONDS, not \"" + args[1] + "\"");
  if (args.size() == 2) return Usage("--wait needs a value");
  if (args.size() > 3) return ArgumentTooMany("update takes --wait SECONDS", args[3]);
  if (args.size() == 3) {
    if (!ReadNumber(args[2], &waitSeconds) || waitSeconds < 0) {
      RefuseOption(args[1], "a number of seconds, 0 or more", args[2]);
      return 2;
    }
  }
  // The plug-ins make no request at all to a setting that names no host they can ask, and a
  // check without one is never seen to end: said at once, in the words of their own rule.
  std::string updateHost;
  uint16_t port = 0;
  const std::string setting = UpdateSetting("KELDA_UPDATE_HOST", KELDA_UPDATE_HOST);
  const char* unusable = nullptr;
  if (!ParseUpdateHost(setting, &updateHost, &port, &unusable)) {
    std::fprintf(stderr,
                 "kelda-host: KELDA_UPDATE_HOST=\"%s\" is no update host the check can use: %s\n",
                 host::PrintableBytes(setting).c_str(), unusable);
    return 1;
  }
  Session s;
  if (!OpenSession(args[0], &s)) return 1;
  if (host::FindParamByName(s.instance, kUpdateButton) < 0) {
    std::fprintf(stderr, "kelda-host: %s has no \"%s\" button\n", args[0].c_str(), kUpdateButton);
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // Seconds are compared as doubles: a wait of any length has no deadline that could overflow.
  const auto elapsedSeconds = [&] {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  for (;;) {
    const bool ended = UpdateCheckEnded();
    if (NewInstanceShowsButton(s)) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      Print("update available: the button shows (after %lld ms)\n", static_cast<long long>(ms));
      return 0;
    }
    if (ended) {
      Print("the update check has ended without a newer version: the button stays hidden\n");
      return 1;
    }
    if (elapsedSeconds() >= waitSeconds) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  Print("no update found within %g s: the button stays hidden\n", waitSeconds);
  return 1;
}

}  // namespace cli
