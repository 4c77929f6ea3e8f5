// Files written whole or not at all: a write that fails, in the writer (with a reason, without
// one, or by throwing) or only as the file is closed, leaves the file that stood under the name
// as it was, nothing beside it and nothing open; two writes of one name at once each have a
// temporary file of their own; a written file has the permissions and owner fopen would give it;
// a link at the name is written through, unless it is one the system would not follow; another
// user's file is not written where the system would not let it be; a folder whose flags refuse a
// rename is refused before a file is made in it.
#include "host/lib/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/file_access.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::FileBytes;
using testing_support::FolderNames;
using testing_support::LinkText;
using testing_support::WriteBytes;

// The user the tests run as (root, where they give files to others), and two others.
constexpr uid_t kWriter = 0, kSecondUser = 65534, kThirdUser = 65533;

host::FileWriter Writing(const std::string& text) {
  return [text](FILE* file, std::string*) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
  };
}

// The test process's own file-size limit for as long as it lives, with SIGXFSZ ignored so that a
// write beyond the limit fails with EFBIG.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &savedAction);
    const rlimit limit{bytes, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &savedAction, nullptr);
  }
  rlimit saved{};
  struct sigaction savedAction {};
};

// The test process's open files, one name each.
const char kOpenFiles[] = "/proc/self/fd";

TEST(WholeFileTest, AFailedWriteLeavesTheEarlierFileAndNothingElse) {
  struct Case {
    const char* what;
    host::FileWriter write;
    rlim_t fileBytes;  // the process's file-size limit while it writes; 0: none
    const char* reason;  // null: the writer throws, and the exception goes on to the caller
  };
  const Case cases[] = {
      {"the writer fails",
       [](FILE* file, std::string* reason) {
         std::fputs("half a frame", file);
         *reason = "the frame could not be converted";
         return false;
       },
       0, "the frame could not be converted"},
      {"the writer fails without a reason", [](FILE*, std::string*) { return false; }, 0,
       "the write failed"},
      {"the writer throws",
       [](FILE* file, std::string*) -> bool {
         std::fputs("half a frame", file);
         throw std::runtime_error("out of memory");
       },
       0, nullptr},
      // The writer's bytes all fit in the stream's buffer: the limit shows only as it closes.
      {"the close fails", Writing(std::string(200, 'x')), 100, "File too large"},
  };
  for (const Case& c : cases) {
    for (const bool existed : {false, true}) {
      const TempFolder temp;
      const std::string& folder = temp.path;
      const std::string path = folder + "/frame.raw";
      ASSERT_FALSE(folder.empty());
      const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
      if (existed) WriteBytes(path, earlier);
      std::string error;
      bool written = false, threw = false;
      const std::vector<std::string> openFiles = FolderNames(kOpenFiles);
      {
        const FileSizeLimit limit(c.fileBytes ? c.fileBytes : RLIM_INFINITY);
        try {
          written = host::WriteWholeFile(path, c.write, &error);
        } catch (const std::runtime_error&) {
          threw = true;
        }
      }
      EXPECT_FALSE(written) << c.what;
      EXPECT_EQ(threw, c.reason == nullptr) << c.what;
      if (c.reason) {
        EXPECT_EQ(error, path + ": " + c.reason) << c.what;
      }
      EXPECT_EQ(FolderNames(kOpenFiles), openFiles) << c.what;
      EXPECT_EQ(FolderNames(folder),
                existed ? std::vector<std::string>{"frame.raw"} : std::vector<std::string>{})
          << c.what;
      EXPECT_EQ(FileBytes(path), existed ? earlier : Bytes{}) << c.what;
    }
  }
}

// Three runs writing into one folder at once are usual. Here a second write of the same name
// starts and ends while the first is under way: each writes a hidden file of its own, and the
// name holds the whole of the write that ended last.
TEST(WholeFileTest, TwoWritesOfOneNameAtOnceEachHaveTheirOwnTemporaryFile) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  const std::string path = folder + "/frame.png";
  ASSERT_FALSE(folder.empty());
  std::string innerError, error;
  std::vector<std::string> whileWriting;
  const bool outer = host::WriteWholeFile(
      path,
      [&](FILE* file, std::string*) {
        std::fputs("first ", file);
        whileWriting = FolderNames(folder);
        const bool inner = host::WriteWholeFile(path, Writing("second"), &innerError);
        std::fputs("write", file);
        return inner;
      },
      &error);
  EXPECT_TRUE(outer) << error << innerError;
  ASSERT_EQ(whileWriting.size(), 1u);
  // ".frame.png." and random letters or digits: hidden, and not named as a frame.
  EXPECT_EQ(whileWriting[0].rfind(".frame.png.", 0), 0u) << whileWriting[0];
  EXPECT_EQ(whileWriting[0].size(), std::string(".frame.png.").size() + host::kTemporaryLetters)
      << whileWriting[0];
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"frame.png"});
  const std::string expected = "first write";
  EXPECT_EQ(FileBytes(path), Bytes(expected.begin(), expected.end()));
}

