/*
 * Names the memory limit the process runs under, for messages, and checks the frame size a file's
 * header claims before anything is allocated for it. MemoryLimitName reads the soft limits with
 * getrlimit (not on Windows, where no limit is named) and MemoryBoundName falls back to a general
 * phrase when none is set. CheckClaimedFrame makes its checks in a fixed order, and the first that
 * fails gives the message.
 */
#include "host/lib/frame_limits.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace host {

std::string MemoryLimitName() {
  uint64_t addressSpace = 0, data = 0;
#if !defined(_WIN32)
  // Zero stands for "no limit" throughout: both an unlimited soft limit and a failed getrlimit
  // give 0.
  const auto limitOf = [](int resource) -> uint64_t {
    rlimit limit;
    return getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
               ? uint64_t(limit.rlim_cur)
               : 0;
  };
  addressSpace = limitOf(RLIMIT_AS), data = limitOf(RLIMIT_DATA);
#endif
  // The data a process holds lies within its address space: of two equal limits, the
  // address-space limit is met first.
  const bool dataTighter = data != 0 && (addressSpace == 0 || data < addressSpace);
  const uint64_t bytes = dataTighter ? data : addressSpace;
  if (bytes == 0) return "";
  // The largest unit that divides the size exactly is used: 3221225472 bytes gives "3072 MiB", and
  // 1572864 bytes gives "1536 KiB", not a fraction of a MiB.
  const std::string size = bytes % (1 << 20) == 0   ? std::to_string(bytes >> 20) + " MiB"
                           : bytes % (1 << 10) == 0 ? std::to_string(bytes >> 10) + " KiB"
                                                    : std::to_string(bytes) + " bytes";
  return dataTighter ? "the data-size limit of " + size + " (ulimit -d)"
                     : "the address-space limit of " + size + " (ulimit -v)";
}

std::string MemoryBoundName() {
  const std::string limit = MemoryLimitName();
  return limit.empty() ? "this machine's memory" : limit;
}

bool CheckClaimedFrame(const std::string& path, uint64_t width, uint64_t height,
                       uint64_t leastFileBytes, uint64_t fileBytes, std::string* error) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) {
    *error = path + ": its header claims an empty frame (" + size + ")";
    return false;
  }
  // The side check comes before the length check, so an oversized claim is reported as oversized
  // even when the file is also too short.
  if (width > kMaxFrameSide || height > kMaxFrameSide) {
    *error = path + ": its header claims " + size + " pixels; frames of at most " +
             std::to_string(kMaxFrameSide) + " pixels a side are read";
    return false;
  }
  // Only a file shorter than the least the picture needs is refused; a longer one passes this
  // check.
  if (fileBytes < leastFileBytes) {
    *error = path + ": its header claims " + size + " pixels, which need at least " +
             std::to_string(leastFileBytes) + " bytes of file, and the file holds " +
             std::to_string(fileBytes) + ": it is damaged or cut short";
    return false;
  }
  return true;
}

}  // namespace host
