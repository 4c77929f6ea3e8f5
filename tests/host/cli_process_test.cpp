// The command-line host as one program among others on the machine: its standard output is a
// file like those it writes (a full disk or a file-size limit fails the command), a plug-in is
// found by its name in the current folder as a user names it, another user's file that cannot be
// replaced stops a run before any work, and a signal that ends it during a write leaves no part
// of the file behind, while one it was started with ignored stays ignored. Each host is started
// as a user's shell starts it (signals at their defaults, HostLimits).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/lib/frame_files.h"
#include "tests/host/damaged_frames.h"
#include "tests/host/host_process.h"
#include "tests/host/open_watch.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::FileBytes;
using testing_support::FolderNames;
using testing_support::WriteBytes;
using Bytes = std::vector<uint8_t>;

std::string Warp() { return Plugin("AE_Kelda_Warp"); }

constexpr char kNoSuchPlugin[] =
    ": no plug-in of this build has that name, and there is no such file (kelda-host list lists "
    "the plug-ins)\n";

// A write to standard output that fails ends every command with exit 1 and the system's reason,
// whatever it printed before; a pipe whose reader has gone ends the host by SIGPIPE, as it ends
// any program.
TEST(CliProcessTest, StandardOutputThatCannotBeWrittenFailsTheCommand) {
  const TempFolder temp;
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"info", Warp()},
      {"set", Warp(), "Type=Bounce"},
      {"render", Warp(), "--size", "8x4", "--hash"},
      {"graph", Warp(), "-o", temp.path + "/graph.raw"},
  };
  for (const std::vector<std::string>& command : commands) {
    HostLimits full;
    full.outputFile = "/dev/full";
    const HostRun run = RunHost(command, full);
    EXPECT_EQ(run.exitCode, 1) << command[0] << "\n" << run.output;
    EXPECT_NE(run.output.find("kelda-host: standard output: No space left on device\n"),
              std::string::npos)
        << command[0] << "\n" << run.output;
  }

  HostLimits unread;
  unread.closedOutput = true;
  unread.runSeconds = 30;
  const HostRun piped = RunHost({"render", Warp(), "--size", "8x4", "--frames", "1000000000",
                                 "--hash"},
                                unread);
  EXPECT_FALSE(piped.overran);
  EXPECT_EQ(piped.signal, SIGPIPE) << piped.output;
}

// Hashes sent to a file stop at the first line the file-size limit cuts: the render of a billion
// frames ends there, with exit 1 and the reason, and the file holds what fitted. Without the
// limit every line is written and the command succeeds.
TEST(CliProcessTest, HashesThatCannotBeWrittenStopTheRender) {
  const TempFolder temp;
  const std::string hashes = temp.path + "/hashes.txt";
  HostLimits limited;
  limited.outputFile = hashes;
  limited.fileBytes = 1024;
  limited.runSeconds = 60;
  const HostRun cut =
      RunHost({"render", Warp(), "--size", "8x4", "--frames", "1000000000", "--hash"}, limited);
  EXPECT_FALSE(cut.overran);
  EXPECT_EQ(cut.exitCode, 1) << cut.output;
  EXPECT_NE(cut.output.find("kelda-host: standard output: File too large\n"), std::string::npos)
      << cut.output;
  EXPECT_EQ(FileBytes(hashes).size(), 1024u);

  HostLimits whole;
  whole.outputFile = hashes;
  const HostRun written = RunHost({"render", Warp(), "--size", "8x4", "--frames", "3", "--hash"},
                                  whole);
  EXPECT_EQ(written.exitCode, 0) << written.output;
  const Bytes lines = FileBytes(hashes);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
}

