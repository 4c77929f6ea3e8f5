// The command-line host writing frames where users write them, beyond a local disk: a stick
// mounted through FUSE for all users, which shows every file as root's. Where cp run by the same
// user writes a file, the host writes its frame, and leaves the file as cp leaves its twin. Each
// host, and each cp, is started as a user's shell starts it (HostLimits), as that user.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/support/file_access.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::AccessOf;
using testing_support::FileBytes;
using testing_support::FolderNames;
using testing_support::WriteBytes;
using Bytes = std::vector<uint8_t>;

// The user the host runs as: not root, and no owner of the files it writes over.
constexpr uid_t kUser = 65534;

std::string Warp() { return Plugin("AE_Kelda_Warp"); }

// The command that writes one frame of Warp to `out`.
std::vector<std::string> RenderTo(const std::string& out) {
  return {"render", Warp(), "--size", "8x4", "--out", out};
}

// Whether a loop device is backed by the file `image` (its path with no link in it).
bool LoopDeviceHolds(const std::string& image) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const fs::directory_entry& device : fs::directory_iterator("/sys/block", error)) {
    if (device.path().filename().string().rfind("loop", 0) != 0) continue;
    std::string backing;
    std::getline(std::ifstream(device.path() / "loop" / "backing_file"), backing);
    if (backing == image) return true;
  }
  return false;
}

// A stick of exFAT, as cameras and other machines write one, mounted through FUSE for all users
// as the fstab line "<image> <folder> exfat-fuse loop,allow_other,umask=000" mounts it: an image
// of a few MiB made by mkfs.exfat, on a loop device that mount sets up and frees again once the
// FUSE daemon has closed it (run by root, the daemon mounts only a block device, not the image
// itself). Every file there shows as root's, mode 0777, and a user can give one neither an owner,
// a mode nor an ACL, nor take away an ACL it does not have. Making one takes root, /dev/fuse and
// the tools (exfatprogs, exfat-fuse); where one cannot be mounted, `refused` says why. Unmounted
// at the end, and waited for until the daemon has let go of the image, so that the folder
// holding it can go.
struct FuseStick {
  std::string image, folder;
  std::string refused;  // empty where the stick is mounted

  explicit FuseStick(const std::string& in) : image(in + "/stick.img"), folder(in + "/stick") {
    if (geteuid() != 0) {
      refused = "mounting a file system takes root; the test runs as user " +
                std::to_string(geteuid());
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      refused = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
      return;
    }
    HostLimits tools;
    // Root's tools, also where the test's PATH leaves them out.
    tools.environment = {{"PATH", std::string(std::getenv("PATH") ? std::getenv("PATH") : "") +
                                      ":/usr/sbin:/sbin"},
                         {"IMAGE", image},
                         {"FOLDER", folder}};
    const HostRun found = RunHostInBash("command -v mkfs.exfat mount.exfat-fuse", tools);
    if (found.exitCode != 0) {
      refused = "mkfs.exfat (package exfatprogs) or mount.exfat-fuse (package exfat-fuse) is not "
                "installed";
      return;
    }
    const HostRun mounted = RunHostInBash(
        "truncate -s 8M \"$IMAGE\" && mkfs.exfat \"$IMAGE\" >/dev/null && mkdir \"$FOLDER\" && "
        "mount -t exfat-fuse -o loop,allow_other,umask=000 \"$IMAGE\" \"$FOLDER\"",
        tools);
    if (mounted.exitCode != 0) {
      refused = "no exFAT image could be mounted through FUSE here: " + mounted.output;
      return;
    }
    image = std::filesystem::canonical(image).string();
  }
  ~FuseStick() {
    if (!refused.empty()) return;
    if (umount2(folder.c_str(), 0) != 0) umount2(folder.c_str(), MNT_DETACH);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LoopDeviceHolds(image) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FuseStick(const FuseStick&) = delete;
  FuseStick& operator=(const FuseStick&) = delete;
};

// On a stick mounted through FUSE for all users, every file shows as root's, and a user may
// neither take an ACL from one, though it has none, nor give it an owner or a mode. A user's
// frame there, new or over an earlier file, is written all the same, as cp run by the user
// writes its twin: its progress alone is said, the frame holds the bytes the host writes
// elsewhere (not the earlier file's), it shows as cp's does, and nothing hidden is left beside it.
TEST(CliFileSystemsTest, AUserWritesFramesOnAFuseStickAsCpDoes) {
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);  // the user reaches the stick through it
  const FuseStick stick(temp.path);
  if (!stick.refused.empty()) GTEST_SKIP() << stick.refused;
  const std::string reference = temp.path + "/reference.png";
  const HostRun elsewhere = RunHost(RenderTo(reference));
  ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.output;
  const std::string source = temp.AddFile("source", "frame");
  ASSERT_EQ(chmod(source.c_str(), 0644), 0);
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  struct Case {
    const char* what;
    bool earlier;  // else no file stands at the name
  };
  const Case cases[] = {{"a new frame", false}, {"a frame over an earlier file", true}};
  for (const Case& c : cases) {
    const std::string folder = stick.folder + "/" + (c.earlier ? "over" : "new");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0) << c.what << ": " << std::strerror(errno);
    const std::string written = folder + "/host.png", twin = folder + "/twin.png";
    if (c.earlier) {
      WriteBytes(written, earlier);
      WriteBytes(twin, earlier);
    }
    HostLimits limits;
    limits.user = kUser;
    limits.environment = {{"SOURCE", source}, {"TWIN", twin}};
    const HostRun byCp = RunHostInBash("cp \"$SOURCE\" \"$TWIN\"", limits);
    const HostRun run = RunHost(RenderTo(written), limits);
    if (run.exitCode == kUserNotTaken)
      GTEST_SKIP() << "the host could not be started as user " << kUser << " here";
    EXPECT_EQ(byCp.exitCode, 0) << c.what << "\n" << byCp.output;
    EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "[1/1] progress 0.5000: " + written + "\n") << c.what;
    EXPECT_EQ(FileBytes(written), FileBytes(reference)) << c.what;
    EXPECT_EQ(AccessOf(written), AccessOf(twin)) << c.what;
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"host.png", "twin.png"})) << c.what;
  }
}

}  // namespace
