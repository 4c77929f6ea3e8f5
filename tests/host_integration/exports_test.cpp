// Only the entry points leave a plug-in library: two plug-ins in one host process share nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "host/lib/plugin_library.h"

namespace {

// The names of the dynamic symbols a library defines, as nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + path + "'";
  FILE* nm = popen(command.c_str(), "r");
  if (!nm) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, nm)) {
    char address[64], type[8], name[900];
    if (std::sscanf(line, "%63s %7s %899s", address, type, name) == 3) names.insert(name);
  }
  pclose(nm);
  return names;
}

TEST(PluginExports, EveryPluginExportsOnlyItsEntryPoints) {
  setenv("KELDA_PLUGIN_DIR", KELDA_PLUGIN_DIR, 1);
  std::vector<std::string> plugins;
  std::string error;
  ASSERT_TRUE(host::ListPlugins(&plugins, &error)) << error;
  ASSERT_GE(plugins.size(), 5u);
  for (const std::string& path : plugins) {
    const bool dissolve = path.find("AE_Kelda_Dissolve") != std::string::npos;
    std::set<std::string> expected{"EffectMain", "xGPUFilterEntry"};
    if (dissolve) expected.insert("NvOptimusEnablementCuda");
    EXPECT_EQ(DefinedDynamicSymbols(path), expected) << path;
  }
}

}  // namespace