// A name without a folder in it is a plug-in of the build, else a file of that name in the
// current folder, loaded as that file even where the system has a library of that name; anything
// else is no plug-in, said as such. In a sticky, world-writable folder such as /tmp, where anyone
// may have put a file under a name the user mistypes, a bare name loads the user's own file
// only: another user's loads when it is given as a path.
TEST(CliProcessTest, APluginFileInTheCurrentFolderIsFoundByName) {
  constexpr uid_t kSecondUser = 65534;
  const TempFolder temp;
  namespace fs = std::filesystem;
  const std::string built = Warp(), builtPipl = built.substr(0, built.size() - 3) + ".pipl";
  const std::string shared = temp.AddFolder("shared");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  // Copies of the plug-in, each with its PiPL beside it: under a name of its own, and under the
  // C maths library's; in the shared folder, the user's own and another user's.
  const std::pair<std::string, std::string> copies[] = {
      {"mywarp.so", "mywarp.pipl"},
      {"libm.so.6", "libm.so.pipl"},
      {"shared/mine.so", "shared/mine.pipl"},
      {"shared/page-peel", "shared/page-peel.pipl"}};
  for (const auto& copy : copies) {
    fs::copy_file(built, temp.path + "/" + copy.first);
    fs::copy_file(builtPipl, temp.path + "/" + copy.second);
  }
  const bool secondUser =
      geteuid() == 0 && chown((shared + "/page-peel").c_str(), kSecondUser, kSecondUser) == 0;
  // Not a plug-in: the build's own of that name is meant.
  temp.AddFile("warp", "not a library");
  struct Case {
    const char* name;
    int exitCode;
    std::string says;
    bool inShared = false;  // run in the shared folder, where page-peel is the second user's
  };
  const Case cases[] = {
      {"mywarp.so", 0, "PiPL ./mywarp.pipl\n"},
      {"libm.so.6", 0, "PiPL ./libm.so.pipl\n"},
      {"warp", 0, "/AE_Kelda_Warp.pipl\n"},
      {"nosuch", 1, "kelda-host: nosuch" + std::string(kNoSuchPlugin)},
      {"libc.so.6", 1, "kelda-host: libc.so.6" + std::string(kNoSuchPlugin)},
      {"mine.so", 0, "PiPL ./mine.pipl\n", true},
      {"page-peel", 1,
       "kelda-host: page-peel: no plug-in of this build has that name, and the file of that name "
       "here is another user's, in a sticky, world-writable folder: to load it, give it as a "
       "path (./page-peel)\n",
       true},
      {"./page-peel", 0, "PiPL ./page-peel.pipl\n", true},
  };
  for (const Case& c : cases) {
    if (c.inShared && !secondUser) continue;  // giving a file away takes root
    HostLimits inFolder;
    inFolder.folder = c.inShared ? shared : temp.path;
    const HostRun run = RunHost({"info", c.name}, inFolder);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << "\n" << run.output;
    if (c.exitCode == 0) {
      EXPECT_NE(run.output.find("\"Kelda Zizo\""), std::string::npos) << c.name << "\n"
                                                                     << run.output;
    }
  }
}

// A clip is read more than once, so one from a pipe is refused as a pipe: from a shell's
// <(...), or /dev/stdin fed by one. /dev/stdin redirected from a file reads that file. What
// another program puts at the clip's name after the host found a file there (the preloaded fake
// swaps it in as the host opens the name) is never opened: a FIFO is refused at once, its writer
// not waited for, and a device, itself or through a link, is refused as a device, since opening
// one may act on it; put there just after the host's open, it is not met at all: the clip is read
// as the file that stood there. The device has /dev/null's numbers; only root may make one.
TEST(CliProcessTest, AClipFromAPipeOrADeviceIsRefusedUnopened) {
  const TempFolder temp;
  const std::string clip = temp.path + "/clip.png";
  WriteBytes(clip, test_frames::SamplePng(32, 18));
  const std::string render = "\"$KELDA_HOST\" render '" + Warp() + "' --hash --a ";
  const std::string kReadTwice =
      ": a clip is read more than once, from its start; save it to a file first\n";
  const std::string kPipe = ": a pipe, not a file" + kReadTwice;
  const std::string kDevice = ": a device, not a file" + kReadTwice;
  const HostRun fed = RunHostInBash("cat '" + clip + "' | " + render + "/dev/stdin");
  EXPECT_EQ(fed.exitCode, 1) << fed.output;
  EXPECT_NE(fed.output.find("kelda-host: /dev/stdin" + kPipe), std::string::npos) << fed.output;
  const HostRun substituted = RunHostInBash(render + "<(cat '" + clip + "')");
  EXPECT_EQ(substituted.exitCode, 1) << substituted.output;
  EXPECT_NE(substituted.output.find(kPipe), std::string::npos) << substituted.output;
  const HostRun redirected = RunHostInBash(render + "/dev/stdin < '" + clip + "'");
  EXPECT_EQ(redirected.exitCode, 0) << redirected.output;
  const HostRun unswapped = RunHost({"render", Warp(), "--hash", "--a", clip});
  ASSERT_EQ(unswapped.exitCode, 0) << unswapped.output;

  const auto fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); };
  const auto nullDevice = [](const std::string& path) {
    ASSERT_TRUE(MakeNullDevice(path)) << std::strerror(errno);
  };
  const auto linkToNullDevice = [](const std::string& path) {
    ASSERT_TRUE(MakeLinkToNullDevice(path)) << std::strerror(errno);
  };
  struct Swap {
    const char* what;
    std::function<void(const std::string& path)> make;
    bool after;        // put at the name just after the host's open of it, else just before
    std::string says;  // after "kelda-host: <clip>"; empty: the clip is read as it was
    bool makingTakesRoot;
  };
  const Swap swaps[] = {
      {"a FIFO", fifo, false, kPipe, false},
      {"a device", nullDevice, false, kDevice, true},
      {"a link to a device", linkToNullDevice, false, kDevice, true},
      {"a device put there after the open", nullDevice, true, "", true},
  };
  for (const Swap& c : swaps) {
    if (c.makingTakesRoot && geteuid() != 0) continue;
    const TempFolder folder;
    const std::string named = folder.path + "/clip.png", made = folder.path + "/swapped";
    std::filesystem::copy_file(clip, named);
    c.make(made);
    const OpenWatch watch(made);
    HostLimits swapped;
    swapped.environment = {{"KELDA_FAKE_SWAP_AT_OPEN", named}, {"KELDA_FAKE_SWAP_IN", made}};
    if (c.after) swapped.environment.push_back({"KELDA_FAKE_SWAP_AFTER", "1"});
    PreloadIntoHost(KELDA_FAKE_SWAP_AT_OPEN_LIB, &swapped);
    swapped.runSeconds = 20;
    const HostRun run = RunHost({"render", Warp(), "--hash", "--a", named}, swapped);
    EXPECT_FALSE(run.overran) << c.what;
    if (c.says.empty()) {
      EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
      EXPECT_EQ(run.output, unswapped.output) << c.what;
    } else {
      EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
      EXPECT_EQ(run.output, "kelda-host: " + named + c.says) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(made)))
        << c.what << ": nothing was put at the clip's name";
    EXPECT_FALSE(watch.Opened()) << c.what << " was opened";
  }
}

