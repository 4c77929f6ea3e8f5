// The command-line host as one program among others on the machine: its standard output is a
// file like those it writes (a full disk or a file-size limit fails the command), a plug-in is
// found by its name in the current folder as a user names it, another user's file that cannot be
// replaced stops a run before any work, and a signal that ends it during a write leaves no part
// of the file behind, while one it was started with ignored stays ignored. Each host is started
// as a user's shell starts it (signals at their defaults, HostLimits).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/lib/frame_files.h"
#include "tests/host/damaged_frames.h"
#include "tests/host/host_process.h"
#include "tests/host/open_watch.h"
#include "tests/support/file_access.h"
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
// only: another user's loads when it is given as a path, and that is advised. Nothing is advised
// that would be refused: another user's link there is not followed even as a path, and a folder
// is no library.
TEST(CliProcessTest, APluginFileInTheCurrentFolderIsFoundByName) {
  constexpr uid_t kSecondUser = 65534;
  const TempFolder temp;
  namespace fs = std::filesystem;
  const std::string built = Warp(), builtPipl = built.substr(0, built.size() - 3) + ".pipl";
  const std::string shared = temp.AddFolder("shared");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  // Copies of the plug-in, each with its PiPL beside it: under a name of its own (in ASCII and
  // in UTF-8), under the C maths library's, and under one with a terminal's escape in it, which a
  // link names; in the shared folder, the user's own and another user's.
  const std::pair<std::string, std::string> copies[] = {
      {"mywarp.so", "mywarp.pipl"},
      {"w\xc3\xa4rp.so", "w\xc3\xa4rp.pipl"},
      {"libm.so.6", "libm.so.pipl"},
      {"warp\x1b[31m.so", "warp\x1b[31m.pipl"},
      {"shared/mine.so", "shared/mine.pipl"},
      {"shared/page-peel", "shared/page-peel.pipl"}};
  for (const auto& copy : copies) {
    fs::copy_file(built, temp.path + "/" + copy.first);
    fs::copy_file(builtPipl, temp.path + "/" + copy.second);
  }
  fs::create_symlink("warp\x1b[31m.so", temp.path + "/tinted.so");
  // Another user's link there to the user's own plug-in, and another user's folder.
  fs::create_symlink("mine.so", shared + "/alink");
  const std::string folder = temp.AddFolder("shared/adir");
  const bool secondUser =
      geteuid() == 0 && chown((shared + "/page-peel").c_str(), kSecondUser, kSecondUser) == 0 &&
      lchown((shared + "/alink").c_str(), kSecondUser, kSecondUser) == 0 &&
      chown(folder.c_str(), kSecondUser, kSecondUser) == 0;
  // Not a plug-in: the build's own of that name is meant.
  temp.AddFile("warp", "not a library");
  struct Case {
    const char* name;
    int exitCode;
    std::string says;
    // Run in the shared folder, where page-peel, alink and adir are the second user's.
    bool inShared = false;
  };
  const Case cases[] = {
      {"mywarp.so", 0, "PiPL ./mywarp.pipl\n"},
      {"w\xc3\xa4rp.so", 0, "PiPL ./w\xc3\xa4rp.pipl\n"},  // the user's own text, as typed
      {"libm.so.6", 0, "PiPL ./libm.so.pipl\n"},
      {"warp", 0, "/AE_Kelda_Warp.pipl\n"},
      // The PiPL beside the file the link names: the link's text is shown as text from a file is.
      {"tinted.so", 0, "PiPL ./warp\\x1B[31m.pipl\n"},
      {"nosuch", 1, "kelda-host: nosuch" + std::string(kNoSuchPlugin)},
      {"libc.so.6", 1, "kelda-host: libc.so.6" + std::string(kNoSuchPlugin)},
      {"mine.so", 0, "PiPL ./mine.pipl\n", true},
      {"page-peel", 1,
       "kelda-host: page-peel: no plug-in of this build has that name, and the file of that name "
       "here is another user's, in a sticky, world-writable folder: to load it, give it as a "
       "path (./page-peel)\n",
       true},
      {"./page-peel", 0, "PiPL ./page-peel.pipl\n", true},
      {"alink", 1,
       "kelda-host: alink: no plug-in of this build has that name, and the file of that name "
       "here is another user's link in a sticky, world-writable folder, which the system does not "
       "follow\n",
       true},
      {"./alink", 1,
       "kelda-host: ./alink: Permission denied (another user's link in a sticky, world-writable "
       "folder, which the system does not follow)\n",
       true},
      {"adir", 1,
       "kelda-host: adir: no plug-in of this build has that name, and the file of that name here "
       "is another user's, in a sticky, world-writable folder, and no library: Is a directory\n",
       true},
      {"./adir", 1, "kelda-host: ./adir: Is a directory\n", true},
  };
  for (const Case& c : cases) {
    if (c.inShared && !secondUser) continue;  // giving a file away takes root
    HostLimits inFolder;
    inFolder.folder = c.inShared ? shared : temp.path;
    const HostRun run = RunHost({"info", c.name}, inFolder);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
    if (c.exitCode != 0) {
      EXPECT_EQ(run.output, c.says) << c.name;  // a refusal is its message alone
    } else {
      EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << "\n" << run.output;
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

// In a folder both sticky and world-writable, as /tmp, Linux lets no one write into another
// user's file or FIFO (fs.protected_regular, fs.protected_fifos, on by default), unless the folder
// is that user's, root included: the host keeps to that whatever the setting, at the name or
// where a link there leads, whichever of a run's names it stands under, and render and sheet say
// so before any frame, and the file stays; a FIFO is no file to write anyway. The user's own file
// there is written. Elsewhere, the user's own file in a folder the user may not write stops the
// run too, the folder named: the host writes a new file beside the name, where cp would write
// into the file.
TEST(CliProcessTest, AFileThatCannotBeReplacedStopsTheRunBeforeAnyWork) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test makes a second user's file and starts the host as that user, "
                    "which takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kRoot = 0, kSecondUser = 65534;
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  const std::string shared = temp.AddFolder("shared");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  // The second user's: a file under a name of its own, under a frame name and under a name with
  // an ESC in it, a FIFO, and the file own.png; root's links to the second user's files, outside
  // the shared folder.
  const std::string user = shared + "/user.png", userFrame = shared + "/u_0001.png",
                    tinted = shared + "/\x1b[2J.png", userPipe = shared + "/pipe.png",
                    own = shared + "/own.png", linked = temp.path + "/out.png",
                    tintedLink = temp.path + "/tinted.png";
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const std::string& file : {user, userFrame, tinted, own}) WriteBytes(file, earlier);
  ASSERT_EQ(mkfifo(userPipe.c_str(), 0666), 0);
  for (const std::string& file : {user, userFrame, tinted, userPipe, own})
    ASSERT_EQ(chown(file.c_str(), kSecondUser, kSecondUser), 0);
  ASSERT_EQ(symlink("shared/user.png", linked.c_str()), 0);
  ASSERT_EQ(symlink("shared/\x1b[2J.png", tintedLink.c_str()), 0);
  const std::string plain = temp.AddFolder("plain"), plainOwn = plain + "/own.png";
  WriteBytes(plainOwn, earlier);
  ASSERT_EQ(chown(plainOwn.c_str(), kSecondUser, kSecondUser), 0);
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
      // The name the link leads to is shown as text: an ESC in it never reaches the terminal.
      {kRoot, {"render", Warp(), "--size", "8x4", "--out", tintedLink},
       tintedLink + ": Permission denied (it leads to " + temp.path + "/shared/\\x1B[2J.png, " +
           kNotWritten,
       tinted},
      {kRoot, {"render", Warp(), "--size", "8x4", "--out", userPipe},
       userPipe + ": a pipe, not a file: the host writes only regular files", userPipe},
      {kSecondUser, {"render", Warp(), "--size", "8x4", "--out", plainOwn},
       plainOwn + ": Permission denied (the folder " + plain +
           " takes no new file from this user, and the host writes a new file beside the name "
           "and renames it over the name)",
       plainOwn},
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
    EXPECT_EQ(FolderNames(plain), std::vector<std::string>{"own.png"}) << what;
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

// A frame written over a file leaves it as writing into the file would, side by side with cp
// over a twin of it, run by the same user: the frame alone, cut to its length, and the same
// owner, group, permissions (set-user-ID, set-group-ID and sticky bits too), ACL (a user it
// was shared with keeps their entry, and the group gets no more than before), user's extended
// attributes and other names, whether the owner, root or a user the file is shared with writes;
// its owner still reads it, and the writer's group gets nothing it did not have. Where a new file
// in its place would change hands (a writer that is not root, and not the owner), the frame is
// written into the file, as cp writes into it, and the file's other names show the frame too,
// also where the writer may not write the file's folder. A file the user could not write is
// refused as cp refuses it, and root writes it as cp run by root does. An earlier file without
// an ACL gets none from a folder's default ACL; a new file in such a folder gets what a shell's
// ">" gives it.
TEST(CliProcessTest, AFileWrittenOverIsLeftAsCpLeavesIt) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives files to other users and starts the host as one, which "
                    "takes root; it runs as user "
                 << geteuid();
  // kUser's group is kUser's number, which kNeighbour shares; kProject is a group of kOther's.
  constexpr uid_t kRoot = 0, kUser = 65534, kOther = 65533, kNeighbour = 65531;
  constexpr gid_t kProject = 65532;
  constexpr char kNotWritable[] =
      "Permission denied (a file this user may not write, which the host neither writes into "
      "nor replaces)";
  constexpr char kSharedWithUser[] =
      "user::rw-,user:65534:rw-,group::rw-,mask::rw-,other::---";
  struct Case {
    const char* what;
    uid_t runner;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    const char* folderDefaultAcl;  // empty: none
    bool earlier;                  // else no file stands at the name
    uid_t owner;                   // of the earlier file, whose group is the folder's
    mode_t mode;
    const char* acl;       // empty: none
    const char* refusal;   // null: written
    const char* twinBy;    // how the twin is written: "cp" or ">"
    // Written into: the earlier file has a second name, which shows the frame after.
    bool into = false;
  };
  const Case cases[] = {
      {"the owner's file shared with one user", kUser, kUser, kUser, 0755, "", true, kUser, 0640,
       "user::rw-,user:65533:rw-,group::r--,mask::rw-,other::---", nullptr, "cp"},
      {"root over a file whose ACL shuts one user out", kRoot, kRoot, kRoot, 0755, "", true, kUser,
       0644, "user::rw-,user:65533:---,group::r--,mask::r--,other::r--", nullptr, "cp"},
      {"a groupmate's file in a folder the group may write", kUser, kOther, kUser, 0775, "", true,
       kOther, 0644, "", kNotWritable, "cp"},
      {"the user's own read-only file", kUser, kUser, kUser, 0755, "", true, kUser, 0444, "",
       kNotWritable, "cp"},
      {"root over another user's read-only file", kRoot, kRoot, kRoot, 0755, "", true, kUser, 0444,
       "", nullptr, "cp"},
      {"a file without an ACL in a folder with a default ACL", kRoot, kRoot, kRoot, 0755,
       "user::rwx,user:65533:rwx,group::r-x,mask::rwx,other::r-x", true, kRoot, 0644, "", nullptr,
       "cp"},
      {"a new file in a folder with a default ACL", kRoot, kRoot, kRoot, 0755,
       "user::rwx,user:65533:rwx,group::r-x,mask::rwx,other::r-x", false, 0, 0, "", nullptr,
       ">"},
      {"another user's file shared with the user through its ACL", kUser, kOther, kProject, 0777,
       "", true, kOther, 0660, kSharedWithUser, nullptr, "cp", true},
      {"the same in its owner's folder, which the user may not write", kUser, kOther, kProject,
       0755, "", true, kOther, 0660, kSharedWithUser, nullptr, "cp", true},
      {"a groupmate's file in a setgid folder of the group's", kUser, kRoot, kUser, 02775, "",
       true, kOther, 0664, "", nullptr, "cp", true},
      {"root's file anyone may write, in a sticky folder anyone may write", kUser, kRoot, kRoot,
       01777, "", true, kRoot, 0666, "", nullptr, "cp", true},
      // Every permission bit, the set-user-ID and set-group-ID ones too, which a change of owner
      // takes away; a write into the file by another user takes set-user-ID away, as for cp.
      {"root over a set-group-ID file", kRoot, kRoot, kRoot, 0755, "", true, kUser, 02664, "",
       nullptr, "cp"},
      {"root over a set-user-ID and set-group-ID file", kRoot, kRoot, kRoot, 0755, "", true, kUser,
       06754, "", nullptr, "cp"},
      {"root over a sticky file", kRoot, kRoot, kRoot, 0755, "", true, kUser, 01664, "", nullptr,
       "cp"},
      {"the owner's own set-group-ID file of their group", kUser, kUser, kUser, 0755, "", true,
       kUser, 02664, "", nullptr, "cp"},
      {"a groupmate's set-user-ID file in a setgid folder of the group's", kUser, kRoot, kUser,
       02775, "", true, kOther, 04664, "", nullptr, "cp", true},
  };
  // Longer than the frame, which is cut to its own length.
  const Bytes earlier(4096, 'e');
  const TempFolder references;
  const std::string reference = references.path + "/frame.png";
  ASSERT_EQ(RunHost({"render", Warp(), "--size", "8x4", "--out", reference}).exitCode, 0);
  const Bytes frame = FileBytes(reference);
  ASSERT_LT(frame.size(), earlier.size());
  for (const Case& c : cases) {
    const TempFolder temp;
    ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0) << c.what;
    const std::string folder = temp.AddFolder("out"), source = temp.AddFile("source", "frame");
    const std::string written = folder + "/host.png", twin = folder + "/twin.png";
    const std::string names = temp.AddFolder("names");
    ASSERT_EQ(chmod(source.c_str(), 0644), 0) << c.what;
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderGroup), 0) << c.what;
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0) << c.what;
    for (const std::string& file : {written, twin}) {
      if (!c.earlier) continue;
      WriteBytes(file, earlier);
      ASSERT_EQ(chown(file.c_str(), c.owner, c.folderGroup), 0) << c.what;
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << c.what;
      if (*c.acl) {
        ASSERT_TRUE(testing_support::SetAcl(file, c.acl)) << c.what;
      }
      ASSERT_EQ(setxattr(file.c_str(), "user.origin", "camera 2", 8, 0), 0) << c.what;
      if (c.into) {
        ASSERT_EQ(link(file.c_str(), (names + file.substr(folder.size())).c_str()), 0) << c.what;
      }
    }
    // Set after the earlier files are made, which it does not reach.
    if (*c.folderDefaultAcl) {
      ASSERT_TRUE(testing_support::SetAcl(folder, c.folderDefaultAcl, true)) << c.what;
    }
    const testing_support::FileAccess before = testing_support::AccessOf(written);
    HostLimits limits;
    limits.user = c.runner;
    const HostRun byTool = RunHostInBash(
        std::string(c.twinBy) == "cp" ? "cp '" + source + "' '" + twin + "'"
                                      : "cat '" + source + "' > '" + twin + "'",
        limits);
    const HostRun run = RunHost({"render", Warp(), "--size", "8x4", "--out", written}, limits);
    if (run.exitCode == kUserNotTaken)
      GTEST_SKIP() << "the host could not be started as user " << c.runner << " here";
    EXPECT_EQ(testing_support::AccessOf(written), testing_support::AccessOf(twin)) << c.what;
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"host.png", "twin.png"})) << c.what;
    if (c.refusal) {
      EXPECT_NE(byTool.exitCode, 0) << c.what << ": " << c.twinBy << " wrote the file";
      EXPECT_NE(byTool.output.find("Permission denied"), std::string::npos) << byTool.output;
      EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
      EXPECT_EQ(run.output, "kelda-host: " + written + ": " + c.refusal + "\n") << c.what;
      EXPECT_EQ(FileBytes(written), earlier) << c.what;
      EXPECT_EQ(testing_support::AccessOf(written), before) << c.what;
      continue;
    }
    EXPECT_EQ(byTool.exitCode, 0) << c.what << "\n" << byTool.output;
    EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "[1/1] progress 0.5000: " + written + "\n") << c.what;
    EXPECT_EQ(FileBytes(written), frame) << c.what;
    if (!c.earlier) continue;
    // Written into by another user, a set-user-ID file loses that bit, as its twin did above.
    if (!(c.into && (c.mode & S_ISUID))) {
      EXPECT_EQ(testing_support::AccessOf(written), before) << c.what;
    }
    if (c.into) {
      EXPECT_EQ(FileBytes(names + "/host.png"), FileBytes(written)) << c.what;
    }
    // Who may read the frame: its owner, and of the writer's group no one the file kept out.
    HostLimits owner, neighbour;
    owner.user = c.owner;
    neighbour.user = kNeighbour;
    neighbour.group = kUser;
    const std::string read = "cat '" + written + "' > /dev/null";
    EXPECT_EQ(RunHostInBash(read, owner).exitCode, 0) << c.what << ": its owner cannot read it";
    if (c.runner == kUser && c.folderGroup != kUser && !(c.mode & S_IROTH)) {
      EXPECT_NE(RunHostInBash(read, neighbour).exitCode, 0)
          << c.what << ": the writer's group reads it";
    }
  }
}