// A new file gets 0666 less the umask, as from fopen; one written over an earlier file keeps that
// file's permissions, and its owner and group, as fopen, which writes into it, keeps them: root
// writing over another user's file leaves it theirs.
TEST(WholeFileTest, PermissionsAreThoseFopenWouldGive) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  const std::string path = folder + "/frame.exr";
  ASSERT_FALSE(folder.empty());
  std::string error;
  const mode_t savedMask = umask(027);
  EXPECT_TRUE(host::WriteWholeFile(path, Writing("new"), &error)) << error;
  umask(savedMask);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  chmod(path.c_str(), 0604);
  EXPECT_TRUE(host::WriteWholeFile(path, Writing("again"), &error)) << error;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);

  if (geteuid() != 0) return;  // only root may give a file to another user
  ASSERT_EQ(chown(path.c_str(), kSecondUser, kSecondUser), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  EXPECT_TRUE(host::WriteWholeFile(path, Writing("theirs"), &error)) << error;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kSecondUser);
  EXPECT_EQ(st.st_gid, kSecondUser);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  EXPECT_EQ(FileBytes(path), Bytes({'t', 'h', 'e', 'i', 'r', 's'}));
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"frame.exr"});
}

// A link at the name is written through, as cp writes through one: the link stays as it was and
// the file it names, link after link, takes the new bytes and keeps its permissions; a link to no
// file makes that file. A write that fails leaves the file as it was, and no temporary beside the
// link or the file.
TEST(WholeFileTest, ALinkAtTheNameIsWrittenThrough) {
  struct Link {
    const char* name;  // under the test's folder
    const char* to;    // what the link holds; "@" stands for the test's folder
  };
  // Each chain of links starts at out.raw and ends at real/t.raw.
  const std::vector<Link> cases[] = {
      {{"out.raw", "real/t.raw"}},
      {{"out.raw", "@/real/t.raw"}},
      // The second link is read from its own folder, not the first's nor the process's.
      {{"out.raw", "links/l.raw"}, {"links/l.raw", "../real/t.raw"}},
  };
  for (const std::vector<Link>& links : cases) {
    for (const bool existed : {true, false}) {
      const std::string what = std::string(links.back().to) + (existed ? "" : ", no file yet");
      const TempFolder temp;
      temp.AddFolder("real");
      temp.AddFolder("links");
      for (const Link& link : links) {
        std::string to = link.to;
        if (to[0] == '@') to = temp.path + to.substr(1);
        ASSERT_EQ(symlink(to.c_str(), (temp.path + "/" + link.name).c_str()), 0) << what;
      }
      const std::string path = temp.path + "/out.raw", file = temp.path + "/real/t.raw";
      const std::string held = LinkText(path);
      const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
      if (existed) {
        WriteBytes(file, earlier);
        chmod(file.c_str(), 0604);
      }
      const auto names = [&] {
        return std::vector<std::vector<std::string>>{FolderNames(temp.path),
                                                     FolderNames(temp.path + "/links"),
                                                     FolderNames(temp.path + "/real")};
      };
      std::vector<std::vector<std::string>> expected = names();

      std::string error;
      EXPECT_FALSE(host::WriteWholeFile(
          path,
          [](FILE* out, std::string* reason) {
            std::fputs("half", out);
            *reason = "the frame could not be converted";
            return false;
          },
          &error))
          << what;
      EXPECT_EQ(error, path + ": the frame could not be converted") << what;
      EXPECT_EQ(names(), expected) << what;
      EXPECT_EQ(FileBytes(file), existed ? earlier : Bytes{}) << what;

      EXPECT_TRUE(host::WriteWholeFile(path, Writing("new"), &error)) << what << ": " << error;
      EXPECT_EQ(LinkText(path), held) << what;
      EXPECT_EQ(FileBytes(file), Bytes({'n', 'e', 'w'})) << what;
      expected[2] = {"t.raw"};
      EXPECT_EQ(names(), expected) << what;
      struct stat st;
      ASSERT_EQ(stat(file.c_str(), &st), 0) << what;
      if (existed) {
        EXPECT_EQ(st.st_mode & 0777, 0604u) << what;
      }
    }
  }
}