// A clip whose name has no extension the host knows, as /dev/stdin redirected from a file or a
// file saved without one, is read as the kind its first bytes say: its frame is the one the
// same file gives under that kind's extension. A file of none of the kinds is refused by them.
TEST(CliProcessTest, AClipWithoutAKnownExtensionIsReadAsItsFirstBytesSay) {
  const TempFolder temp;
  host::World sample;
  host::MakeWorld(&sample, 32, 18, PrPixelFormat_BGRA_4444_8u);
  host::FillSampleFrame(&sample, 0);
  for (const char* kind : {"png", "exr", "raw"}) {
    const std::string named = temp.path + "/clip." + kind, bare = temp.path + "/clip-" + kind;
    std::string error;
    ASSERT_TRUE(host::WriteFrameFile(named, sample, &error)) << error;
    std::filesystem::copy_file(named, bare);
    const HostRun byName = RunHost({"render", Warp(), "--hash", "--a", named});
    ASSERT_EQ(byName.exitCode, 0) << kind << "\n" << byName.output;
    const HostRun withoutExtension = RunHost({"render", Warp(), "--hash", "--a", bare});
    EXPECT_EQ(withoutExtension.exitCode, 0) << kind << "\n" << withoutExtension.output;
    EXPECT_EQ(withoutExtension.output, byName.output) << kind;
    const HostRun redirected = RunHostInBash("\"$KELDA_HOST\" render '" + Warp() +
                                             "' --hash --a /dev/stdin < '" + named + "'");
    EXPECT_EQ(redirected.exitCode, 0) << kind << "\n" << redirected.output;
    EXPECT_EQ(redirected.output, byName.output) << kind;
  }
  const std::string text = temp.AddFile("notes", "not a picture\n");
  const HostRun refused = RunHost({"render", Warp(), "--hash", "--a", text});
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_EQ(refused.output, "kelda-host: " + text +
                                ": not a PNG file, an OpenEXR file or a raw frame dump, the "
                                "kinds of clip the host reads\n");
}

