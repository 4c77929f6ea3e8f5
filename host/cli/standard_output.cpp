// Standard output, which a script may send to a file: a full disk, a file-size limit or
// /dev/full must not pass for a command that worked. The C library forgets a failed write's
// buffer and reason, so the reason is kept as the write fails.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/cli/cli.h"

namespace cli {
namespace {

int gOutputError = 0;  // errno of the first write to standard output that failed

bool Kept(bool written) {
  if (!written && gOutputError == 0) gOutputError = errno != 0 ? errno : EIO;
  return gOutputError == 0;
}

}  // namespace

bool Print(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  errno = 0;
  const bool written = std::vprintf(format, arguments) >= 0;
  va_end(arguments);
  return Kept(written);
}

bool FlushOutput() {
  errno = 0;
  return Kept(std::fflush(stdout) == 0 && !std::ferror(stdout));
}

int EndOutput(int code) {
  if (FlushOutput()) return code;
  std::fprintf(stderr, "kelda-host: standard output: %s\n", std::strerror(gOutputError));
  return code != 0 ? code : 1;
}

}  // namespace cli
