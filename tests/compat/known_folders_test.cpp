// SHGetKnownFolderPath: where the two folders are found, their overrides, and the failures.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "compat_control.h"
#include "tests/compat/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

class KnownFolders : public ::testing::Test {
 protected:
  void SetUp() override { CompatReset(); }
  void TearDown() override { CompatReset(); }

  // The folder's path, or the failure's result as text.
  static std::wstring Resolve(REFKNOWNFOLDERID folder) {
    // The pointer starts non-null, so the check below proves that the failure itself wrote NULL.
    PWSTR path = reinterpret_cast<PWSTR>(1);  // must come back NULL on failure
    const HRESULT result = SHGetKnownFolderPath(folder, 0, nullptr, &path);
    if (FAILED(result)) {
      EXPECT_EQ(path, nullptr);
      // The HRESULT is printed as an unsigned number so that a failure compares as text against
      // the expected code, such as E_INVALIDARG.
      return L"failed " + std::to_wstring(uint32_t(result));
    }
    std::wstring text = path;
    CoTaskMemFree(path);
    return text;
  }

  static std::wstring NotFound() {
    return L"failed " + std::to_wstring(uint32_t(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
  }

  TempFolder temp;
  // Both members start each test with the variable unset; a test sets them only through Set.
  ScopedEnv configHome{"XDG_CONFIG_HOME", nullptr};
  ScopedEnv home{"HOME", nullptr};
};

TEST_F(KnownFolders, RoamingFollowsXdgConfigHomeElseHomeConfig) {
  const std::string xdg = temp.AddFolder("xdg");
  const std::string homeConfig = temp.AddFolder("home/.config");
  home.Set((temp.path + "/home").c_str());

  // An absolute XDG_CONFIG_HOME wins. A relative or unset value falls back to HOME followed by
  // "/.config".
  configHome.Set(xdg.c_str());
  EXPECT_EQ(Resolve(FOLDERID_RoamingAppData), Wide(xdg));
  configHome.Set("relative/xdg");  // not absolute: ignored
  EXPECT_EQ(Resolve(FOLDERID_RoamingAppData), Wide(homeConfig));
  configHome.Set(nullptr);
  EXPECT_EQ(Resolve(FOLDERID_RoamingAppData), Wide(homeConfig));
}

TEST_F(KnownFolders, FolderThatDoesNotExistFails) {
  // A missing path, a path that is a file, and no variables at all each fail with
  // ERROR_FILE_NOT_FOUND as an HRESULT, never with a path.
  configHome.Set((temp.path + "/missing").c_str());
  EXPECT_EQ(Resolve(FOLDERID_RoamingAppData), NotFound());
  configHome.Set(temp.AddFile("a-file").c_str());
  EXPECT_EQ(Resolve(FOLDERID_RoamingAppData), NotFound());
  configHome.Set(nullptr);  // and no HOME either
  EXPECT_EQ(Resolve(FOLDERID_RoamingAppData), NotFound());
}

TEST_F(KnownFolders, OverridesReplaceOrRemoveAFolder) {
  const std::string programData = temp.AddFolder("program data");
  ASSERT_EQ(CompatSetKnownFolder(&FOLDERID_ProgramData, programData.c_str()), 0);
  EXPECT_EQ(Resolve(FOLDERID_ProgramData), Wide(programData));

  configHome.Set(temp.path.c_str());
  // A null override removes the folder even though XDG_CONFIG_HOME names a folder that exists, and
  // CompatResetKnownFolders brings back the lookup from the environment.
  ASSERT_EQ(CompatSetKnownFolder(&FOLDERID_RoamingAppData, nullptr), 0);
  EXPECT_EQ(Resolve(FOLDERID_RoamingAppData), NotFound());

  CompatResetKnownFolders();
  EXPECT_EQ(Resolve(FOLDERID_RoamingAppData), Wide(temp.path));
}

TEST_F(KnownFolders, UnknownFolderOrFlagsAreInvalidArguments) {
  // This GUID is neither of the two folders, so the override is refused with -1 and the lookup
  // fails with E_INVALIDARG.
  const KNOWNFOLDERID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(CompatSetKnownFolder(&other, "/"), -1);
  EXPECT_EQ(Resolve(other), L"failed " + std::to_wstring(uint32_t(E_INVALIDARG)));

  CompatSetKnownFolder(&FOLDERID_ProgramData, temp.path.c_str());
  PWSTR path = nullptr;
  // Even for a folder that has an override, this flag is refused with E_INVALIDARG and the path is
  // set to null.
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_ProgramData, 0x8000 /* KF_FLAG_CREATE */, nullptr, &path),
            E_INVALIDARG);
  EXPECT_EQ(path, nullptr);
}

TEST_F(KnownFolders, InjectedFaultIsTheResult) {
  CompatSetKnownFolder(&FOLDERID_ProgramData, temp.path.c_str());
  // One call is skipped and one fails, so only the second of the three lookups returns the
  // injected error.
  CompatFailCall("SHGetKnownFolderPath", ERROR_ACCESS_DENIED, 1, 1);
  EXPECT_EQ(Resolve(FOLDERID_ProgramData), Wide(temp.path));
  EXPECT_EQ(Resolve(FOLDERID_ProgramData),
            L"failed " + std::to_wstring(uint32_t(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))));
  EXPECT_EQ(Resolve(FOLDERID_ProgramData), Wide(temp.path));
}

// A Linux path need not be UTF-8: its bytes must come back unchanged when the wide path is used.
TEST_F(KnownFolders, PathThatIsNotUtf8SurvivesTheRoundTrip) {
  // These bytes are not valid UTF-8. CreateFileW finds the marker only if the conversion to a wide
  // path and back gives exactly the bytes on disk.
  const std::string folder = temp.AddFolder("caf\xe9-\xff");
  temp.AddFile("caf\xe9-\xff/marker.xml");
  CompatSetKnownFolder(&FOLDERID_RoamingAppData, folder.c_str());
  const std::wstring path = Resolve(FOLDERID_RoamingAppData) + L"\\marker.xml";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(file);
}

}  // namespace