// A clip is read through one open of its file, pass after pass, each from its start: a clip
// replaced under its name while it is read (as a program that saves a whole new file replaces
// it) is read whole as it was when opened, and one rewritten in place (as a program that saves
// into the file it opened rewrites it) is said to have changed, even to its old length with its
// times put back (as a copy that keeps times leaves them). Never is a frame made of two
// files, nor the rows of a larger picture written into the frame made for a smaller one. The
// preloaded fake makes the change at the first read of the chosen pass, every time.
TEST(CliProcessTest, AClipChangedWhileItIsReadIsReadWholeOrSaidToHaveChanged) {
  using test_frames::GreyPng16;
  using test_frames::SampleExr;
  struct Case {
    const char* what;
    const char* extension;
    std::function<Bytes()> first, next;  // the clip when opened, and what takes its place
    const char* by;   // "rename", "rewrite" or "rewrite-keeping-time" (KELDA_FAKE_CHANGE_BY)
    int pass;         // before whose first read
    bool readsFirst;  // else said to have changed
  };
  // Each larger than the reader's buffer, so that each pass reads its file again.
  const auto smallPng = [] { return GreyPng16(64, 64, 20000); };
  const auto largePng = [] { return GreyPng16(1024, 1024, 50000); };
  const auto smallExr = [] { return SampleExr(64, 36, Imf::NO_COMPRESSION); };
  const Case cases[] = {
      {"a 16-bit PNG replaced by a larger one before its second pass", ".png", smallPng,
       largePng, "rename", 2, true},
      {"a 16-bit PNG rewritten larger before its second pass", ".png", smallPng, largePng,
       "rewrite", 2, false},
      {"an 8-bit PNG rewritten taller before its second pass", ".png",
       [] { return test_frames::SamplePng(320, 180); },
       [] { return test_frames::SamplePng(320, 1800); }, "rewrite", 2, false},
      {"a 16-bit PNG rewritten larger before its third pass", ".png", smallPng, largePng,
       "rewrite", 3, false},
      // Its header as before: the frame would be the new file's whole, though its size was
      // checked on the old one, and the writer may not be done.
      {"a 16-bit PNG rewritten in other pixels before its third pass", ".png", smallPng,
       [] { return GreyPng16(64, 64, 50000); }, "rewrite", 3, false},
      // Of the same length, with its times put back as touch -r puts them: only the change
      // time, which no user sets, tells.
      {"a 16-bit PNG rewritten in other pixels, its times put back, before its third pass", ".png",
       smallPng, [] { return GreyPng16(64, 64, 50000); }, "rewrite-keeping-time", 3, false},
      {"an EXR rewritten larger before its second pass", ".exr", smallExr,
       [] { return SampleExr(1024, 576, Imf::NO_COMPRESSION); }, "rewrite", 2, false},
      // Of the same size and length, its pixels where no frame's rows are.
      {"an EXR rewritten with its window moved before its second pass", ".exr", smallExr,
       [] {
         Bytes exr = SampleExr(64, 36, Imf::NO_COMPRESSION);
         const int32_t window[4] = {-100000000, 0, -100000000 + 63, 35};
         test_frames::SetExrAttribute(&exr, "dataWindow", "box2i", 0, window, sizeof window);
         return exr;
       },
       "rewrite", 2, false},
  };
  for (const Case& c : cases) {
    const TempFolder temp;
    const std::string clip = temp.path + "/clip" + c.extension,
                      first = temp.path + "/first" + c.extension,
                      next = temp.path + "/next" + c.extension;
    WriteBytes(clip, c.first());
    WriteBytes(first, c.first());
    WriteBytes(next, c.next());
    HostLimits limits;
    limits.environment = {{"KELDA_FAKE_CHANGE_FILE", clip},
                          {"KELDA_FAKE_CHANGE_TO", next},
                          {"KELDA_FAKE_CHANGE_BY", c.by},
                          {"KELDA_FAKE_CHANGE_AT", std::to_string(c.pass)}};
    PreloadIntoHost(KELDA_FAKE_CHANGE_WHILE_READ_LIB, &limits);
    struct stat opened, changed;
    ASSERT_EQ(stat(clip.c_str(), &opened), 0);
    const HostRun run = RunHost({"render", Warp(), "--float", "--hash", "--a", clip}, limits);
    EXPECT_EQ(FileBytes(clip), c.next()) << c.what << ": the clip was not changed";
    if (std::string(c.by) == "rewrite-keeping-time") {
      ASSERT_EQ(stat(clip.c_str(), &changed), 0);
      EXPECT_EQ(changed.st_size, opened.st_size) << c.what;
      EXPECT_TRUE(changed.st_mtim.tv_sec == opened.st_mtim.tv_sec &&
                  changed.st_mtim.tv_nsec == opened.st_mtim.tv_nsec)
          << c.what << ": its time was not put back";
    }
    EXPECT_EQ(run.signal, 0) << c.what << "\n" << run.output;
    if (c.readsFirst) {
      const HostRun unchanged = RunHost({"render", Warp(), "--float", "--hash", "--a", first});
      ASSERT_EQ(unchanged.exitCode, 0) << c.what << "\n" << unchanged.output;
      EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
      EXPECT_EQ(run.output, unchanged.output) << c.what;
    } else {
      EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
      EXPECT_EQ(run.output, "kelda-host: " + clip + ": the file changed while it was read\n")
          << c.what;
    }
  }
}

