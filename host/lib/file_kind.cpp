#include "host/lib/file_kind.h"

#include <cerrno>
#include <cstring>

namespace host {

std::string NotAFileReason(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? "a pipe, not a file"
                                                       : "a device, not a file";
}

}  // namespace host