// A frame reaches the disk before it takes its name, and takes it only with the ACL of the file
// it replaces: where the flush to the disk fails, or the close of its hidden file (a network file
// system may say only there that a write failed), or the ACL cannot be given to it, the run stops
// with the system's reason, and the file that stood under the name stays as it was, with nothing
// left beside it; where none stood, none is put there, as the flush's failure says. The preloaded
// fake makes the call fail for the frame's hidden file only.
TEST(CliProcessTest, AFrameWhoseLastStepFailsDoesNotTakeItsName) {
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  constexpr char kShared[] = "user::rw-,user:65533:---,group::r--,mask::r--,other::r--";
  const struct {
    const char* call;
    bool earlier;  // a file stands at the name
    const char* says;
  } cases[] = {
      {"fsync", true,
       "Input/output error (the flush to the disk failed, and the file stays as it was)"},
      {"fsync", false,
       "Input/output error (the flush to the disk failed, and nothing was put at the name)"},
      {"fclose", true, "Input/output error"},
      {"fsetxattr", true,
       "Operation not supported (the new file could not be given the ACL of the file written "
       "over)"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.call) + (c.earlier ? " over a file" : "");
    const TempFolder temp;
    const std::string out = temp.path + "/out.png";
    if (c.earlier) {
      WriteBytes(out, earlier);
      ASSERT_TRUE(testing_support::SetAcl(out, kShared)) << what;
    }
    const testing_support::FileAccess before = testing_support::AccessOf(out);
    HostLimits limits;
    limits.environment = {{"KELDA_FAKE_FAIL_CALL", c.call}, {"KELDA_FAKE_FAIL_NAME", ".out.png."}};
    PreloadIntoHost(KELDA_FAKE_FAIL_AT_FILE_LIB, &limits);
    const HostRun run = RunHost({"render", Warp(), "--size", "8x4", "--out", out}, limits);
    EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + out + ": " + c.says + "\n") << what;
    EXPECT_EQ(testing_support::AccessOf(out), before) << what;
    if (!c.earlier) {
      EXPECT_EQ(FolderNames(temp.path), std::vector<std::string>{}) << what;
      continue;
    }
    EXPECT_EQ(FileBytes(out), earlier) << what;
    EXPECT_EQ(FolderNames(temp.path), std::vector<std::string>{"out.png"}) << what;
  }
}