// In a folder with the sticky bit, as /tmp, a file of another user cannot be replaced: render
// and sheet say so before any frame, as the rename at the end would, whichever of a run's names
// it stands under, and the file stays. Where the folder is world-writable too, Linux lets no one
// write into another user's file or FIFO there (fs.protected_regular, fs.protected_fifos, on by
// default), unless the folder is that user's, root included: the host keeps to that whatever
// the setting, at the name or where a link there leads, and a FIFO is no file to write anyway.
// The user's own file there is written.
TEST(CliProcessTest, AnotherUsersFileInAStickyFolderStopsTheRunBeforeAnyWork) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test makes a second user's file and starts the host as that user, "
                    "which takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kRoot = 0, kSecondUser = 65534;
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  const std::string shared = temp.AddFolder("shared");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  // Root's, as the folder is: under a name of its own, and under the second of a run's frame
  // names. The second user's: a file under a name of its own and under a frame name, a FIFO,
  // and the file own.png; root's link to the second user's file, outside the shared folder.
  const std::string theirs = shared + "/theirs.png", theirFrame = shared + "/r_0001.png",
                    user = shared + "/user.png", userFrame = shared + "/u_0001.png",
                    userPipe = shared + "/pipe.png", own = shared + "/own.png",
                    linked = temp.path + "/out.png";
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const std::string& file : {theirs, theirFrame, user, userFrame, own})
    WriteBytes(file, earlier);
  ASSERT_EQ(mkfifo(userPipe.c_str(), 0666), 0);
  for (const std::string& file : {user, userFrame, userPipe, own})
    ASSERT_EQ(chown(file.c_str(), kSecondUser, kSecondUser), 0);
  ASSERT_EQ(symlink("shared/user.png", linked.c_str()), 0);
  const std::string kNotWritten =
      "another user's file in a sticky, world-writable folder, which the system does not let "
      "others write)";
  struct Case {
    uid_t runner;
    std::vector<std::string> command;
    std::string says;  // all that follows "kelda-host: "
    std::string refused;  // the file refused
  };
  const Case cases[] = {
      // One frame, so that render writes it under the name itself.
      {kSecondUser, {"render", Warp(), "--size", "8x4", "--out", theirs},
       theirs + ": Operation not permitted", theirs},
      {kSecondUser,
       {"render", Warp(), "--size", "8x4", "--frames", "2", "--out", shared + "/r.png"},
       theirFrame + ": Operation not permitted", theirFrame},
      {kSecondUser, {"sheet", Warp(), "--size", "8x4", "--frames", "3", "--out", theirs},
       theirs + ": Operation not permitted", theirs},
      {kRoot, {"render", Warp(), "--size", "8x4", "--out", user},
       user + ": Permission denied (" + kNotWritten, user},
      {kRoot, {"render", Warp(), "--size", "8x4", "--frames", "2", "--out", shared + "/u.png"},
       userFrame + ": Permission denied (" + kNotWritten, userFrame},
      {kRoot, {"sheet", Warp(), "--size", "8x4", "--frames", "3", "--out", user},
       user + ": Permission denied (" + kNotWritten, user},
      {kRoot, {"render", Warp(), "--size", "8x4", "--out", linked},
       linked + ": Permission denied (it leads to " + temp.path + "/shared/user.png, " +
           kNotWritten,
       user},
      {kRoot, {"render", Warp(), "--size", "8x4", "--out", userPipe},
       userPipe + ": a pipe, not a file: the host writes only regular files", userPipe},
  };
  const std::vector<std::string> names = FolderNames(shared);
  for (const Case& c : cases) {
    const std::string what =
        c.command[0] + " --out " + c.command.back() + " as user " + std::to_string(c.runner);
    HostLimits limits;
    limits.user = c.runner;
    limits.runSeconds = 60;
    const HostRun run = RunHost(c.command, limits);
    if (run.exitCode == kUserNotTaken)
      GTEST_SKIP() << "the host could not be started as user " << c.runner << " here";
    EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + c.says + "\n") << what;
    EXPECT_EQ(FolderNames(shared), names) << what;
    struct stat st;
    if (c.refused == userPipe) {
      EXPECT_TRUE(lstat(userPipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << what;
    } else {
      EXPECT_EQ(FileBytes(c.refused), earlier) << what;
    }
  }
  HostLimits second;
  second.user = kSecondUser;
  const HostRun written =
      RunHost({"sheet", Warp(), "--size", "8x4", "--frames", "3", "--out", own}, second);
  EXPECT_EQ(written.exitCode, 0) << written.output;
  EXPECT_EQ(FolderNames(shared), names);
  EXPECT_NE(FileBytes(own), earlier);
}

// Linux does not follow another user's link in a folder both sticky and world-writable, as /tmp
// (fs.protected_symlinks, on by default, though not necessarily here), so that no user can point
// another's run at a file of theirs: render and sheet refuse such a link as the system would,
// before any frame, wherever it stands (under any of a run's names, or further along a chain of
// links, which the message then names), and the file it names stays as it was. The user's own
// link there, and another user's link in a folder without the sticky bit, are written through.
TEST(CliProcessTest, ALinkAnotherUserPlantedInAStickyFolderStopsTheRunBeforeAnyWork) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives links to a second user, which takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kSecondUser = 65534;
  const TempFolder temp;
  const std::string shared = temp.AddFolder("shared"), plain = temp.AddFolder("plain");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  // The file every link names, which the user running the host may write.
  const std::string notes = temp.AddFile("home/notes.txt");
  // Links to it: the second user's in the sticky folder, under a name of its own and under the
  // second of a run's frame names, and in the plain folder; the user's own in the sticky folder,
  // and at out.png, leading to the second user's.
  const std::string theirs = shared + "/theirs.png", theirFrame = shared + "/r_0001.png",
                    own = shared + "/own.png", plainTheirs = plain + "/theirs.png",
                    chained = temp.path + "/out.png";
  for (const std::string& link : {theirs, theirFrame, plainTheirs}) {
    ASSERT_EQ(symlink(notes.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kSecondUser, kSecondUser), 0);
  }
  ASSERT_EQ(symlink(notes.c_str(), own.c_str()), 0);
  ASSERT_EQ(symlink("shared/theirs.png", chained.c_str()), 0);
  const std::string kNotFollowed =
      "another user's link in a sticky, world-writable folder, which the system does not "
      "follow)\n";
  const auto names = [&] {
    return std::vector<std::vector<std::string>>{FolderNames(shared), FolderNames(plain),
                                                 FolderNames(temp.path + "/home")};
  };
  const std::vector<std::vector<std::string>> before = names();
  struct Case {
    std::vector<std::string> command;
    std::string says;  // all the host prints; empty: it writes the frame into notes.txt
  };
  const Case cases[] = {
      // One frame, so that render writes it under the name itself.
      {{"render", Warp(), "--size", "8x4", "--out", theirs},
       "kelda-host: " + theirs + ": Permission denied (" + kNotFollowed},
      {{"render", Warp(), "--size", "8x4", "--frames", "2", "--out", shared + "/r.png"},
       "kelda-host: " + theirFrame + ": Permission denied (" + kNotFollowed},
      {{"sheet", Warp(), "--size", "8x4", "--frames", "3", "--out", theirs},
       "kelda-host: " + theirs + ": Permission denied (" + kNotFollowed},
      {{"render", Warp(), "--size", "8x4", "--out", chained},
       "kelda-host: " + chained + ": Permission denied (it leads to " + theirs + ", " +
           kNotFollowed},
      {{"render", Warp(), "--size", "8x4", "--out", own}, ""},
      {{"render", Warp(), "--size", "8x4", "--out", plainTheirs}, ""},
  };
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (const Case& c : cases) {
    const std::string what = c.command[0] + " --out " + c.command.back();
    WriteBytes(notes, earlier);
    const HostRun run = RunHost(c.command);
    if (c.says.empty()) {
      EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.output;
      const Bytes written = FileBytes(notes);
      EXPECT_EQ(Bytes(written.begin(), written.begin() + std::min<size_t>(written.size(), 8)),
                kPngSignature)
          << what;
      continue;
    }
    // The message alone: no frame was drawn ("[1/1]" would show it).
    EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
    EXPECT_EQ(run.output, c.says) << what;
    EXPECT_EQ(FileBytes(notes), earlier) << what;
    EXPECT_EQ(names(), before) << what;
  }
}

