#include "host/lib/write_into.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/lib/file_kind.h"
#include "host/lib/name_rules.h"
#include "host/lib/temporary_slot.h"

namespace host {
namespace {

// Bytes copied at a time from the whole frame into the file.
constexpr size_t kCopyBytes = size_t(1) << 20;

// What a failure leaves of the file, said after the system's reason.
constexpr char kStays[] = "the file stays as it was";
constexpr char kPartWritten[] = "the file was being written into, and holds part of the frame now";
constexpr char kRoomKept[] =
    ", but the room the write took past the file's earlier end could not be given back";
constexpr char kWrittenNotFlushed[] =
    "the frame was written into the file, but the flush to the disk failed: the disk may not "
    "hold all of it";
constexpr char kNotClosed[] =
    "the frame was written into the file, but its close failed: the file may not hold all of it";

std::string Failed(int error, const std::string& left) {
  return std::string(std::strerror(error)) + " (" + left + ")";
}

// Opens to write the file at `target` as it stands now, looked at without being opened and
// refused by the rules of WhyNotWritten; *st is what the look saw. -1, with the reason, where it
// cannot be.
int OpenLooked(const std::string& path, const std::string& target, struct stat* st,
               std::string* reason) {
  const int look = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (look < 0) {
    *reason = errno == ENOENT ? Failed(ENOENT, "the file was removed while the frame was made")
                              : std::strerror(errno);
    return -1;
  }
  int fd = -1;
  if (fstat(look, st) != 0) {
    *reason = std::strerror(errno);
  } else {
    *reason = WhyNotWritten(path, target, *st);
    if (reason->empty() && (fd = ReopenLooked(look, *st, O_WRONLY, reason)) < 0 && reason->empty())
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

// Why the copy into `to` stopped with `error`, once the room past the file's earlier end
// (`before`), reserved or written there, is given back: where the file is longer than it was or
// holds more blocks, it is cut to its earlier length, which frees the blocks reserved past its
// end too, and read back at that length. Where it is neither, it is left alone, its times too.
// The reason says what is left of the file, and where the room could not be given back, that too.
std::string GiveBackRoom(int to, const struct stat& before, bool changed, int error) {
  struct stat now;
  const bool grown = fstat(to, &now) != 0 || now.st_size != before.st_size ||
                     now.st_blocks > before.st_blocks;
  const bool given = !grown || (ftruncate(to, before.st_size) == 0 && fstat(to, &now) == 0 &&
                                now.st_size == before.st_size);
  return Failed(error, std::string(changed ? kPartWritten : kStays) + (given ? "" : kRoomKept));
}

// Why the file open as `to`, which holds the whole frame, could not be cut to the frame's length
// (`error`): it holds the rest of the earlier file after the frame. A flag set on it meanwhile
// is named.
std::string NotCut(int to, int error) {
  const char* flag = BarringFlag(DescriptorPath(to));
  return Failed(error, std::string("the whole frame was written into the file, but it could not "
                                   "be cut to the frame's length") +
                           (flag ? std::string(", being ") + flag : std::string()) +
                           ": it holds the frame followed by the rest of the earlier file");
}

// The copy of the `size` bytes of `from` into `to`, which was `before` as it was opened, from the
// reservation to the flush; false, with the reason, where a step failed.
bool CopyWhole(int from, int to, off_t size, const struct stat& before, std::string* reason) {
  // A file system that cannot reserve space says so (EOPNOTSUPP, or EINVAL or ENOSYS where it
  // knows no such call): there a full disk shows only in the copy. One that reserves part of the
  // room before the disk is full keeps that part until it is given back.
  if (size > 0 && fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
      errno != EINVAL && errno != ENOSYS) {
    *reason = GiveBackRoom(to, before, false, errno);
    return false;
  }
  bool changed = false;
  if (!CopyInto(from, to, size, &changed)) {
    *reason = GiveBackRoom(to, before, changed, errno);
    return false;
  }
  // Longer than the frame, as it reads now: the rest of the earlier file is cut away.
  struct stat now;
  if (fstat(to, &now) != 0 || (now.st_size > size && ftruncate(to, size) != 0)) {
    *reason = NotCut(to, errno);
    return false;
  }
  if (fsync(to) != 0) {
    *reason = Failed(errno, kWrittenNotFlushed);
    return false;
  }
  return true;
}

}  // namespace

bool WriteIntoFile(const std::string& path, const std::string& target, int from,
                   std::string* reason) {
  struct stat frame, before;
  if (fstat(from, &frame) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  const int to = OpenLooked(path, target, &before, reason);
  if (to < 0) return false;
  // The copy comes from memory or a file just flushed, and is short: an interrupt waits for it,
  // so that the file is never left holding the start of the frame and the end of the earlier
  // file. It then ends the program as the hold ends.
  const HoldingEndingSignals hold;
  const bool copied = CopyWhole(from, to, frame.st_size, before, reason);
  if (close(to) != 0 && copied) {
    *reason = Failed(errno, kNotClosed);
    return false;
  }
  return copied;
}

}  // namespace host