// A small file system of its own (tmpfs), mounted for the test, which takes root.
struct SmallFileSystem {
  std::string path;
  bool mounted = false;
  SmallFileSystem(const std::string& folder, const char* size) : path(folder) {
    mounted = mount("none", folder.c_str(), "tmpfs", 0,
                    ("size=" + std::string(size) + ",mode=0755").c_str()) == 0;
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  ~SmallFileSystem() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
  // Fills what is left of it with a file of root's.
  void Fill() const {
    const int fd = open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::vector<char> block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }
};

// A frame written into a file (a groupmate's, in a folder of root's the writer may not write) is
// made whole first, so that only the copy into the file can fail, and a failure says what it
// leaves of the file: where the disk is full and the file system reserves the frame's room
// first, the file stays as it was; so it does where the frame is larger than the file-size limit,
// which is met as the frame is made whole. Where the disk fills part of the way, with no
// reservation to be had (a preloaded fake refuses it), the file holds the start of the frame, at
// its earlier length: the room the copy took past its end is given back. Where the flush to the
// disk fails (the fake again), it holds the whole frame, which the disk may not. Where the file
// is made append-only once the frame is in (the host stops itself after its first write into the
// file, another fake, and the flag is set then), it cannot be cut to the frame's length, and
// holds the frame followed by the rest of the earlier file, as the failure says.
TEST(CliProcessTest, AFrameWrittenIntoAFileSaysWhatAFailureLeavesOfIt) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test mounts a file system and starts the host as another user, which "
                    "takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kUser = 65534, kOwner = 65533;
  enum Leaves { kEarlier, kStartOfTheFrame, kTheFrame, kTheFrameThenTheEarlierFile };
  struct Case {
    const char* what;
    bool full;              // the file system is full as the run starts
    const char* fakeCall;   // the call the fake makes fail on the file; null: none
    uint64_t fileBytes;     // the host's file-size limit; 0: none
    bool appendOnly;        // the file is made append-only after the first write into it
    const char* says;
    Leaves leaves;
  };
  const Case cases[] = {
      {"a full disk, met as the room is reserved", true, nullptr, 0, false,
       "No space left on device (the file stays as it was)", kEarlier},
      {"a frame larger than the file-size limit", false, nullptr, 2048, false,
       "File too large (the file stays as it was)", kEarlier},
      {"a full disk, met part of the way where no room can be reserved", true, "fallocate", 0,
       false,
       "No space left on device (the file was being written into, and holds part of the frame "
       "now)",
       kStartOfTheFrame},
      {"a flush to the disk that fails", false, "fsync", 0, false,
       "Input/output error (the frame was written into the file, but the flush to the disk "
       "failed: the disk may not hold all of it)",
       kTheFrame},
      {"a file made append-only once the frame is in", false, nullptr, 0, true,
       "Operation not permitted (the whole frame was written into the file, but it could not be "
       "cut to the frame's length, being append-only: it holds the frame followed by the rest of "
       "the earlier file)",
       kTheFrameThenTheEarlierFile},
  };
  const std::vector<std::string> render = {"render", Warp(), "--size", "96x54", "--out"};
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  std::vector<std::string> reference = render;
  reference.push_back(temp.path + "/frame.png");
  ASSERT_EQ(RunHost(reference).exitCode, 0);
  const Bytes frame = FileBytes(temp.path + "/frame.png");
  ASSERT_GT(frame.size(), 4096u) << "a frame that fits the earlier file's first block";
  for (const Case& c : cases) {
    const SmallFileSystem stick(temp.AddFolder("stick"), "64k");
    if (!stick.mounted) GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const std::string out = stick.path + "/out.png";
    // Longer than the frame where it is to be cut.
    const Bytes earlier =
        c.appendOnly ? Bytes(frame.size() + 1000, 'e') : Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteBytes(out, earlier);
    ASSERT_EQ(chown(out.c_str(), kOwner, kUser), 0) << c.what;
    ASSERT_EQ(chmod(out.c_str(), 0660), 0) << c.what;
    if (c.full) stick.Fill();
    const testing_support::FileAccess before = testing_support::AccessOf(out);
    HostLimits limits;
    limits.user = kUser;
    limits.fileBytes = c.fileBytes;
    if (c.fakeCall) {
      limits.environment = {{"KELDA_FAKE_FAIL_CALL", c.fakeCall},
                            {"KELDA_FAKE_FAIL_NAME", "out.png"}};
      PreloadIntoHost(KELDA_FAKE_FAIL_AT_FILE_LIB, &limits);
    }
    std::unique_ptr<testing_support::FileFlag> flag;
    if (c.appendOnly) {
      limits.environment = {{"KELDA_FAKE_STOP_AFTER_WRITING", "out.png"}};
      PreloadIntoHost(KELDA_FAKE_STOP_AFTER_MAKING_LIB, &limits);
      limits.whileRunning = [&](pid_t host) {
        if (!StoppedItself(host)) return;
        flag.reset(new testing_support::FileFlag(out, FS_APPEND_FL));
        kill(host, SIGCONT);
      };
    }
    std::vector<std::string> command = render;
    command.push_back(out);
    const HostRun run = RunHost(command, limits);
    if (run.exitCode == kUserNotTaken)
      GTEST_SKIP() << "the host could not be started as user " << kUser << " here";
    if (c.appendOnly && !(flag && flag->set))
      GTEST_SKIP() << "the file system here sets no append-only flag: " << std::strerror(errno);
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + out + ": " + c.says + "\n") << c.what;
    EXPECT_EQ(testing_support::AccessOf(out), before) << c.what;
    const Bytes left = FileBytes(out);
    if (c.leaves == kEarlier) {
      EXPECT_EQ(left, earlier) << c.what;
    } else if (c.leaves == kTheFrame) {
      EXPECT_EQ(left, frame) << c.what;
    } else if (c.leaves == kStartOfTheFrame) {
      EXPECT_EQ(left, Bytes(frame.begin(), frame.begin() + earlier.size())) << c.what;
    } else {
      Bytes whole = frame;
      whole.insert(whole.end(), earlier.begin() + frame.size(), earlier.end());
      EXPECT_EQ(left, whole) << c.what;
    }
    const std::vector<std::string> names =
        c.full ? std::vector<std::string>{"filler", "out.png"} : std::vector<std::string>{"out.png"};
    EXPECT_EQ(FolderNames(stick.path), names) << c.what;
  }
}

