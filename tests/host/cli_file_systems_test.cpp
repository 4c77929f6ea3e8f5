// The command-line host writing frames where users write them, beyond a local disk: a stick
// mounted through FUSE for all users, which shows every file as root's, and a kernel without the
// faccessat2 system call (before 5.8, as in a container on an older host). Where cp run by the same
// user writes a file, the host writes its frame, and leaves the file as cp leaves its twin. Each
// host, and each cp, is started as a user's shell starts it (HostLimits), as that user.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// cp writes `source` over `twin`, and the host its frame over `written`, each started as `limits`
// says: both succeed, and the host says its progress alone. false where the user could not be
// taken, which the caller skips for.
bool WrittenByCpAndHost(const std::string& source, const std::string& twin,
                        const std::string& written, HostLimits limits, const char* what) {
  limits.environment.emplace_back("SOURCE", source);
  limits.environment.emplace_back("TWIN", twin);
  const HostRun byCp = RunHostInBash("cp \"$SOURCE\" \"$TWIN\"", limits);
  const HostRun run = RunHost(RenderTo(written), limits);
  if (run.exitCode == kUserNotTaken) return false;
  EXPECT_EQ(byCp.exitCode, 0) << what << "\n" << byCp.output;
  EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.output;
  EXPECT_EQ(run.output, "[1/1] progress 0.5000: " + written + "\n") << what;
  return true;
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
    if (!WrittenByCpAndHost(source, twin, written, limits, c.what))
      GTEST_SKIP() << "the host could not be started as user " << kUser << " here";
    EXPECT_EQ(FileBytes(written), FileBytes(reference)) << c.what;
    EXPECT_EQ(AccessOf(written), AccessOf(twin)) << c.what;
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"host.png", "twin.png"})) << c.what;
  }
}

// Where the kernel has no faccessat2 (before 5.8, as a container on an older host has), the C
// library answers a faccessat that asks not to follow links from the permission bits alone, blind
// to an ACL. A file of root's that an ACL lets the user write, in the user's folder, is written
// all the same, as cp run by the user writes into its twin, and left as cp leaves it: its owner,
// group, permissions, ACL, user's attributes and second name, which sees the new bytes.
// The preloaded fake makes the kernel refuse faccessat2 as such a kernel does (a seccomp filter),
// for the host and for cp; a probe shows the C library then blind to the ACL (Python's os.access
// asks faccessat with AT_EACCESS and AT_SYMLINK_NOFOLLOW). The same write on this machine's
// kernel is a row of its own.
TEST(CliFileSystemsTest, AFileAnAclLetsTheUserWriteIsWrittenOnAKernelWithoutFaccessat2) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives files to other users and starts the host as one, which "
                    "takes root; it runs as user "
                 << geteuid();
  constexpr char kSharedWithUser[] =
      "user::rw-,user:65534:rw-,group::r--,mask::rw-,other::r--";
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  const std::string source = temp.AddFile("source", "frame");
  ASSERT_EQ(chmod(source.c_str(), 0644), 0);
  // Root's file, 0644 until an ACL shares it with the user for writing (its mask, rw-, then
  // shows as the group's permissions: 0664), with an attribute of its own and a second name.
  const auto makeShared = [&](const std::string& file) {
    WriteBytes(file, earlier);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0) << file;
    ASSERT_TRUE(testing_support::SetAcl(file, kSharedWithUser)) << file;
    ASSERT_EQ(setxattr(file.c_str(), "user.origin", "camera 2", 8, 0), 0) << file;
    ASSERT_EQ(link(file.c_str(), (file + ".also").c_str()), 0) << file;
  };

  const std::string probed = temp.path + "/probed";
  ASSERT_NO_FATAL_FAILURE(makeShared(probed));
  const std::string probe =
      "/usr/bin/python3 -c 'import os, sys; sys.exit(0 if os.access(sys.argv[1], os.W_OK, "
      "effective_ids=True, follow_symlinks=False) else 1)' \"$PROBED\"";
  HostLimits asUser;
  asUser.user = kUser;
  asUser.environment = {{"PROBED", probed}};
  const HostRun seen = RunHostInBash(probe, asUser);
  if (seen.exitCode == kUserNotTaken)
    GTEST_SKIP() << "no program could be started as user " << kUser << " here";
  if (seen.exitCode == 127) GTEST_SKIP() << "no /usr/bin/python3 to probe the kernel with";
  ASSERT_EQ(seen.exitCode, 0) << "the C library does not see the ACL here\n" << seen.output;
  PreloadIntoHost(KELDA_FAKE_NO_FACCESSAT2_LIB, &asUser);
  const HostRun blind = RunHostInBash(probe, asUser);
  if (blind.output.find("no seccomp filter") != std::string::npos)
    GTEST_SKIP() << "a kernel without faccessat2 cannot be made here: " << blind.output;
  ASSERT_EQ(blind.exitCode, 1) << "the fake did not hide faccessat2\n" << blind.output;

  struct Case {
    const char* what;
    bool withoutFaccessat2;  // the fake preloaded
  };
  const Case cases[] = {{"on this kernel", false}, {"on a kernel without faccessat2", true}};
  for (const Case& c : cases) {
    // The user's folder, which takes the host's new file.
    const std::string folder = temp.AddFolder(c.withoutFaccessat2 ? "older" : "this");
    ASSERT_EQ(chown(folder.c_str(), kUser, kUser), 0) << c.what;
    const std::string written = folder + "/host.png", twin = folder + "/twin.png";
    ASSERT_NO_FATAL_FAILURE(makeShared(written)) << c.what;
    ASSERT_NO_FATAL_FAILURE(makeShared(twin)) << c.what;
    HostLimits limits;
    limits.user = kUser;
    if (c.withoutFaccessat2) PreloadIntoHost(KELDA_FAKE_NO_FACCESSAT2_LIB, &limits);
    if (!WrittenByCpAndHost(source, twin, written, limits, c.what))
      GTEST_SKIP() << "the host could not be started as user " << kUser << " here";
    EXPECT_NE(FileBytes(written), earlier) << c.what;
    EXPECT_EQ(AccessOf(written), AccessOf(twin)) << c.what;
    EXPECT_TRUE(FileBytes(written + ".also") == FileBytes(written))
        << c.what << ": the second name keeps the earlier bytes";
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"host.png", "host.png.also",
                                                              "twin.png", "twin.png.also"}))
        << c.what;
  }
}

}  // namespace