// Who owns an entry (a link or a file) and the folder it lies in, and whether the rule Linux
// applies in a folder both sticky and world-writable lets the writer, root, use it: only an
// entry of the writer or of the folder's owner there, and any entry elsewhere.
struct SharedFolderCase {
  const char* what;
  mode_t folderMode;
  uid_t folderOwner, entryOwner;
  bool chained;  // reached through the writer's own link out.raw, which names the entry
  bool allowed;
};
const SharedFolderCase kSharedFolderCases[] = {
    {"another user's entry in the writer's folder", 01777, kWriter, kSecondUser, false, false},
    {"the same, reached through a link", 01777, kWriter, kSecondUser, true, false},
    {"a third user's entry in a second user's folder", 01777, kSecondUser, kThirdUser, false,
     false},
    {"the writer's entry in another user's folder", 01777, kSecondUser, kWriter, false, true},
    {"the folder owner's entry", 01777, kSecondUser, kSecondUser, false, true},
    {"another user's entry, folder sticky but not world-writable", 01755, kWriter, kSecondUser,
     false, true},
    {"another user's entry, folder world-writable but not sticky", 0777, kWriter, kSecondUser,
     false, true},
};

// A link is followed as Linux follows one where fs.protected_symlinks is on, whatever the
// setting here: in a folder both sticky and world-writable, as /tmp, only a link of the follower
// or of the folder's owner. Another user's link there is refused, at the name or further along a
// chain, by the check and by the write, which then makes nothing and leaves the file it names as
// it was; root, the follower here, is held to the rule as the system holds it. Elsewhere, and
// for the links the rule lets through, the file takes the write.
TEST(WholeFileTest, AnotherUsersLinkInAStickyWorldWritableFolderIsNotFollowed) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives links and folders to other users, which takes root; it runs "
                    "as user "
                 << geteuid();
  const char kNotFollowed[] =
      "another user's link in a sticky, world-writable folder, which the system does not follow)";
  for (const SharedFolderCase& c : kSharedFolderCases) {
    for (const bool existed : {true, false}) {
      const std::string what = std::string(c.what) + (existed ? "" : ", no file yet");
      const TempFolder temp;
      temp.AddFolder("real");
      const std::string folder = temp.AddFolder("links"), link = folder + "/l.raw",
                        file = temp.path + "/real/t.raw";
      ASSERT_EQ(symlink("../real/t.raw", link.c_str()), 0) << what;
      ASSERT_EQ(lchown(link.c_str(), c.entryOwner, c.entryOwner), 0) << what;
      ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0) << what;
      ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0) << what;
      std::string path = link;
      if (c.chained) {
        path = temp.path + "/out.raw";
        ASSERT_EQ(symlink("links/l.raw", path.c_str()), 0) << what;
      }
      const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
      if (existed) WriteBytes(file, earlier);
      const auto names = [&] {
        return std::vector<std::vector<std::string>>{FolderNames(temp.path), FolderNames(folder),
                                                     FolderNames(temp.path + "/real")};
      };
      const std::vector<std::vector<std::string>> before = names();

      std::string checkError, writeError;
      const bool checked = host::CheckWholeFiles(1, [&](size_t) { return path; }, &checkError);
      const bool written = host::WriteWholeFile(path, Writing("new"), &writeError);
      EXPECT_EQ(checked, c.allowed) << what << ": " << checkError;
      EXPECT_EQ(written, c.allowed) << what << ": " << writeError;
      EXPECT_EQ(LinkText(link), "../real/t.raw") << what;
      if (c.allowed) {
        EXPECT_EQ(FileBytes(file), Bytes({'n', 'e', 'w'})) << what;
        continue;
      }
      const std::string error = path + ": Permission denied (" +
                                (c.chained ? "it leads to " + link + ", " : "") + kNotFollowed;
      EXPECT_EQ(checkError, error) << what;
      EXPECT_EQ(writeError, error) << what;
      EXPECT_EQ(names(), before) << what;
      EXPECT_EQ(FileBytes(file), existed ? earlier : Bytes{}) << what;
    }
  }
}