// A folder whose flags let no file be renamed or removed there (chattr +a, append-only) or
// changed at all (chattr +i, immutable) stops the run before any work, the folder and what the
// system refuses there named, and nothing is left in it: the host could not remove what it
// made there. So does a frame's file with such a flag, a later frame's too, which could be
// neither written over nor replaced: the file is named with its flag, and stays as it was.
TEST(CliProcessTest, AnAppendOnlyOrImmutableFolderOrFrameStopsTheRunBeforeAnyWork) {
  const std::string kAppendOnly =
      " is append-only: the system lets no file there be renamed or removed, and the host writes "
      "a new file beside the name and renames it over the name)\n";
  const std::string kImmutable =
      " is immutable: the system lets no file there be made, renamed or removed)\n";
  const std::string kAppendOnlyFile =
      "the file is append-only: the system lets bytes only be added at its end, and the file be "
      "neither written over, replaced nor removed)\n";
  const std::string kImmutableFile =
      "the file is immutable: the system lets it be neither written, replaced nor removed)\n";
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  struct Case {
    int flag;
    const char* command;
    const char* flagged;  // the frame's file that carries the flag; empty: the folder
    std::string says;     // after "Operation not permitted ("
  };
  const Case cases[] = {{FS_APPEND_FL, "render", "", "the folder %s" + kAppendOnly},
                        {FS_APPEND_FL, "sheet", "", "the folder %s" + kAppendOnly},
                        {FS_IMMUTABLE_FL, "render", "", "the folder %s" + kImmutable},
                        {FS_APPEND_FL, "render", "f_0002.png", kAppendOnlyFile},
                        {FS_IMMUTABLE_FL, "render", "f_0002.png", kImmutableFile}};
  for (const Case& c : cases) {
    const TempFolder temp;
    const std::string folder = temp.AddFolder("out");
    const std::string flagged = *c.flagged ? folder + "/" + c.flagged : folder;
    if (*c.flagged) WriteBytes(flagged, earlier);
    const testing_support::FileFlag flag(flagged, c.flag);
    if (!flag.set)
      GTEST_SKIP() << "the file system here, or the test's rights, set no such flag: "
                   << std::strerror(errno);
    const std::string what = std::string(c.command) + ", " + (*c.flagged ? "a frame " : "") +
                             (c.flag == FS_APPEND_FL ? "append-only" : "immutable");
    const std::vector<std::string> command =
        std::string(c.command) == "render"
            ? std::vector<std::string>{"render", Warp(), "--size", "8x4", "--frames", "4", "--out",
                                       folder + "/f.png"}
            : std::vector<std::string>{"sheet", Warp(), "--size", "8x4", "--out",
                                       folder + "/f.png"};
    const HostRun run = RunHost(command);
    const std::string first =
        *c.flagged ? flagged
                   : folder + (std::string(c.command) == "render" ? "/f_0000.png" : "/f.png");
    std::string says = c.says;
    if (says.find("%s") != std::string::npos) says.replace(says.find("%s"), 2, folder);
    EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + first + ": Operation not permitted (" + says) << what;
    if (*c.flagged) {
      EXPECT_EQ(FolderNames(folder), std::vector<std::string>{c.flagged}) << what;
      EXPECT_EQ(FileBytes(flagged), earlier) << what;
    } else {
      EXPECT_EQ(FolderNames(folder), std::vector<std::string>{}) << what;
    }
  }
}

