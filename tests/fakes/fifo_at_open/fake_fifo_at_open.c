// open() and fopen() as the C library has them, but the first call that opens the name
// KELDA_FAKE_FIFO_AT_OPEN (spelled as the caller spells it) finds a FIFO there: the file is
// removed and a FIFO made in its place just before the real call, as if another program had
// swapped them after the caller looked at the name.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/fakes/open_mode.h"

static void SwapForAFifo(const char* path) {
  static int swapped = 0;
  const char* name = getenv("KELDA_FAKE_FIFO_AT_OPEN");
  if (swapped || !name || strcmp(path, name) != 0) return;
  swapped = 1;
  unlink(path);
  mkfifo(path, 0644);
}

typedef int (*Open)(const char*, int, ...);
typedef FILE* (*FOpen)(const char*, const char*);

int open(const char* path, int flags, ...) {
  MODE_OF(flags, flags);
  SwapForAFifo(path);
  return ((Open)dlsym(RTLD_NEXT, "open"))(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  MODE_OF(flags, flags);
  SwapForAFifo(path);
  return ((Open)dlsym(RTLD_NEXT, "open64"))(path, flags, mode);
}

FILE* fopen(const char* path, const char* how) {
  SwapForAFifo(path);
  return ((FOpen)dlsym(RTLD_NEXT, "fopen"))(path, how);
}

FILE* fopen64(const char* path, const char* how) {
  SwapForAFifo(path);
  return ((FOpen)dlsym(RTLD_NEXT, "fopen64"))(path, how);
}
