// The command-line host writing frames where users write them, beyond a local disk: a stick
// mounted through FUSE for all users, which shows every file as root's, a kernel without the
// faccessat2 system call (before 5.8, as in a container on an older host), a user namespace (a
// rootless container), and a small ext4 disk that fills up. Where cp run by the same user writes a
// file, the host writes its frame, and leaves the file as cp leaves its twin. Each host, and each
// cp, is started as a user's shell starts it (HostLimits), as that user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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

// cp writes `source` over `twin`, and the host its frame over `written`, each started as `limits`
// says, by a user's shell and through the command `within` puts before it (unshare, say): both
// succeed, and the host says its progress alone. false where the user could not be taken, which
// the caller skips for.
bool WrittenByCpAndHost(const std::string& source, const std::string& twin,
                        const std::string& written, HostLimits limits, const char* what,
                        const std::string& within = "") {
  limits.environment.emplace_back("SOURCE", source);
  limits.environment.emplace_back("TWIN", twin);
  limits.environment.emplace_back("WRITTEN", written);
  limits.environment.emplace_back("WARP", Warp());
  const HostRun byCp = RunHostInBash(within + " cp \"$SOURCE\" \"$TWIN\"", limits);
  const HostRun run = RunHostInBash(
      within + " \"$KELDA_HOST\" render \"$WARP\" --size 8x4 --out \"$WRITTEN\"", limits);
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

// How a file system of a kind is made in an image and mounted for a test, by root's tools.
struct ImageKind {
  const char* device;    // the device the mount needs beside a loop device; null: none
  const char* tools;     // the commands it takes
  const char* packages;  // where they come from
  const char* make;      // makes the file system in the file $IMAGE
  const char* mount;     // mounts $IMAGE at the folder $FOLDER
};

// A stick of exFAT, as cameras and other machines write one, mounted through FUSE for all users
// as the fstab line "<image> <folder> exfat-fuse loop,allow_other,umask=000" mounts it, on a loop
// device that mount sets up and frees again once the FUSE daemon has closed it (run by root, the
// daemon mounts only a block device, not the image itself). Every file there shows as root's,
// mode 0777, and a user can give one neither an owner, a mode nor an ACL, nor take away an ACL
// it does not have.
constexpr ImageKind kFuseStick = {
    "/dev/fuse", "mkfs.exfat mount.exfat-fuse", "exfatprogs, exfat-fuse",
    "truncate -s 8M \"$IMAGE\" && mkfs.exfat \"$IMAGE\" >/dev/null",
    "mount -t exfat-fuse -o loop,allow_other,umask=000 \"$IMAGE\" \"$FOLDER\""};

// A small ext4 disk on a loop device, with blocks of 4 KiB and none kept for root, so that a user
// fills it as root would: ext4 keeps the part of a reservation (fallocate) it made before the disk
// filled up.
constexpr ImageKind kExt4Disk = {
    nullptr, "mkfs.ext4", "e2fsprogs",
    "truncate -s 32M \"$IMAGE\" && mkfs.ext4 -q -F -b 4096 -m 0 \"$IMAGE\"",
    "mount -t ext4 -o loop \"$IMAGE\" \"$FOLDER\""};

// A file system of `kind` in an image of a few MiB in the folder `in`, mounted at `in`/disk. Making
// one takes root, the device and the tools; where one cannot be mounted, `refused` says why.
// Unmounted at the end, and waited for until the loop device (and a FUSE daemon) has let go of the
// image, so that the folder holding it can go.
struct MountedImage {
  std::string image, folder;
  std::string refused;  // empty where it is mounted

  MountedImage(const std::string& in, const ImageKind& kind)
      : image(in + "/disk.img"), folder(in + "/disk") {
    if (geteuid() != 0) {
      refused = "mounting a file system takes root; the test runs as user " +
                std::to_string(geteuid());
      return;
    }
    if (kind.device && access(kind.device, R_OK | W_OK) != 0) {
      refused = std::string(kind.device) + " cannot be opened: " + std::strerror(errno);
      return;
    }
    HostLimits tools;
    // Root's tools, also where the test's PATH leaves them out.
    tools.environment = {{"PATH", std::string(std::getenv("PATH") ? std::getenv("PATH") : "") +
                                      ":/usr/sbin:/sbin"},
                         {"IMAGE", image},
                         {"FOLDER", folder}};
    const HostRun found = RunHostInBash(std::string("command -v ") + kind.tools, tools);
    if (found.exitCode != 0) {
      refused = std::string(kind.tools) + " (" + kind.packages + ") is not installed";
      return;
    }
    const HostRun mounted = RunHostInBash(
        std::string(kind.make) + " && mkdir \"$FOLDER\" && " + kind.mount, tools);
    if (mounted.exitCode != 0) {
      refused = "no such image could be mounted here: " + mounted.output;
      return;
    }
    image = std::filesystem::canonical(image).string();
  }
  ~MountedImage() {
    if (!refused.empty()) return;
    if (umount2(folder.c_str(), 0) != 0) umount2(folder.c_str(), MNT_DETACH);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LoopDeviceHolds(image) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;
};

// On a stick mounted through FUSE for all users, every file shows as root's, and a user may
// neither take an ACL from one, though it has none, nor give it an owner or a mode. A user's
// frame there, new or over an earlier file, is written all the same, as cp run by the user
// writes its twin: its progress alone is said, the frame holds the bytes the host writes
// elsewhere (not the earlier file's), it shows as cp's does, and nothing hidden is left beside it.
TEST(CliFileSystemsTest, AUserWritesFramesOnAFuseStickAsCpDoes) {
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);  // the user reaches the stick through it
  const MountedImage stick(temp.path, kFuseStick);
  if (!stick.refused.empty()) GTEST_SKIP() << stick.refused;
  const std::string reference = temp.path + "/reference.png";
  const HostRun elsewhere = RunHost({"render", Warp(), "--size", "8x4", "--out", reference});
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

// In a user namespace, as a rootless container runs a program, root's rights there reach only the
// files of users and groups mapped into it, as the kernel grants them: a file of a user outside
// it is written into, as cp in the same namespace writes into its twin, and stays that user's.
// Two namespaces: the one a user makes (unshare -r), where the user is root and no other id is
// mapped, for a groupmate's file in a team folder and a file shared with the user through its ACL
// in its owner's folder, which the user may not write; and one that maps a range of ids, as a
// container's runtime maps its subordinate ids, where a user outside it shows as the overflow id
// 65534, which is mapped too, as the container's own nobody, and a file of such a user in a folder
// of the container's root is shared with that root. The user's own file is replaced by the new
// frame, and left as cp leaves its twin.
TEST(CliFileSystemsTest, InAUserNamespaceAFileIsWrittenAsCpWritesIt) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives files to other users and starts the host as one, which "
                    "takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kGroupmate = 65533, kContainerRoot = 100000;
  constexpr gid_t kTeam = 65532;
  const std::string kUnshare = "unshare -r",
                    kContainer = std::string(KELDA_IN_USER_NAMESPACE) + " 100000 65536";
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  const std::string reference = temp.path + "/reference.png";
  ASSERT_EQ(RunHost({"render", Warp(), "--size", "8x4", "--out", reference}).exitCode, 0);
  const std::string source = temp.AddFile("source", "frame");
  ASSERT_EQ(chmod(source.c_str(), 0644), 0);
  // Each namespace's root keeps the rasterizer's shaders in a cache of its own: root's home is
  // not the namespace's, as a container's would be.
  const auto inNamespace = [&](uid_t user, gid_t group) {
    const std::string cache = temp.AddFolder("cache" + std::to_string(user));
    chown(cache.c_str(), user, group);
    HostLimits limits;
    limits.user = user == kContainerRoot ? 0 : user;
    limits.group = group;
    limits.environment = {{"XDG_CACHE_HOME", cache}};
    return limits;
  };
  const HostLimits byUser = inNamespace(kUser, kTeam), byContainer = inNamespace(kContainerRoot, 0);
  const HostRun probe = RunHostInBash(kUnshare + " true", byUser);
  if (probe.exitCode == kUserNotTaken)
    GTEST_SKIP() << "no program could be started as user " << kUser << " here";
  if (probe.exitCode != 0)
    GTEST_SKIP() << "no user namespace can be made by a user here: " << probe.output;
  struct Case {
    const char* what;
    bool container;  // else the user's own namespace
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    uid_t owner;  // of the earlier file, whose group is the folder's
    mode_t mode;
    const char* acl;  // empty: none
  };
  const Case cases[] = {
      {"a groupmate's file in a team folder", false, 0, kTeam, 02775, kGroupmate, 0664, ""},
      {"a file shared with the user in its owner's folder", false, kGroupmate, kGroupmate, 0755,
       kGroupmate, 0660, "user::rw-,user:65534:rw-,group::rw-,mask::rw-,other::---"},
      {"the user's own file in a team folder", false, 0, kTeam, 02775, kUser, 0664, ""},
      {"an outside user's file shared with a container's root, in its folder", true,
       kContainerRoot, kGroupmate, 0755, kGroupmate, 0660,
       "user::rw-,user:100000:rw-,group::rw-,mask::rw-,other::---"},
  };
  const Bytes earlier(4096, 'e');
  for (const Case& c : cases) {
    const std::string folder = temp.AddFolder(std::to_string(&c - cases));
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderGroup), 0) << c.what;
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0) << c.what;
    const std::string written = folder + "/host.png", twin = folder + "/twin.png";
    for (const std::string& file : {written, twin}) {
      WriteBytes(file, earlier);
      ASSERT_EQ(chown(file.c_str(), c.owner, c.folderGroup), 0) << c.what;
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << c.what;
      if (*c.acl) {
        ASSERT_TRUE(testing_support::SetAcl(file, c.acl)) << c.what;
      }
    }
    if (!WrittenByCpAndHost(source, twin, written, c.container ? byContainer : byUser, c.what,
                            c.container ? kContainer : kUnshare))
      GTEST_SKIP() << "the host could not be started as user " << kUser << " here";
    EXPECT_EQ(FileBytes(written), FileBytes(reference)) << c.what;
    EXPECT_EQ(AccessOf(written), AccessOf(twin)) << c.what;
    EXPECT_EQ(AccessOf(written).owner, c.owner) << c.what;
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"host.png", "twin.png"})) << c.what;
  }
}

