#include "host/lib/frame_limits.h"

#include <sys/stat.h>

namespace host {

uint64_t FileLength(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

bool CheckClaimedFrame(const std::string& path, uint64_t width, uint64_t height,
                       uint64_t leastFileBytes, std::string* error) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) {
    *error = path + ": its header claims an empty frame (" + size + ")";
    return false;
  }
  if (width > kMaxFrameSide || height > kMaxFrameSide) {
    *error = path + ": its header claims " + size + " pixels; frames of at most " +
             std::to_string(kMaxFrameSide) + " pixels a side are read";
    return false;
  }
  const uint64_t length = FileLength(path);
  if (length < leastFileBytes) {
    *error = path + ": its header claims " + size + " pixels, which need at least " +
             std::to_string(leastFileBytes) + " bytes of file, and the file holds " +
             std::to_string(length) + ": it is damaged or cut short";
    return false;
  }
  return true;
}

}  // namespace host