// A folder made append-only or immutable while a frame is written (the host stops itself just
// before the rename, a preloaded fake, and the flag is set then) lets the frame's hidden file be
// neither renamed nor removed: the failure names the folder with its flag, and the hidden file,
// which holds the whole frame, that the system leaves there.
TEST(CliProcessTest, AFolderFlaggedDuringAWriteIsSaidWithTheHiddenFileItKeeps) {
  const struct {
    int flag;
    const char* says;
  } cases[] = {
      {FS_APPEND_FL, "append-only while the frame was written: the system lets no file there be "
                     "renamed or removed"},
      {FS_IMMUTABLE_FL, "immutable while the frame was written: the system lets no file there be "
                        "made, renamed or removed"},
  };
  for (const auto& c : cases) {
    const TempFolder temp;
    const std::string folder = temp.AddFolder("out"), out = folder + "/f.png";
    std::unique_ptr<testing_support::FileFlag> flag;
    HostLimits limits;
    limits.environment = {{"KELDA_FAKE_STOP_BEFORE_RENAMING", ".f.png."}};
    PreloadIntoHost(KELDA_FAKE_STOP_AFTER_MAKING_LIB, &limits);
    limits.runSeconds = 60;
    limits.whileRunning = [&](pid_t host) {
      if (!StoppedItself(host)) return;
      if (!flag) flag.reset(new testing_support::FileFlag(folder, c.flag));
      kill(host, SIGCONT);
    };
    const HostRun run = RunHost({"render", Warp(), "--size", "8x4", "--out", out}, limits);
    ASSERT_TRUE(flag) << "the host did not stop before its rename\n" << run.output;
    if (!flag->set)
      GTEST_SKIP() << "the file system here, or the test's rights, set no such flag: "
                   << std::strerror(errno);
    const std::vector<std::string> names = FolderNames(folder);
    ASSERT_EQ(names.size(), 1u) << c.says << "\n" << run.output;
    const std::string hidden = folder + "/" + names[0];
    EXPECT_EQ(names[0].rfind(".f.png.", 0), 0u) << names[0];
    EXPECT_EQ(run.exitCode, 1) << c.says << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + out + ": Operation not permitted (the folder " + folder +
                              " was made " + c.says + ", and the hidden file " + hidden +
                              " that holds the frame is left there)\n");
    const Bytes frame = FileBytes(hidden);
    EXPECT_TRUE(frame.size() > 8 && frame[1] == 'P' && frame[2] == 'N' && frame[3] == 'G')
        << "the hidden file holds no PNG file";
  }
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
      if (!StoppedItself(host)) return;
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
// /tmp, and the file's owner may change it. Root runs the host, which stops itself there (a
// preloaded open, as it makes the hidden file the frame is written into, after the look; or a
// preloaded rename, just before the frame takes its name), and the test acts at the name. A link
// put there is replaced, not written through, and the frame has the permissions a new file gets,
// not those of the file the link names; a file or a FIFO put there is not replaced, nor is a file
// put where nothing stood just before the rename. A chmod, a chown or an ACL given to the earlier
// file during the write stands, as it would had the frame been written into the file. The hidden
// file the frame is written into can be opened by nobody but root from its making until the frame
// is whole. Nothing hidden is left.
TEST(CliProcessTest, WhatIsPutAtAFramesNameDuringItsWriteIsNotReplaced) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives files to a second user, which takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kSecondUser = 65534;
  const mode_t mask = umask(0);
  umask(mask);
  const mode_t kNewFile = 0666 & ~mask;  // as fopen makes a file, in the host too
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  static constexpr char kShared[] = "user::rw-,user:65533:r--,group::---,mask::r--,other::---";
  enum Moment { kMade, kRenaming };
  struct Case {
    const char* what;
    mode_t earlierMode;  // of root's file at the name before the run; 0: none
    Moment moment;
    // What is done at `name`; null: nothing. `everyone` is a file of the second user's that
    // anyone may write.
    void (*put)(const std::string& name, const std::string& everyone);
    const char* refusal;  // null: the frame is written
    // The frame's owner, permissions (0: those of root's file, or of a new one) and ACL.
    uid_t owner = 0;
    mode_t mode = 0;
    const char* acl = "";
    mode_t folderMode = 01777;  // of the folder, root's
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
  const auto tighten = [](const std::string& name, const std::string&) {
    chmod(name.c_str(), 0600);
  };
  const auto share = [](const std::string& name, const std::string&) {
    chown(name.c_str(), kSecondUser, kSecondUser);
    testing_support::SetAcl(name, kShared);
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
      {"root's 0644 file made 0600", 0644, kMade, tighten, nullptr, 0, 0600},
      // Another user's file there would be refused, as the row "their file" shows.
      {"root's 0644 file given to them, shared with a third user, in a folder of root's", 0644,
       kMade, share, nullptr, kSecondUser, 0640, kShared, 0755},
  };
  for (const Case& c : cases) {
    const TempFolder temp;
    const std::string shared = temp.AddFolder("shared"), out = shared + "/out.png",
                      everyone = temp.AddFile("home/everyone.png", "everyone's");
    ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0) << c.what;
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0) << c.what;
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
    int stops = 0, privateFiles = 0;
    bool put = false;
    std::map<ino_t, mode_t> madeWith;  // each hidden file's permissions as it was made
    limits.whileRunning = [&](pid_t host) {
      if (!StoppedItself(host)) return;
      ++stops;
      // The hidden file just made: the first private one tries the folder before the work, the
      // second is the frame's. One the host may make to measure a new file's permissions is not
      // private.
      for (const std::string& entry : FolderNames(shared)) {
        struct stat st;
        if (c.moment != kMade || entry.rfind(".out.png.", 0) != 0 ||
            lstat((shared + "/" + entry).c_str(), &st) != 0)
          continue;
        madeWith[st.st_ino] = st.st_mode & 0777;
        privateFiles += (st.st_mode & 077) == 0;
      }
      if (c.put && !put && (c.moment == kRenaming || privateFiles == 2)) {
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
      EXPECT_EQ(run.output, "kelda-host: " + out + ": " + c.refusal + "\n") << c.what;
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
    EXPECT_EQ(st.st_uid, c.owner) << c.what;
    EXPECT_EQ(st.st_mode & 0777, c.mode ? c.mode : c.earlierMode ? c.earlierMode : kNewFile)
        << c.what;
    EXPECT_EQ(testing_support::AclOf(out), c.acl) << c.what;
    if (c.moment == kRenaming) continue;
    // The hidden file that became the frame, as it was made.
    ASSERT_EQ(madeWith.count(st.st_ino), 1u) << c.what;
    EXPECT_EQ(madeWith[st.st_ino] & 077, 0u)
        << c.what << ": made with " << std::oct << madeWith[st.st_ino];
  }
}