// A frame written into a file that a failure stops before the whole frame is in gives back the
// room the write took past the file's end, so that the disk is not left full for every user: the
// disk's free room, and the file's length and blocks, are as they were before the run. The file
// is another user's, shared with the user through its ACL in the owner's folder, which the user
// may not write: the host writes into it, on a small ext4 disk, which keeps the part of the
// frame's room it reserved before it filled up. Where the disk fills as the room is reserved, the
// file stays as it was; where a write into it fails part of the way (a preloaded fake), it holds
// the start of the frame. Where the file was made append-only after the first write into it (the
// host stops itself there, another fake, and the flag is set then), the room cannot be given
// back, and the failure says so.
TEST(CliFileSystemsTest, AFailedWriteIntoAFileGivesBackTheRoomItTook) {
  constexpr uid_t kOwner = 65533;
  constexpr off_t kRoomLeft = off_t(4) << 20;
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  const MountedImage disk(temp.path, kExt4Disk);
  if (!disk.refused.empty()) GTEST_SKIP() << disk.refused;
  ASSERT_EQ(chmod(disk.folder.c_str(), 0755), 0);
  // A frame of 9 MiB, more than the room left on a full disk.
  constexpr char kSize[] = "1536x1536";
  ASSERT_EQ(RunHost(RawFrameCommand(kSize, temp.path + "/frame.raw")).exitCode, 0);
  const Bytes frame = FileBytes(temp.path + "/frame.raw");
  ASSERT_GT(off_t(frame.size()), 2 * kRoomLeft);
  struct Case {
    const char* what;
    bool full;             // the disk has only kRoomLeft free
    const char* fakeCall;  // the call the fake makes fail on the file; null: none
    bool appendOnly;       // the file is made append-only after the first write into it
    const char* says;
    bool changed;  // the file holds the start of the frame
  };
  const Case cases[] = {
      {"a full disk, met as the room is reserved", true, nullptr, false,
       "No space left on device (the file stays as it was)", false},
      {"a write that fails part of the way", false, "pwrite", false,
       "Input/output error (the file was being written into, and holds part of the frame now)",
       true},
      {"a write that fails part of the way into a file made append-only", false, "pwrite", true,
       "Input/output error (the file was being written into, and holds part of the frame now, "
       "but the room the write took past the file's earlier end could not be given back)",
       true},
  };
  const Bytes earlier(100 * 1024, 'e');
  for (const Case& c : cases) {
    const std::string folder = disk.folder + "/" + std::to_string(&c - cases);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << c.what;
    ASSERT_EQ(chown(folder.c_str(), kOwner, kOwner), 0) << c.what;
    const std::string out = folder + "/out.raw";
    WriteBytes(out, earlier);
    ASSERT_EQ(chown(out.c_str(), kOwner, kOwner), 0) << c.what;
    ASSERT_EQ(chmod(out.c_str(), 0660), 0) << c.what;
    ASSERT_TRUE(testing_support::SetAcl(
        out, "user::rw-,user:65534:rw-,group::rw-,mask::rw-,other::---"))
        << c.what;
    const std::string filler = disk.folder + "/filler";
    if (c.full) {
      struct statvfs room;
      ASSERT_EQ(statvfs(disk.folder.c_str(), &room), 0) << c.what;
      WriteBytes(filler, Bytes(size_t(off_t(room.f_bavail * room.f_frsize) - kRoomLeft), 'x'));
    }
    sync();
    struct stat before;
    struct statvfs roomBefore;
    ASSERT_EQ(stat(out.c_str(), &before), 0) << c.what;
    ASSERT_EQ(statvfs(disk.folder.c_str(), &roomBefore), 0) << c.what;
    const testing_support::FileAccess accessBefore = AccessOf(out);
    HostLimits limits;
    limits.user = kUser;
    if (c.fakeCall) {
      limits.environment = {{"KELDA_FAKE_FAIL_CALL", c.fakeCall},
                            {"KELDA_FAKE_FAIL_NAME", "out.raw"}};
      PreloadIntoHost(KELDA_FAKE_FAIL_AT_FILE_LIB, &limits);
    }
    std::unique_ptr<testing_support::FileFlag> flag;
    if (c.appendOnly) {
      limits.environment.emplace_back("KELDA_FAKE_STOP_AFTER_WRITING", "out.raw");
      PreloadIntoHost(KELDA_FAKE_STOP_AFTER_MAKING_LIB, &limits);
      limits.whileRunning = [&](pid_t host) {
        if (!StoppedItself(host)) return;
        flag.reset(new testing_support::FileFlag(out, FS_APPEND_FL));
        kill(host, SIGCONT);
      };
    }
    const HostRun run = RunHost(RawFrameCommand(kSize, out), limits);
    if (run.exitCode == kUserNotTaken)
      GTEST_SKIP() << "the host could not be started as user " << kUser << " here";
    ASSERT_TRUE(!c.appendOnly || (flag && flag->set)) << c.what << ": no flag was set\n"
                                                      << run.output;
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + out + ": " + c.says + "\n") << c.what;
    sync();
    struct stat after;
    struct statvfs roomAfter;
    ASSERT_EQ(stat(out.c_str(), &after), 0) << c.what;
    ASSERT_EQ(statvfs(disk.folder.c_str(), &roomAfter), 0) << c.what;
    EXPECT_EQ(AccessOf(out), accessBefore) << c.what;
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"out.raw"}) << c.what;
    if (c.appendOnly) {
      // The first write, and the room reserved for the rest, stay taken.
      EXPECT_GT(after.st_size, before.st_size) << c.what;
      EXPECT_LT(roomAfter.f_bfree, roomBefore.f_bfree) << c.what;
      flag.reset();
      continue;
    }
    EXPECT_EQ(after.st_size, before.st_size) << c.what;
    EXPECT_EQ(after.st_blocks, before.st_blocks) << c.what;
    EXPECT_EQ(roomAfter.f_bfree, roomBefore.f_bfree) << c.what << ": blocks of 4 KiB taken";
    EXPECT_EQ(FileBytes(out),
              c.changed ? Bytes(frame.begin(), frame.begin() + earlier.size()) : earlier)
        << c.what;
    if (c.full) unlink(filler.c_str());
  }
}

}  // namespace