// The hidden temporary of `name` in `folder` once bytes are being written into it (the one the
// host makes and removes to try the folder first stays empty): its name, or empty.
std::string TemporaryBeingWritten(const std::string& folder, const std::string& name) {
  for (const std::string& entry : FolderNames(folder)) {
    struct stat st;
    if (entry.rfind("." + name + ".", 0) == 0 &&
        stat((folder + "/" + entry).c_str(), &st) == 0 && st.st_size > 0)
      return entry;
  }
  return "";
}

// SIGINT, SIGTERM or SIGHUP while a frame is being written removes its temporary and ends the
// host by that signal, as a shell expects (130, 143, 129); the file under the name stays as it
// was. A signal the host was started with ignored (nohup) stays ignored: the frame is written.
TEST(CliProcessTest, ASignalDuringAWriteLeavesNoPartOfTheFile) {
  struct Case {
    int signal;
    bool startedIgnored;
  };
  const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const Case& c : cases) {
    const std::string what =
        std::string(strsignal(c.signal)) + (c.startedIgnored ? ", started ignored" : "");
    const TempFolder temp;
    const std::string frame = temp.path + "/frame.png";
    WriteBytes(frame, earlier);
    HostLimits limits;
    if (c.startedIgnored) limits.ignoredSignals.push_back(c.signal);
    bool sent = false;
    // The host is stopped while its folder is looked at, so that a write found going on is
    // still going when the signal comes.
    limits.whileRunning = [&](pid_t host) {
      if (sent || kill(host, SIGSTOP) != 0) return;
      siginfo_t state{};
      if (waitid(P_PID, id_t(host), &state, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
          state.si_code != CLD_STOPPED)
        return;
      if (!TemporaryBeingWritten(temp.path, "frame.png").empty()) {
        kill(host, c.signal);
        sent = true;
      }
      kill(host, SIGCONT);
    };
    // Frames large enough that writing one takes a good tenth of a second.
    const HostRun run =
        RunHost({"render", Plugin("AE_Kelda_Passthrough"), "--size", "4096x4096", "--out", frame},
                limits);
    ASSERT_TRUE(sent) << what << ": no write was seen going on\n" << run.output;
    if (c.startedIgnored) {
      EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.output;
      host::World written;
      std::string error;
      EXPECT_TRUE(host::ReadFrameFile(frame, PrPixelFormat_BGRA_4444_8u, &written, &error))
          << what << ": " << error;
    } else {
      EXPECT_EQ(run.signal, c.signal) << what << "\n" << run.output;
      EXPECT_EQ(FileBytes(frame), earlier) << what;
    }
    EXPECT_EQ(FolderNames(temp.path), std::vector<std::string>{"frame.png"}) << what;
  }
}