// Where the file at a frame's name changes hands while the frame is written, a new file could not
// be given its new owner: the frame is written into the file instead, as cp writes into it, and
// the file stays its new owner's; where the user may not write the file then, it stays as it was,
// as cp leaves it. The user runs the host over their own file in a folder of their team's, which
// stops itself as it flushes the frame's hidden file (a preloaded fsync), and the test acts there,
// at the frame's name and at its twin's alike; cp run by the same user then writes the twin. Root
// gives the file to a groupmate, or takes it, or the groupmate moves her own file onto the name.
// Where nothing changes, the user's own file is replaced by the new one, as before.
TEST(CliProcessTest, AFileThatChangesHandsDuringItsWriteIsWrittenIntoAsCpWritesIt) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives files to other users and starts the host as one, which takes "
                    "root; it runs as user "
                 << geteuid();
  constexpr uid_t kUser = 65534, kGroupmate = 65533;
  constexpr gid_t kTeam = 65532;
  struct Case {
    const char* what;
    mode_t folderMode;  // of the folder, root's and the team's
    mode_t mode;        // of the user's file, the team's
    void (*act)(const std::string& name);  // null: nothing
    const char* refusal;                    // null: the frame is written
    uid_t owner;                            // of the file at the name at the end
  };
  const auto toGroupmate = [](const std::string& name) { chown(name.c_str(), kGroupmate, kTeam); };
  const auto toRoot = [](const std::string& name) { chown(name.c_str(), 0, 0); };
  const auto hers = [](const std::string& name) {
    const std::string mine = name + ".mine";
    WriteBytes(mine, {'h', 'e', 'r', 's'});
    chown(mine.c_str(), kGroupmate, kTeam);
    chmod(mine.c_str(), 0664);
    rename(mine.c_str(), name.c_str());
  };
  const Case cases[] = {
      {"nothing changes", 02775, 0664, nullptr, nullptr, kUser},
      {"root gives it to a groupmate", 02775, 0664, toGroupmate, nullptr, kGroupmate},
      {"a groupmate moves her own file onto the name", 02775, 0664, hers, nullptr, kGroupmate},
      {"root takes it, and the user may not write it then", 02775, 0644, toRoot,
       "Permission denied (a file this user may not write, which the host neither writes into "
       "nor replaces)",
       0},
      {"root takes it, in a sticky folder anyone may write", 01777, 0666, toRoot, nullptr, 0},
  };
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  const std::string reference = temp.path + "/frame.png";
  ASSERT_EQ(RunHost({"render", Warp(), "--size", "8x4", "--out", reference}).exitCode, 0);
  const Bytes frame = FileBytes(reference);
  const Bytes earlier(4096, 'e');
  for (const Case& c : cases) {
    const std::string folder = temp.AddFolder(std::string("team") + std::to_string(&c - cases));
    ASSERT_EQ(chown(folder.c_str(), 0, kTeam), 0) << c.what;
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0) << c.what;
    const std::string out = folder + "/z.png", twin = folder + "/twin.png";
    for (const std::string& file : {out, twin}) {
      WriteBytes(file, earlier);
      ASSERT_EQ(chown(file.c_str(), kUser, kTeam), 0) << c.what;
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << c.what;
    }
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0) << c.what;
    ino_t acted = st.st_ino;  // the file at the name once the test has acted
    HostLimits limits;
    limits.user = kUser;
    limits.group = kTeam;
    limits.environment = {{"KELDA_FAKE_STOP_AT_FLUSHING", ".z.png."}};
    PreloadIntoHost(KELDA_FAKE_STOP_AFTER_MAKING_LIB, &limits);
    limits.runSeconds = 60;
    bool stopped = false;
    limits.whileRunning = [&](pid_t host) {
      if (!StoppedItself(host)) return;
      stopped = true;
      if (c.act) {
        c.act(out);
        c.act(twin);
      }
      struct stat now;
      if (stat(out.c_str(), &now) == 0) acted = now.st_ino;
      kill(host, SIGCONT);
    };
    const HostRun run = RunHost({"render", Warp(), "--size", "8x4", "--out", out}, limits);
    if (run.exitCode == kUserNotTaken)
      GTEST_SKIP() << "the host could not be started as user " << kUser << " here";
    ASSERT_TRUE(stopped) << c.what << ": the host flushed no hidden file\n" << run.output;
    HostLimits byUser;
    byUser.user = kUser;
    byUser.group = kTeam;
    byUser.environment = {{"SOURCE", reference}, {"TWIN", twin}};
    const HostRun byCp = RunHostInBash("cp \"$SOURCE\" \"$TWIN\"", byUser);
    EXPECT_EQ(testing_support::AccessOf(out), testing_support::AccessOf(twin)) << c.what;
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"twin.png", "z.png"})) << c.what;
    ASSERT_EQ(stat(out.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_uid, c.owner) << c.what;
    if (c.refusal) {
      EXPECT_NE(byCp.exitCode, 0) << c.what << ": cp wrote the file";
      EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
      EXPECT_EQ(run.output, "kelda-host: " + out + ": " + c.refusal + "\n") << c.what;
      EXPECT_EQ(FileBytes(out), earlier) << c.what;
      continue;
    }
    EXPECT_EQ(byCp.exitCode, 0) << c.what << "\n" << byCp.output;
    EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "[1/1] progress 0.5000: " + out + "\n") << c.what;
    EXPECT_EQ(FileBytes(out), frame) << c.what;
    // Written into where it changed hands; replaced by the new file where it stayed the user's.
    EXPECT_EQ(st.st_ino == acted, c.act != nullptr) << c.what;
  }
}

