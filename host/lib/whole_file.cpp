#include "host/lib/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "host/lib/system_message.h"
#else
#include <climits>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <random>

namespace host {
namespace {

#if defined(_WIN32)
const char kPathSeparators[] = "/\\";
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
constexpr int kCreateMode = _S_IREAD | _S_IWRITE;
#else
const char kPathSeparators[] = "/";
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
// As fopen creates a file: the umask (or the folder's default ACL) takes bits away from these.
constexpr int kCreateMode = 0666;
// Links followed from the name before giving up, as the system itself does (Linux's
// MAXSYMLINKS): a chain longer than that is taken for a loop.
constexpr int kMostLinks = 40;
#endif

// Random names tried before giving up: more than one taken is already unlikely.
constexpr int kNameTries = 100;
// Of the name, at most this many bytes go into the temporary's, which must stay within the 255
// bytes a folder's entry holds.
constexpr size_t kNameBytesKept = 240;
static_assert(1 + kNameBytesKept + 1 + kTemporaryLetters <= 255,
              "\".\", the name, \".\" and the letters make an entry of a folder");

// The temporary file while it is written: closed, and removed unless it took its name, however
// WriteWholeFile is left (a writer may throw).
struct TemporaryFile {
  std::string name;  // empty once it has taken its name
  FILE* stream = nullptr;

  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (stream) std::fclose(stream);
    if (!name.empty()) std::remove(name.c_str());
  }
};

// The file a write of `path` replaces: `path`, or the file the link there names, link after
// link. false, with the reason, for a chain of links that does not end.
bool FollowLinks(const std::string& path, std::string* target, std::string* reason) {
  *target = path;
#if !defined(_WIN32)
  for (int links = 0;; ++links) {
    struct stat st;
    // Not a link, or nothing there (a link to no file makes it): the file to replace. What
    // cannot be looked at says why as the temporary beside it is made.
    if (lstat(target->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (links == kMostLinks) {
      *reason = std::strerror(ELOOP);
      return false;
    }
    // What a link holds is shorter than PATH_MAX, so it is never cut.
    char held[PATH_MAX];
    const ssize_t length = readlink(target->c_str(), held, sizeof held);
    if (length < 0) {
      *reason = std::strerror(errno);
      return false;
    }
    const std::string named(held, size_t(length));
    // A relative link names a file from the link's own folder.
    const size_t slash = target->rfind('/');
    *target = named[0] == '/' || slash == std::string::npos ? named
                                                            : target->substr(0, slash + 1) + named;
  }
#else
  (void)reason;
  return true;
#endif
}

// Makes the temporary file beside `target`, open for writing; false, with the reason, when it
// cannot.
bool CreateTemporary(const std::string& target, TemporaryFile* temporary, std::string* reason) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const size_t slash = target.find_last_of(kPathSeparators);
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string prefix =
      target.substr(0, nameStart) + "." + target.substr(nameStart, kNameBytesKept) + ".";
  std::random_device random;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string name = prefix;
    for (size_t i = 0; i < kTemporaryLetters; ++i)
      name += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = open(name.c_str(), kCreateFlags, kCreateMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      *reason = std::strerror(errno);
      return false;
    }
    temporary->name = name;
#if !defined(_WIN32)
    // fopen writes into an earlier file and so keeps its permissions: so does the file that
    // takes its place. A file system without permissions refuses, and nothing is lost.
    struct stat earlier;
    if (stat(target.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode))
      (void)fchmod(fd, earlier.st_mode & 0777);
#endif
    temporary->stream = fdopen(fd, "wb");
    if (temporary->stream) return true;
    *reason = std::strerror(errno);
    close(fd);
    return false;
  }
  *reason = "no free name for a temporary file beside it (" + std::to_string(kNameTries) +
            " random names tried)";
  return false;
}

// Closes the temporary and renames it over `target`, replacing a file of that name in one step.
bool PutInPlace(TemporaryFile* temporary, const std::string& target, std::string* reason) {
  // What the stream still holds is written as it closes: a full disk may show only there.
  const bool closed = std::fclose(temporary->stream) == 0;
  temporary->stream = nullptr;
  if (!closed) {
    *reason = std::strerror(errno);
    return false;
  }
#if defined(_WIN32)
  if (MoveFileExA(temporary->name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    temporary->name.clear();
    return true;
  }
  const DWORD code = GetLastError();
  *reason = SystemMessage(code, target);
  if (reason->empty()) *reason = "error " + std::to_string(code);
  return false;
#else
  if (std::rename(temporary->name.c_str(), target.c_str()) == 0) {
    temporary->name.clear();
    return true;
  }
  *reason = std::strerror(errno);
  return false;
#endif
}

// false, with the reason PutInPlace would give, where `target` is a folder: no file takes a
// folder's name.
bool CanTakeName(const std::string& target, std::string* reason) {
#if defined(_WIN32)
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return true;
  *reason = SystemMessage(ERROR_ACCESS_DENIED, target);
#else
  struct stat st;
  if (stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  *reason = std::strerror(EISDIR);
#endif
  return false;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const FileWriter& write, std::string* error) {
  std::string target, reason;
  TemporaryFile temporary;
  if (FollowLinks(path, &target, &reason) && CreateTemporary(target, &temporary, &reason) &&
      write(temporary.stream, &reason) && PutInPlace(&temporary, target, &reason))
    return true;
  // Every step but the writer says why it failed.
  if (reason.empty()) reason = "the write failed";
  *error = path + ": " + reason;
  return false;
}

bool CheckWholeFileFolder(const std::string& path, std::string* error) {
  std::string target, reason;
  TemporaryFile temporary;
  if (FollowLinks(path, &target, &reason) && CreateTemporary(target, &temporary, &reason) &&
      CanTakeName(target, &reason))
    return true;
  *error = path + ": " + reason;
  return false;
}

}  // namespace host
