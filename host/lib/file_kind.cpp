#include "host/lib/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

// Why a file looked at is not opened: the host reopens it only through its own descriptor, by
// /proc/self/fd, and here no /proc, or not the system's, gives it back.
constexpr char kNoProc[] =
    "cannot be opened safely without the system's /proc mounted (the host opens the file it "
    "looked at through /proc/self/fd, never by its name again)";

}  // namespace

std::string NotAFileReason(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(st.st_mode)) return "a pipe, not a file";
  if (S_ISSOCK(st.st_mode)) return "a socket, not a file";
  return "a device, not a file";
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int ReopenLooked(int look, const struct stat& st, int flags, std::string* reason) {
  const std::string self = DescriptorPath(look);
  // No O_NONBLOCK: what the system's /proc hands over is the regular file looked at, on which
  // the flag would change one thing only, and for the worse: where a lease is held on the file
  // (a file server's, for its client), the open would fail at once (EAGAIN) instead of waiting
  // for the holder to give the file back. O_NOCTTY costs such a file nothing, and should a /proc
  // that is not the system's hand over a terminal, it does not become the process's own before
  // the check below finds that /proc out.
  const int fd = open(self.c_str(), flags | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) *reason = kNoProc;
    return -1;
  }
  // A /proc/self/fd whose entry leads to another file is none the kernel made.
  struct stat opened;
  if (fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino)
    return fd;
  close(fd);
  *reason = kNoProc;
  return -1;
}

int OpenToRead(const std::string& path, struct stat* st, std::string* reason) {
  reason->clear();
  // O_PATH opens nothing: no device's driver is called, no FIFO's writer waited for.
  const int look = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (look < 0) return -1;
  int fd = -1;
  if (fstat(look, st) == 0) {
    *reason = NotAFileReason(*st);
    if (reason->empty()) fd = ReopenLooked(look, *st, O_RDONLY, reason);
  }
  const int failure = errno;
  close(look);
  errno = failure;
  return fd;
}

}  // namespace host