// SIGINT, SIGTERM or SIGHUP while a frame is copied into a file (another user's, shared with the
// user through its ACL, in a folder the user may not write: the host writes into it, as cp does)
// waits for the copy to end: the file holds the whole frame, cut to its length, never the start of
// the frame and the end of the earlier file, and the host then ends by the signal, as a shell
// expects, without a word. The host stops itself after its first write into the file (a
// preloaded pwrite), one part of a frame larger than one write, and is signalled there.
TEST(CliProcessTest, AnInterruptDuringACopyIntoAFileWaitsForTheWholeFrame) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives a file to another user and starts the host as a second one, "
                    "which takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kUser = 65534, kOwner = 65533;
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  constexpr char kSize[] = "1024x1024";
  ASSERT_EQ(RunHost(RawFrameCommand(kSize, temp.path + "/frame.raw")).exitCode, 0);
  const Bytes frame = FileBytes(temp.path + "/frame.raw");
  const Bytes earlier(2 * frame.size(), 'e');
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string what = strsignal(signal);
    const std::string folder = temp.AddFolder(std::string("owner") + std::to_string(signal));
    const std::string out = folder + "/out.raw";
    WriteBytes(out, earlier);
    ASSERT_EQ(chown(out.c_str(), kOwner, kOwner), 0) << what;
    ASSERT_EQ(chmod(out.c_str(), 0660), 0) << what;
    ASSERT_TRUE(testing_support::SetAcl(out, "user::rw-,user:65534:rw-,group::rw-,mask::rw-,"
                                             "other::---"))
        << what;
    const testing_support::FileAccess before = testing_support::AccessOf(out);
    HostLimits limits;
    limits.user = kUser;
    limits.environment = {{"KELDA_FAKE_STOP_AFTER_WRITING", "out.raw"}};
    PreloadIntoHost(KELDA_FAKE_STOP_AFTER_MAKING_LIB, &limits);
    limits.runSeconds = 60;
    bool sent = false;
    limits.whileRunning = [&](pid_t host) {
      if (!StoppedItself(host)) return;
      sent = kill(host, signal) == 0;
      kill(host, SIGCONT);
    };
    const HostRun run = RunHost(RawFrameCommand(kSize, out), limits);
    if (run.exitCode == kUserNotTaken)
      GTEST_SKIP() << "the host could not be started as user " << kUser << " here";
    ASSERT_TRUE(sent) << what << ": the host wrote nothing into the file\n" << run.output;
    EXPECT_EQ(run.signal, signal) << what << "\n" << run.output;
    EXPECT_EQ(run.output, "") << what;
    const Bytes left = FileBytes(out);
    EXPECT_TRUE(left == frame) << what << ": the file holds " << left.size()
                               << " bytes, not the frame's " << frame.size();
    EXPECT_EQ(testing_support::AccessOf(out), before) << what;
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"out.raw"}) << what;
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
