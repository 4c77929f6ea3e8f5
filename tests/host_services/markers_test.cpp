// The two marker probes: the per-user folder first, the machine-wide folder only when the
// per-user marker cannot be opened, nothing without a per-user folder, and paths too long for
// the probe's buffer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>

#include "compat_control.h"
#include "framework/host/markers.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr char kDataFolder[] = "Adobe/Premiere Pro/Orvane Plugin Data";

struct MarkerProbe {
  const char* file;
  bool (*present)();
};

const MarkerProbe kProbes[] = {
    {"DISABLE_GPU.xml", GpuDisabledMarkerPresent},
    {"REALTIME_RENDER_FLAG.xml", RealtimeMarkerPresent},
};

enum class Marker { None, File, Folder, HeldOpen };

struct MarkerCase {
  const char* what;
  bool roamingFolder;
  Marker roaming;
  Marker programData;
  bool present;
  const char* failingCall = nullptr;  // injected fault: that call fails...
  unsigned failAfter = 0;             // ...after this many calls...
  int failTimes = 0;                  // ...this many times
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.what; }

const MarkerCase kCases[] = {
    {"no marker", true, Marker::None, Marker::None, false},
    {"per-user marker", true, Marker::File, Marker::None, true},
    {"machine-wide marker", true, Marker::None, Marker::File, true},
    {"both markers", true, Marker::File, Marker::File, true},
    {"per-user folder of the marker's name", true, Marker::Folder, Marker::None, false},
    {"per-user folder falls back", true, Marker::Folder, Marker::File, true},
    {"machine-wide folder of the marker's name", true, Marker::None, Marker::Folder, false},
    {"per-user marker held without sharing", true, Marker::HeldOpen, Marker::None, false},
    {"held per-user marker falls back", true, Marker::HeldOpen, Marker::File, true},
    {"no per-user folder", false, Marker::None, Marker::File, false},
    {"per-user folder lookup fails", true, Marker::File, Marker::File, false,
     "SHGetKnownFolderPath", 0, 1},
    {"machine-wide folder lookup fails", true, Marker::None, Marker::File, false,
     "SHGetKnownFolderPath", 1, 1},
    {"first open fails and falls back", true, Marker::File, Marker::File, true, "CreateFileW", 0,
     1},
    {"both opens fail", true, Marker::File, Marker::File, false, "CreateFileW", 0, 2},
};

class MarkerFiles : public ::testing::TestWithParam<MarkerCase> {
 protected:
  void SetUp() override { CompatReset(); }
  void TearDown() override { CompatReset(); }

  // Lays out the marker in `folder` as the case says. A held marker stays locked until the
  // returned descriptor is closed (-1 otherwise).
  static int Place(const std::string& folder, const char* file, Marker marker) {
    const std::string path = folder + "/" + kDataFolder + "/" + file;
    switch (marker) {
      case Marker::None:
        break;
      case Marker::File:
        TempFolder::AddFileAt(path);
        break;
      case Marker::Folder:
        TempFolder::AddFolderAt(path);
        break;
      case Marker::HeldOpen: {
        TempFolder::AddFileAt(path);
        const int fd = open(path.c_str(), O_RDONLY);
        flock(fd, LOCK_EX);  // as another process that opened it without sharing
        return fd;
      }
    }
    return -1;
  }
};

TEST_P(MarkerFiles, PresenceFollowsTheFoldersInOrder) {
  const MarkerCase& c = GetParam();
  for (const MarkerProbe& probe : kProbes) {
    TempFolder roaming, programData;
    CompatSetKnownFolder(&FOLDERID_RoamingAppData,
                         c.roamingFolder ? roaming.path.c_str() : nullptr);
    CompatSetKnownFolder(&FOLDERID_ProgramData, programData.path.c_str());
    const int heldRoaming = Place(roaming.path, probe.file, c.roaming);
    const int heldProgramData = Place(programData.path, probe.file, c.programData);
    // The other marker must not count for this one.
    for (const MarkerProbe& other : kProbes)
      if (&other != &probe) Place(roaming.path, other.file, Marker::File);
    if (c.failingCall) {
      ASSERT_EQ(CompatFailCall(c.failingCall, 1234, c.failAfter, c.failTimes), 0);
    }

    EXPECT_EQ(probe.present(), c.present) << probe.file;
    CompatClearFaults();

    if (heldRoaming >= 0) close(heldRoaming);
    if (heldProgramData >= 0) close(heldProgramData);
    // Every handle the probe opened was closed again: the markers open without sharing.
    for (const std::string& folder : {roaming.path, programData.path}) {
      const std::wstring path = std::wstring(folder.begin(), folder.end()) +
                                L"\\Adobe\\Premiere Pro\\Orvane Plugin Data\\" +
                                std::wstring(probe.file, probe.file + strlen(probe.file));
      HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
      else
        EXPECT_NE(GetLastError(), ERROR_SHARING_VIOLATION) << folder;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Markers, MarkerFiles, ::testing::ValuesIn(kCases));

// The probe formats "<folder>\Adobe\...\<marker>" into 255 wide characters: a path of 254 fits,
// a longer one names no file and the probe goes on to the machine-wide folder.
TEST(MarkerPaths, PathLongerThanTheBufferReadsAsUnopenable) {
  CompatReset();
  for (const MarkerProbe& probe : kProbes) {
    const size_t suffix = std::string("/").size() + strlen(kDataFolder) + 1 + strlen(probe.file);
    for (size_t total : {size_t(254), size_t(255), size_t(300)}) {
      TempFolder temp, programData;
      const size_t padding = total - suffix - temp.path.size() - 1;
      const std::string roaming = temp.AddFolder(std::string(padding, 'r'));
      ASSERT_EQ(roaming.size() + suffix, total);
      TempFolder::AddFileAt(roaming + "/" + kDataFolder + "/" + probe.file);
      CompatSetKnownFolder(&FOLDERID_RoamingAppData, roaming.c_str());
      CompatSetKnownFolder(&FOLDERID_ProgramData, programData.path.c_str());
      EXPECT_EQ(probe.present(), total < 255) << probe.file << ", " << total << " characters";

      TempFolder::AddFileAt(programData.path + "/" + kDataFolder + "/" + probe.file);
      EXPECT_TRUE(probe.present()) << probe.file << ", " << total << " characters";
    }
  }
  CompatReset();
}

}  // namespace
