// Files written whole or not at all: a write that fails, in the writer or only as the file is
// closed, leaves the file that stood under the name as it was and nothing beside it; two writes
// of one name at once each have a temporary file of their own; a written file has the
// permissions fopen would give it.
#include "host/lib/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::FileBytes;
using testing_support::FolderNames;
using testing_support::WriteBytes;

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

TEST(WholeFileTest, AFailedWriteLeavesTheEarlierFileAndNothingElse) {
  struct Case {
    const char* what;
    host::FileWriter write;
    rlim_t fileBytes;  // the process's file-size limit while it writes; 0: none
    const char* reason;
  };
  const Case cases[] = {
      {"the writer fails",
       [](FILE* file, std::string* reason) {
         std::fputs("half a frame", file);
         *reason = "the frame could not be converted";
         return false;
       },
       0, "the frame could not be converted"},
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
      bool written = false;
      {
        const FileSizeLimit limit(c.fileBytes ? c.fileBytes : RLIM_INFINITY);
        written = host::WriteWholeFile(path, c.write, &error);
      }
      EXPECT_FALSE(written) << c.what;
      EXPECT_EQ(error, path + ": " + c.reason) << c.what;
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
  // ".frame.png." and six letters or digits: hidden, and not named as a frame.
  EXPECT_EQ(whileWriting[0].rfind(".frame.png.", 0), 0u) << whileWriting[0];
  EXPECT_EQ(whileWriting[0].size(), std::string(".frame.png.").size() + 6) << whileWriting[0];
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"frame.png"});
  const std::string expected = "first write";
  EXPECT_EQ(FileBytes(path), Bytes(expected.begin(), expected.end()));
}

// A new file gets 0666 less the umask, as from fopen; one written over an earlier file keeps that
// file's permissions, as fopen, which writes into it, keeps them.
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
}

}  // namespace
