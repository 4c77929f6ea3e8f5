// open() and fopen() as the C library has them, but the first call that opens the name
// KELDA_FAKE_SWAP_AT_OPEN (spelled as the caller spells it) finds another file there: the file
// KELDA_FAKE_SWAP_IN that the test made (a FIFO, a device, a link) is renamed over the name just
// before the real call, as if another program had swapped them after the caller looked at the
// name; or just after it, where KELDA_FAKE_SWAP_AFTER is set, as if another program had swapped
// them once the caller had opened the name. Renamed, the file keeps what the test watches on it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/fakes/open_mode.h"

// Swaps the file in where `path` is the name and this its first open, `after` the real call or
// before it, as KELDA_FAKE_SWAP_AFTER asks. The caller's errno is kept.
static void Swap(const char* path, int after) {
  static int swapped = 0;
  const char* name = getenv("KELDA_FAKE_SWAP_AT_OPEN");
  const char* in = getenv("KELDA_FAKE_SWAP_IN");
  if (swapped || !name || !in || strcmp(path, name) != 0 ||
      (getenv("KELDA_FAKE_SWAP_AFTER") != NULL) != after)
    return;
  swapped = 1;
  const int kept = errno;
  rename(in, path);
  errno = kept;
}

typedef int (*Open)(const char*, int, ...);
typedef FILE* (*FOpen)(const char*, const char*);

int open(const char* path, int flags, ...) {
  MODE_OF(flags, flags);
  Swap(path, 0);
  const int fd = ((Open)dlsym(RTLD_NEXT, "open"))(path, flags, mode);
  Swap(path, 1);
  return fd;
}

int open64(const char* path, int flags, ...) {
  MODE_OF(flags, flags);
  Swap(path, 0);
  const int fd = ((Open)dlsym(RTLD_NEXT, "open64"))(path, flags, mode);
  Swap(path, 1);
  return fd;
}

FILE* fopen(const char* path, const char* how) {
  Swap(path, 0);
  FILE* file = ((FOpen)dlsym(RTLD_NEXT, "fopen"))(path, how);
  Swap(path, 1);
  return file;
}

FILE* fopen64(const char* path, const char* how) {
  Swap(path, 0);
  FILE* file = ((FOpen)dlsym(RTLD_NEXT, "fopen64"))(path, how);
  Swap(path, 1);
  return file;
}