// The moment between the making of a hidden file and the host knowing its name: a signal that
// comes then still removes the file, and ends the host by that signal. The host stops itself
// there (a preloaded open), at the file that tries the folder before the work and at the frame's
// own, and is signalled while it is stopped. On the OpenCL path the frame's is made while the
// runtime's worker threads run, which take signals (the rasterizer's block them all), so the
// signal may be handled on another thread than the one making the file, while it is made or
// once the frame is whole.
TEST(CliProcessTest, ASignalAsAHiddenFileIsMadeStillRemovesIt) {
  struct Case {
    int signal;
    int making;        // the hidden file signalled at: 1, the check's; 2, the frame's
    const char* path;  // --path
  };
  const Case cases[] = {{SIGINT, 1, "effect"},
                        {SIGTERM, 1, "effect"},
                        {SIGHUP, 2, "effect"},
                        {SIGINT, 2, "gpu-opencl"},
                        {SIGTERM, 2, "gpu-opencl"}};
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const Case& c : cases) {
    const std::string what = std::string(strsignal(c.signal)) + " at " +
                             (c.making == 1 ? "the check's hidden file" : "the frame's") +
                             " on the " + c.path + " path";
    const TempFolder temp;
    const std::string frame = temp.path + "/frame.png";
    WriteBytes(frame, earlier);
    const TempFolder kernelCache;  // PoCL's, which is otherwise the user's
    HostLimits limits;
    limits.environment = {{"KELDA_FAKE_STOP_AFTER_MAKING", ".frame.png."},
                          {"POCL_CACHE_DIR", kernelCache.path}};
    PreloadIntoHost(KELDA_FAKE_STOP_AFTER_MAKING_LIB, &limits);
    limits.runSeconds = 60;
    int stops = 0;
    bool sent = false;
    limits.whileRunning = [&](pid_t host) {
      siginfo_t state{};
      if (waitid(P_PID, id_t(host), &state, WSTOPPED | WNOHANG) != 0 || state.si_pid != host)
        return;
      if (++stops == c.making) {
        kill(host, c.signal);
        sent = true;
      }
      kill(host, SIGCONT);
    };
    const HostRun run = RunHost(
        {"render", Warp(), "--size", "64x36", "--path", c.path, "--out", frame}, limits);
    ASSERT_TRUE(sent) << what << ": the host made " << stops << " hidden files\n" << run.output;
    EXPECT_EQ(run.signal, c.signal) << what << "\n" << run.output;
    EXPECT_EQ(FolderNames(temp.path), std::vector<std::string>{"frame.png"}) << what;
    // A signal handled on another thread may come after the frame has taken its name.
    host::World written;
    std::string error;
    EXPECT_TRUE(FileBytes(frame) == earlier ||
                host::ReadFrameFile(frame, PrPixelFormat_BGRA_4444_8u, &written, &error))
        << what << ": neither the earlier file nor a whole frame";
  }
}

// Between the first look a write takes at a frame's name and the rename that puts the frame
// there, another user may put something at the name in a sticky, world-writable folder such as
// /tmp. Root runs the host, which stops itself there (a preloaded open, as it makes the second
// hidden file of the run, after the look: the first tries the folder before the work; or a
// preloaded rename, just before the frame takes its name), and the second user puts something
// at the name. A link there is replaced, not written through, and the frame has the permissions
// a new file gets, not those of the file the link names; a file or a FIFO put there is not
// replaced, nor is a file put where nothing stood just before the rename. The hidden file the
// frame is written into can be opened by nobody but root from its making until the frame is
// whole; over an earlier file the frame then takes that file's permissions. Nothing hidden is
// left.
TEST(CliProcessTest, WhatIsPutAtAFramesNameDuringItsWriteIsNotReplaced) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives files to a second user, which takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kSecondUser = 65534;
  const mode_t mask = umask(0);
  umask(mask);
  const mode_t kNewFile = 0666 & ~mask;  // as fopen makes a file, in the host too
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  enum Moment { kMade, kRenaming };
  struct Case {
    const char* what;
    mode_t earlierMode;  // of root's file at the name before the run; 0: none
    Moment moment;
    // What the second user puts at `name`; null: nothing. `everyone` is a file of theirs that
    // anyone may write.
    void (*put)(const std::string& name, const std::string& everyone);
    const char* refusal;  // null: the frame is written
  };
  const auto file = [](const std::string& name, const std::string&) {
    WriteBytes(name, {'t', 'h', 'e', 'i', 'r', 's'});
    chown(name.c_str(), kSecondUser, kSecondUser);
  };
  const auto fifo = [](const std::string& name, const std::string&) {
    mkfifo(name.c_str(), 0666);
    chown(name.c_str(), kSecondUser, kSecondUser);
  };
  const auto link = [](const std::string& name, const std::string& everyone) {
    symlink(everyone.c_str(), name.c_str());
    lchown(name.c_str(), kSecondUser, kSecondUser);
  };
  const Case cases[] = {
      {"nothing put there", 0, kMade, nullptr, nullptr},
      {"nothing put there, over root's 0600 file", 0600, kMade, nullptr, nullptr},
      {"a link to their file", 0, kMade, link, nullptr},
      {"their file", 0, kMade, file,
       "Permission denied (another user's file in a sticky, world-writable folder, which the "
       "system does not let others write)"},
      {"their FIFO", 0, kMade, fifo, "a pipe, not a file: the host writes only regular files"},
      {"their file, as the frame is renamed", 0, kRenaming, file,
       "File exists (a file was put there while this one was written)"},
  };
  for (const Case& c : cases) {
    const TempFolder temp;
    const std::string shared = temp.AddFolder("shared"), out = shared + "/out.png",
                      everyone = temp.AddFile("home/everyone.png", "everyone's");
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0) << c.what;
    ASSERT_EQ(chown(everyone.c_str(), kSecondUser, kSecondUser), 0) << c.what;
    ASSERT_EQ(chmod(everyone.c_str(), 0777), 0) << c.what;
    if (c.earlierMode) {
      WriteBytes(out, earlier);
      ASSERT_EQ(chmod(out.c_str(), c.earlierMode), 0) << c.what;
    }
    HostLimits limits;
    limits.environment = {{c.moment == kMade ? "KELDA_FAKE_STOP_AFTER_MAKING"
                                             : "KELDA_FAKE_STOP_BEFORE_RENAMING",
                           ".out.png."}};
    PreloadIntoHost(KELDA_FAKE_STOP_AFTER_MAKING_LIB, &limits);
    limits.runSeconds = 60;
    int stops = 0;
    bool put = false;
    std::map<ino_t, mode_t> madeWith;  // each hidden file's permissions as it was made
    limits.whileRunning = [&](pid_t host) {
      siginfo_t state{};
      if (waitid(P_PID, id_t(host), &state, WSTOPPED | WNOHANG) != 0 || state.si_pid != host)
        return;
      ++stops;
      for (const std::string& entry : FolderNames(shared)) {
        struct stat st;
        if (c.moment == kMade && entry.rfind(".out.png.", 0) == 0 &&
            lstat((shared + "/" + entry).c_str(), &st) == 0)
          madeWith[st.st_ino] = st.st_mode & 0777;
      }
      if (c.put && stops == (c.moment == kMade ? 2 : 1)) {
        c.put(out, everyone);
        put = true;
      }
      kill(host, SIGCONT);
    };
    const HostRun run = RunHost({"render", Warp(), "--size", "8x4", "--out", out}, limits);
    ASSERT_EQ(put, c.put != nullptr) << c.what << ": the host stopped " << stops << " times\n"
                                     << run.output;
    EXPECT_EQ(FolderNames(temp.path + "/home"), std::vector<std::string>{"everyone.png"})
        << c.what;
    struct stat st;
    ASSERT_EQ(stat(everyone.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 0777, 0777u) << c.what;
    EXPECT_EQ(FileBytes(everyone), Bytes({'e', 'v', 'e', 'r', 'y', 'o', 'n', 'e', '\'', 's'}))
        << c.what;
    EXPECT_EQ(FolderNames(shared), std::vector<std::string>{"out.png"}) << c.what;
    if (c.refusal) {
      EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
      EXPECT_EQ(run.output, "[1/1] progress 0.5000: " + out + ": " + c.refusal + "\n") << c.what;
      ASSERT_EQ(lstat(out.c_str(), &st), 0) << c.what;
      EXPECT_EQ(st.st_uid, kSecondUser) << c.what;
      if (c.put == fifo) {
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.what;
      } else {
        EXPECT_EQ(FileBytes(out), Bytes({'t', 'h', 'e', 'i', 'r', 's'})) << c.what;
      }
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "[1/1] progress 0.5000: " + out + "\n") << c.what;
    ASSERT_EQ(lstat(out.c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
    EXPECT_EQ(st.st_uid, 0u) << c.what;
    EXPECT_EQ(st.st_mode & 0777, c.earlierMode ? c.earlierMode : kNewFile) << c.what;
    // The hidden file that became the frame, as it was made.
    ASSERT_EQ(madeWith.count(st.st_ino), 1u) << c.what;
    EXPECT_EQ(madeWith[st.st_ino] & 077, 0u)
        << c.what << ": made with " << std::oct << madeWith[st.st_ino];
  }
}

// Whether PoCL's kernel cache in `folder` holds a kernel it compiled and linked.
bool HoldsBuiltKernel(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".so") return true;
  return false;
}

