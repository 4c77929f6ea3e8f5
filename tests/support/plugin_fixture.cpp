/*
 * Loads a plug-in library by match name into a freshly reset host and attaches one instance to it;
 * a failed load records a test failure but the object is still built.
 */
#include "tests/support/plugin_fixture.h"

#include <compat_control.h>

namespace testing_support {

std::string PluginPath(const std::string& matchName) {
  return std::string(KELDA_PLUGIN_DIR) + "/" + matchName + ".so";
}

LoadedEffect::LoadedEffect(const std::string& matchName) {
  host::ResetHost();
  CompatReset();
  std::string error;
  if (!host::LoadPlugin(PluginPath(matchName), &plugin, &error))
    ADD_FAILURE() << "cannot load " << matchName << ": " << error;
  instance.plugin = &plugin;
}

LoadedEffect::~LoadedEffect() { host::UnloadPlugin(&plugin); }

}  // namespace testing_support
