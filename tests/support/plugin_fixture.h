// Loading the real plug-in libraries into the bundled host for a test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/lib/host_app.h"
#include "host/lib/plugin_library.h"

namespace testing_support {

// The library of `matchName` (e.g. "AE_Kelda_Warp") in this build's plug-in folder.
std::string PluginPath(const std::string& matchName);

// One loaded plug-in with one effect instance. The host and the Win32 subset are reset first, so
// switches set by an earlier test of the same process do not leak in.
struct LoadedEffect {
  explicit LoadedEffect(const std::string& matchName);
  ~LoadedEffect();
  LoadedEffect(const LoadedEffect&) = delete;
  LoadedEffect& operator=(const LoadedEffect&) = delete;

  host::PluginLibrary plugin;
  host::EffectInstance instance;
};

}  // namespace testing_support
