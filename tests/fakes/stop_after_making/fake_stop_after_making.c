// open() as the C library has it, but a call that makes a new file (O_CREAT | O_EXCL) whose name,
// without its folder, starts with KELDA_FAKE_STOP_AFTER_MAKING stops the process by SIGSTOP once
// the file exists and before open returns: whoever waits for the stop (a test) finds the file
// made and the program not yet told, and can signal it there before it goes on (SIGCONT). Once
// continued, the call holds that moment a tenth of a second longer, so that a signal sent during
// the stop is handled within it by whichever thread it is delivered to.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*Open)(const char*, int, ...);

static int OpenThenStop(const char* real, const char* path, int flags, mode_t mode) {
  const int fd = ((Open)dlsym(RTLD_NEXT, real))(path, flags, mode);
  const char* prefix = getenv("KELDA_FAKE_STOP_AFTER_MAKING");
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  if (fd >= 0 && prefix && *prefix && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) &&
      strncmp(name, prefix, strlen(prefix)) == 0) {
    raise(SIGSTOP);
    const struct timespec hold = {0, 100000000};
    nanosleep(&hold, NULL);
  }
  return fd;
}

// The mode is there only with O_CREAT (or O_TMPFILE), as open's own contract has it.
#define MODE_OF(flags, last)                  \
  mode_t mode = 0;                            \
  if ((flags) & (O_CREAT | O_TMPFILE)) {      \
    va_list arguments;                        \
    va_start(arguments, last);                \
    mode = (mode_t)va_arg(arguments, int);    \
    va_end(arguments);                        \
  }

int open(const char* path, int flags, ...) {
  MODE_OF(flags, flags);
  return OpenThenStop("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  MODE_OF(flags, flags);
  return OpenThenStop("open64", path, flags, mode);
}