// A file is written as Linux lets a program write into one where fs.protected_regular is on,
// whatever the setting here: in a folder both sticky and world-writable, as /tmp, only a file of
// the writer or of the folder's owner. Another user's file there is refused, at the name or
// where the writer's link leads, by the check and by the write, which then makes nothing and
// leaves the file as it was; root, the writer here, is held to the rule as the system holds it.
// Elsewhere, and for the files the rule lets through, the file takes the write and keeps its
// owner and permissions.
TEST(WholeFileTest, AnotherUsersFileInAStickyWorldWritableFolderIsNotWritten) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives files and folders to other users, which takes root; it runs "
                    "as user "
                 << geteuid();
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const SharedFolderCase& c : kSharedFolderCases) {
    const TempFolder temp;
    const std::string folder = temp.AddFolder("files"), file = folder + "/f.raw";
    WriteBytes(file, earlier);
    ASSERT_EQ(chown(file.c_str(), c.entryOwner, c.entryOwner), 0) << c.what;
    ASSERT_EQ(chmod(file.c_str(), 0664), 0) << c.what;
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0) << c.what;
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0) << c.what;
    std::string path = file;
    if (c.chained) {
      path = temp.path + "/out.raw";
      ASSERT_EQ(symlink("files/f.raw", path.c_str()), 0) << c.what;
    }
    const auto names = [&] {
      return std::vector<std::vector<std::string>>{FolderNames(temp.path), FolderNames(folder)};
    };
    const std::vector<std::vector<std::string>> before = names();

    std::string checkError, writeError;
    const bool checked = host::CheckWholeFiles(1, [&](size_t) { return path; }, &checkError);
    const bool written = host::WriteWholeFile(path, Writing("new"), &writeError);
    EXPECT_EQ(checked, c.allowed) << c.what << ": " << checkError;
    EXPECT_EQ(written, c.allowed) << c.what << ": " << writeError;
    EXPECT_EQ(names(), before) << c.what;
    struct stat st;
    ASSERT_EQ(lstat(file.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_uid, c.entryOwner) << c.what;
    EXPECT_EQ(st.st_mode & 0777, 0664u) << c.what;
    if (c.allowed) {
      EXPECT_EQ(FileBytes(file), Bytes({'n', 'e', 'w'})) << c.what;
      continue;
    }
    const std::string error =
        path + ": Permission denied (" + (c.chained ? "it leads to " + file + ", " : "") +
        "another user's file in a sticky, world-writable folder, which the system does not let "
        "others write)";
    EXPECT_EQ(checkError, error) << c.what;
    EXPECT_EQ(writeError, error) << c.what;
    EXPECT_EQ(FileBytes(file), earlier) << c.what;
  }
}

// A folder whose flags let no file be renamed or removed there, append-only or immutable, is
// refused by a write before it makes a file there, as by the check before the work: what it made
// in an append-only folder could not be removed. Here the flag is set after the check, as a user
// may set it during a long run.
TEST(WholeFileTest, AFolderThatLetsNoFileBeRenamedIsRefusedBeforeAFileIsMade) {
  for (const int flag : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    const TempFolder temp;
    const std::string folder = temp.AddFolder("out"), path = folder + "/frame.raw";
    std::string error;
    ASSERT_TRUE(host::CheckWholeFiles(1, [&](size_t) { return path; }, &error)) << error;
    const testing_support::FileFlag flagged(folder, flag);
    if (!flagged.set) GTEST_SKIP() << "no such flag can be set here: " << std::strerror(errno);
    EXPECT_FALSE(host::WriteWholeFile(path, Writing("new"), &error)) << flag;
    EXPECT_EQ(error.rfind(path + ": Operation not permitted (the folder " + folder + " is ", 0),
              0u)
        << error;
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{}) << flag;
  }
}

// Links that lead back to themselves are refused with the system's reason, and nothing is made.
TEST(WholeFileTest, LinksInALoopAreRefused) {
  const TempFolder temp;
  const std::string path = temp.path + "/out.raw";
  ASSERT_EQ(symlink("loop.raw", path.c_str()), 0);
  ASSERT_EQ(symlink("out.raw", (temp.path + "/loop.raw").c_str()), 0);
  std::string error;
  EXPECT_FALSE(host::WriteWholeFile(path, Writing("new"), &error));
  EXPECT_EQ(error, path + ": Too many levels of symbolic links");
  EXPECT_EQ(FolderNames(temp.path), (std::vector<std::string>{"loop.raw", "out.raw"}));
}

}  // namespace
