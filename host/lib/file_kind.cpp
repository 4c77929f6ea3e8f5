#include "host/lib/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

std::string NotAFileReason(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(st.st_mode)) return "a pipe, not a file";
  if (S_ISSOCK(st.st_mode)) return "a socket, not a file";
  return "a device, not a file";
}

int OpenToRead(const std::string& path, struct stat* st, std::string* notAFile) {
  notAFile->clear();
  // Opening a device may act on it (a tape rewinds): what is no file is only looked at.
  if (stat(path.c_str(), st) != 0) return -1;
  *notAFile = NotAFileReason(*st);
  if (!notAFile->empty()) return -1;
  // O_NONBLOCK has no effect on a regular file's reads; it keeps a FIFO put at the name since
  // the look from holding the open until a writer comes.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, st) == 0) {
    *notAFile = NotAFileReason(*st);
    if (notAFile->empty()) return fd;
  }
  const int failure = errno;
  close(fd);
  errno = failure;
  return -1;
}

}  // namespace host
