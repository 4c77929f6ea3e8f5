// How the host hands a plug-in file to the system's loader: through the descriptor it looked at
// the file by, by that descriptor's /proc/self/fd name, which the loader then knows the library
// by for as long as it stays loaded.
#include "host/lib/plugin_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/plugin_fixture.h"

namespace {

using testing_support::FolderNames;
using testing_support::PluginPath;

// Two plug-in files loaded one after the other are each their own library, though the second
// is opened where the first was (a descriptor closed after the first load would hand its number,
// and so the loader's name for the first library, to the second file). The same file loaded
// again is the same library, and keeps no further descriptor open.
TEST(PluginLibraryTest, EachPluginFileLoadsAsItself) {
  host::PluginLibrary warp, dissolve, warpAgain;
  std::string error;
  ASSERT_TRUE(host::LoadPlugin(PluginPath("AE_Kelda_Warp"), &warp, &error)) << error;
  ASSERT_TRUE(host::LoadPlugin(PluginPath("AE_Kelda_Dissolve"), &dissolve, &error)) << error;
  EXPECT_NE(dissolve.handle, warp.handle);
  EXPECT_NE(dissolve.effectMain, warp.effectMain);
  const std::vector<std::string> openFiles = FolderNames("/proc/self/fd");
  ASSERT_TRUE(host::LoadPlugin(PluginPath("AE_Kelda_Warp"), &warpAgain, &error)) << error;
  EXPECT_EQ(warpAgain.handle, warp.handle);
  EXPECT_EQ(FolderNames("/proc/self/fd"), openFiles);
  for (host::PluginLibrary* plugin : {&warp, &dissolve, &warpAgain}) host::UnloadPlugin(plugin);
}

}  // namespace
