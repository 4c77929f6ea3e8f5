#include "host/lib/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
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
#endif

// Random names tried before giving up: more than one taken is already unlikely.
constexpr int kNameTries = 100;
// Of the name, at most this many bytes go into the temporary's: with the dot before it and the
// dot and six letters after, it stays within the 255 bytes a folder's entry holds.
constexpr size_t kNameBytesKept = 240;

// The open temporary file beside `path`, its name in `temporary`; null with errno set.
FILE* CreateTemporary(const std::string& path, std::string* temporary) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const size_t slash = path.find_last_of(kPathSeparators);
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string prefix =
      path.substr(0, nameStart) + "." + path.substr(nameStart, kNameBytesKept) + ".";
  std::random_device random;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    *temporary = prefix;
    for (int i = 0; i < 6; ++i) *temporary += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = open(temporary->c_str(), kCreateFlags, kCreateMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return nullptr;
#if !defined(_WIN32)
    // fopen writes into an earlier file and so keeps its permissions: so does the file that
    // takes its place. A file system without permissions refuses, and nothing is lost.
    struct stat earlier;
    if (stat(path.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode))
      (void)fchmod(fd, earlier.st_mode & 0777);
#endif
    FILE* file = fdopen(fd, "wb");
    if (!file) {
      const int reason = errno;
      close(fd);
      std::remove(temporary->c_str());
      errno = reason;
    }
    return file;
  }
  return nullptr;
}

// Renames `temporary` over `path`, replacing a file of that name in one step.
bool PutInPlace(const std::string& temporary, const std::string& path, std::string* reason) {
#if defined(_WIN32)
  if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD code = GetLastError();
  char text[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                 text, sizeof text, nullptr);
  *reason = text;
  while (!reason->empty() && (reason->back() == '\n' || reason->back() == '\r')) reason->pop_back();
  if (reason->empty()) *reason = "error " + std::to_string(code);
  return false;
#else
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  *reason = std::strerror(errno);
  return false;
#endif
}

}  // namespace

bool WriteWholeFile(const std::string& path, const FileWriter& write, std::string* error) {
  std::string temporary;
  FILE* file = CreateTemporary(path, &temporary);
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string reason;
  bool written = write(file, &reason);
  // What the stream still holds is written as it closes: a full disk may show only there.
  if (std::fclose(file) != 0 && written) {
    reason = std::strerror(errno);
    written = false;
  }
  if (written && PutInPlace(temporary, path, &reason)) return true;
  std::remove(temporary.c_str());
  *error = path + ": " + reason;
  return false;
}

}  // namespace host
