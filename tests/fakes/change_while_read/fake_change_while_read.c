// read() and fread() as the C library has them, but the Nth read from the start of the file
// named KELDA_FAKE_CHANGE_FILE (N is KELDA_FAKE_CHANGE_AT; each pass of a reader starts there)
// first puts the file KELDA_FAKE_CHANGE_TO in its place: by a rename over its name where
// KELDA_FAKE_CHANGE_BY is "rename", as a program that saves a whole new file does, or by writing
// its bytes over the file's own where it is "rewrite", as one that saves into the file it opened
// does, or, where it is "rewrite-keeping-time", so and with the file's times then put back as
// they were, as `touch -r` or a copy that keeps times puts them. A read is the named file's where
// its descriptor is the file that stands at the name.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef ssize_t (*Read)(int, void*, size_t);
typedef size_t (*FRead)(void*, size_t, size_t, FILE*);

static ssize_t RealRead(int fd, void* bytes, size_t count) {
  return ((Read)dlsym(RTLD_NEXT, "read"))(fd, bytes, count);
}

static void Rewrite(const char* path, const char* from) {
  const int in = open(from, O_RDONLY), out = open(path, O_WRONLY | O_TRUNC);
  char bytes[65536];
  ssize_t n;
  while (in >= 0 && out >= 0 && (n = RealRead(in, bytes, sizeof bytes)) > 0)
    if (write(out, bytes, (size_t)n) != n) break;
  close(in);
  close(out);
}

// Called before a read through `fd` at `offset`.
static void BeforeRead(int fd, off_t offset) {
  static int starts = 0, changed = 0;
  const char* path = getenv("KELDA_FAKE_CHANGE_FILE");
  const char* to = getenv("KELDA_FAKE_CHANGE_TO");
  const char* by = getenv("KELDA_FAKE_CHANGE_BY");
  const char* at = getenv("KELDA_FAKE_CHANGE_AT");
  struct stat named, read;
  if (changed || offset != 0 || !path || !to || !by || !at || stat(path, &named) != 0 ||
      fstat(fd, &read) != 0 || named.st_dev != read.st_dev || named.st_ino != read.st_ino ||
      ++starts != atoi(at))
    return;
  changed = 1;
  if (strcmp(by, "rename") == 0) {
    rename(to, path);
    return;
  }
  Rewrite(path, to);
  if (strcmp(by, "rewrite-keeping-time") == 0) {
    const struct timespec times[2] = {named.st_atim, named.st_mtim};
    utimensat(AT_FDCWD, path, times, 0);
  }
}

ssize_t read(int fd, void* bytes, size_t count) {
  BeforeRead(fd, lseek(fd, 0, SEEK_CUR));
  return RealRead(fd, bytes, count);
}

size_t fread(void* items, size_t size, size_t count, FILE* file) {
  BeforeRead(fileno(file), ftello(file));
  return ((FRead)dlsym(RTLD_NEXT, "fread"))(items, size, count, file);
}