// A signal the host was started with ignored stays ignored while the Dissolve plug-in's OpenCL
// kernel is compiled, though the compiler PoCL loads installs its own handlers for SIGHUP,
// SIGINT and SIGTERM: the render ends well, signalled every ten milliseconds or so throughout.
// The kernel cache is a new folder, so that the kernel is compiled in the run, as the kernel
// that the cache holds at the end shows.
TEST(CliProcessTest, ASignalStartedIgnoredStaysIgnoredWhileAKernelIsCompiled) {
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    const std::string what = strsignal(signal);
    const TempFolder temp, kernelCache;
    HostLimits limits;
    limits.environment = {{"POCL_CACHE_DIR", kernelCache.path}};
    limits.ignoredSignals = {signal};
    int calls = 0, sent = 0;
    limits.whileRunning = [&](pid_t host) {
      if (++calls % 10 == 0 && kill(host, signal) == 0) ++sent;
    };
    const std::string out = temp.path + "/x.png";
    const HostRun run = RunHost({"render", Plugin("AE_Kelda_Dissolve"), "--size", "64x36",
                                 "--path", "gpu-opencl", "--frames", "2", "--out", out},
                                limits);
    EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.output;
    // Its progress and nothing else: no "1 error generated." from an interrupted compiler.
    EXPECT_EQ(run.output, "[1/2] progress 0.0000: " + temp.path + "/x_0000.png\n" +
                              "[2/2] progress 1.0000: " + temp.path + "/x_0001.png\n")
        << what;
    const std::vector<std::string> frames = {"x_0000.png", "x_0001.png"};
    EXPECT_EQ(FolderNames(temp.path), frames) << what;
    for (const std::string& name : frames) {
      host::World written;
      std::string error;
      EXPECT_TRUE(host::ReadFrameFile(temp.path + "/" + name, PrPixelFormat_BGRA_4444_8u,
                                      &written, &error))
          << what << ": " << error;
    }
    EXPECT_TRUE(HoldsBuiltKernel(kernelCache.path)) << what << ": no kernel was compiled";
    EXPECT_GT(sent, 0) << what;
  }
}

}  // namespace
