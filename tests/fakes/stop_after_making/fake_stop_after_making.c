// open() as the C library has it, but a call that makes a new file (O_CREAT | O_EXCL) whose name,
// without its folder, starts with KELDA_FAKE_STOP_AFTER_MAKING stops the process by SIGSTOP once
// the file exists and before open returns: whoever waits for the stop (a test) finds the file
// made and the program not yet told, and can signal it there before it goes on (SIGCONT). Once
// continued, the call holds that moment a tenth of a second longer, so that a signal sent during
// the stop is handled within it by whichever thread it is delivered to.
//
// rename() and renameat2() likewise stop the process before they rename a file whose name starts
// with KELDA_FAKE_STOP_BEFORE_RENAMING: the test finds the file whole and not yet under its new
// name, and can put something there first. fsync() stops it before it flushes a file whose name
// starts with KELDA_FAKE_STOP_AT_FLUSHING: the test finds the file written, and can change what
// stands at the name before the writer looks at it again. pwrite() stops it once, after its first
// write into a file whose name starts with KELDA_FAKE_STOP_AFTER_WRITING: the test finds the file
// holding the start of what is written, and can signal the writer, or flag the file, there.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "tests/fakes/descriptor_name.h"
#include "tests/fakes/open_mode.h"

typedef int (*Open)(const char*, int, ...);
typedef int (*FSync)(int);
typedef ssize_t (*PWrite)(int, const void*, size_t, off_t);
typedef int (*Rename)(const char*, const char*);
typedef int (*RenameAt2)(int, const char*, int, const char*, unsigned int);

// Whether the name of the file at `path`, without its folder, starts with the value of the
// environment's `variable` (set and not empty).
static int NameStartsWith(const char* path, const char* variable) {
  const char* prefix = getenv(variable);
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  return prefix && *prefix && strncmp(name, prefix, strlen(prefix)) == 0;
}

static int OpenThenStop(const char* real, const char* path, int flags, mode_t mode) {
  const int fd = ((Open)dlsym(RTLD_NEXT, real))(path, flags, mode);
  if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) &&
      NameStartsWith(path, "KELDA_FAKE_STOP_AFTER_MAKING")) {
    raise(SIGSTOP);
    const struct timespec hold = {0, 100000000};
    nanosleep(&hold, NULL);
  }
  return fd;
}

int open(const char* path, int flags, ...) {
  MODE_OF(flags, flags);
  return OpenThenStop("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  MODE_OF(flags, flags);
  return OpenThenStop("open64", path, flags, mode);
}

int rename(const char* from, const char* to) {
  if (NameStartsWith(from, "KELDA_FAKE_STOP_BEFORE_RENAMING")) raise(SIGSTOP);
  return ((Rename)dlsym(RTLD_NEXT, "rename"))(from, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  if (NameStartsWith(from, "KELDA_FAKE_STOP_BEFORE_RENAMING")) raise(SIGSTOP);
  return ((RenameAt2)dlsym(RTLD_NEXT, "renameat2"))(fromFolder, from, toFolder, to, flags);
}

int fsync(int fd) {
  if (DescriptorNameStartsWith(fd, "KELDA_FAKE_STOP_AT_FLUSHING")) raise(SIGSTOP);
  return ((FSync)dlsym(RTLD_NEXT, "fsync"))(fd);
}

static ssize_t WriteThenStop(const char* real, int fd, const void* bytes, size_t size, off_t at) {
  static int stopped = 0;
  const ssize_t written = ((PWrite)dlsym(RTLD_NEXT, real))(fd, bytes, size, at);
  if (written > 0 && !stopped && DescriptorNameStartsWith(fd, "KELDA_FAKE_STOP_AFTER_WRITING")) {
    stopped = 1;
    raise(SIGSTOP);
  }
  return written;
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) {
  return WriteThenStop("pwrite", fd, bytes, size, at);
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off_t at) {
  return WriteThenStop("pwrite64", fd, bytes, size, at);
}
