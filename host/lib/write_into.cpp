#include "host/lib/write_into.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/lib/file_kind.h"
#include "host/lib/name_rules.h"

namespace host {
namespace {

// Bytes copied at a time from the whole frame into the file.
constexpr size_t kCopyBytes = size_t(1) << 20;

// What a failure leaves of the file, said after the system's reason.
constexpr char kStays[] = "the file stays as it was";
constexpr char kPartWritten[] = "the file was being written into, and holds part of the frame now";
constexpr char kWrittenNotFlushed[] =
    "the frame was written into the file, but the flush to the disk failed: the disk may not "
    "hold all of it";
constexpr char kNotClosed[] =
    "the frame was written into the file, but its close failed: the file may not hold all of it";

std::string Failed(int error, const char* left) {
  return std::string(std::strerror(error)) + " (" + left + ")";
}

using Stream = std::unique_ptr<FILE, int (*)(FILE*)>;

// The frame made whole through `write` in a file of memory; null, with the reason, where it
// could not be.
Stream MakeWhole(const FileWriter& write, std::string* reason) {
  const int fd = memfd_create("kelda-frame", MFD_CLOEXEC);
  Stream stream(fd >= 0 ? fdopen(fd, "w+b") : nullptr, std::fclose);
  if (!stream) {
    *reason = std::strerror(errno);
    if (fd >= 0) close(fd);
    return {nullptr, std::fclose};
  }
  if (!write(stream.get(), reason)) return {nullptr, std::fclose};
  if (std::fflush(stream.get()) != 0) {
    *reason = std::strerror(errno);
    return {nullptr, std::fclose};
  }
  return stream;
}

// Opens to write the file at `target` as it stands now, looked at without being opened and
// refused by the rules of WhyNotWritten; -1, with the reason, where it cannot be.
int OpenLooked(const std::string& path, const std::string& target, std::string* reason) {
  const int look = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (look < 0) {
    *reason = errno == ENOENT ? Failed(ENOENT, "the file was removed while the frame was made")
                              : std::strerror(errno);
    return -1;
  }
  struct stat st;
  int fd = -1;
  if (fstat(look, &st) != 0) {
    *reason = std::strerror(errno);
  } else {
    *reason = WhyNotWritten(path, target, st, WriteWay::kInto);
    if (reason->empty() && (fd = ReopenLooked(look, st, O_WRONLY, reason)) < 0 && reason->empty())
      *reason = Failed(errno, kStays);
  }
  close(look);
  return fd;
}

// Writes the `size` bytes of `from` into `to` from its start; false, with errno, where a read or
// a write fails. *changed once a byte of `to` has been written.
bool CopyInto(int from, int to, off_t size, bool* changed) {
  std::vector<char> buffer(size_t(std::min<off_t>(size, off_t(kCopyBytes))));
  for (off_t at = 0; at < size;) {
    const ssize_t got = pread(from, buffer.data(), size_t(std::min<off_t>(off_t(buffer.size()),
                                                                           size - at)), at);
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the whole frame is shorter than it was measured
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = pwrite(to, buffer.data() + done, size_t(got - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return false;
      *changed = true;
      done += put;
    }
    at += got;
  }
  return true;
}

}  // namespace

bool WriteIntoFile(const std::string& path, const std::string& target, const FileWriter& write,
                   std::string* reason) {
  const Stream whole = MakeWhole(write, reason);
  if (!whole) return false;
  const int from = fileno(whole.get());
  struct stat made;
  if (fstat(from, &made) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  // A file-size limit has been met already: the file of memory is held to it too.
  const off_t size = made.st_size;
  const int to = OpenLooked(path, target, reason);
  if (to < 0) return false;
  // A file system that cannot reserve space says so (EOPNOTSUPP, or EINVAL or ENOSYS where it
  // knows no such call): there a full disk shows only in the copy.
  if (size > 0 && fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
      errno != EINVAL && errno != ENOSYS) {
    *reason = Failed(errno, kStays);
    close(to);
    return false;
  }
  bool changed = false;
  if (!CopyInto(from, to, size, &changed) || ftruncate(to, size) != 0) {
    *reason = Failed(errno, changed ? kPartWritten : kStays);
    close(to);
    return false;
  }
  if (fsync(to) != 0) {
    *reason = Failed(errno, kWrittenNotFlushed);
    close(to);
    return false;
  }
  if (close(to) != 0) {
    *reason = Failed(errno, kNotClosed);
    return false;
  }
  return true;
}

}  // namespace host
