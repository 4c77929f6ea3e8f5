// How the host hands a plug-in file to the system's loader: by the path of the file itself, which
// the loader opens and then knows the library by, as it knows the file, for as long as it stays
// loaded.
#include "host/lib/plugin_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::FolderNames;
using testing_support::PluginPath;

// Two plug-in files loaded one after the other are each their own library. The same file loaded
// again is the same library, by its own path or through a link to it, which the loader knows
// for the file it has loaded. Loading keeps no file open.
TEST(PluginLibraryTest, EachPluginFileLoadsAsItself) {
  const TempFolder temp;
  const std::string link = temp.path + "/warp.so";
  std::filesystem::create_symlink(PluginPath("AE_Kelda_Warp"), link);
  const std::vector<std::string> openFiles = FolderNames("/proc/self/fd");
  host::PluginLibrary warp, dissolve, warpAgain, warpLinked;
  std::string error;
  ASSERT_TRUE(host::LoadPlugin(PluginPath("AE_Kelda_Warp"), &warp, &error)) << error;
  ASSERT_TRUE(host::LoadPlugin(PluginPath("AE_Kelda_Dissolve"), &dissolve, &error)) << error;
  EXPECT_NE(dissolve.handle, warp.handle);
  EXPECT_NE(dissolve.effectMain, warp.effectMain);
  ASSERT_TRUE(host::LoadPlugin(PluginPath("AE_Kelda_Warp"), &warpAgain, &error)) << error;
  EXPECT_EQ(warpAgain.handle, warp.handle);
  ASSERT_TRUE(host::LoadPlugin(link, &warpLinked, &error)) << error;
  EXPECT_EQ(warpLinked.handle, warp.handle);
  EXPECT_EQ(FolderNames("/proc/self/fd"), openFiles);
  for (host::PluginLibrary* plugin : {&warp, &dissolve, &warpAgain, &warpLinked})
    host::UnloadPlugin(plugin);
}

}  // namespace
