// fsync(), fclose(), fsetxattr(), fallocate() and pwrite() as the C library has them, but for a
// file whose name, without its folder, starts with KELDA_FAKE_FAIL_NAME, the call named by
// KELDA_FAKE_FAIL_CALL fails: fsync with EIO, as a disk that cannot take the bytes makes it fail;
// fclose with EIO, as a network file system that reports a failed write only at the close makes
// it fail (the file is closed all the same, as the C library closes it); fsetxattr with
// EOPNOTSUPP, as a file system that keeps no such attribute refuses it; fallocate with
// EOPNOTSUPP, as a file system that cannot reserve space refuses it; pwrite with EIO from its
// second call on the file on, as a disk that fails part of the way through a write.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/fakes/descriptor_name.h"

typedef int (*FSync)(int);
typedef int (*FClose)(FILE*);
typedef int (*FSetXattr)(int, const char*, const void*, size_t, int);
typedef int (*FAllocate)(int, int, off_t, off_t);
typedef ssize_t (*PWrite)(int, const void*, size_t, off_t);

// Whether the call `call` on the file open as `fd` is to fail.
static int Fails(const char* call, int fd) {
  const char* chosen = getenv("KELDA_FAKE_FAIL_CALL");
  return chosen && strcmp(chosen, call) == 0 &&
         DescriptorNameStartsWith(fd, "KELDA_FAKE_FAIL_NAME");
}

int fsync(int fd) {
  if (Fails("fsync", fd)) {
    errno = EIO;
    return -1;
  }
  return ((FSync)dlsym(RTLD_NEXT, "fsync"))(fd);
}

int fclose(FILE* file) {
  const int fails = Fails("fclose", fileno(file));
  const int closed = ((FClose)dlsym(RTLD_NEXT, "fclose"))(file);
  if (!fails) return closed;
  errno = EIO;
  return EOF;
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  if (Fails("fsetxattr", fd)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ((FSetXattr)dlsym(RTLD_NEXT, "fsetxattr"))(fd, name, value, size, flags);
}

static int Allocate(const char* real, int fd, int mode, off_t offset, off_t length) {
  if (Fails("fallocate", fd)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ((FAllocate)dlsym(RTLD_NEXT, real))(fd, mode, offset, length);
}

// Both names the C library gives it.
int fallocate(int fd, int mode, off_t offset, off_t length) {
  return Allocate("fallocate", fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off_t offset, off_t length) {
  return Allocate("fallocate64", fd, mode, offset, length);
}

static ssize_t WriteAt(const char* real, int fd, const void* bytes, size_t size, off_t at) {
  static int written = 0;
  if (Fails("pwrite", fd) && written++ > 0) {
    errno = EIO;
    return -1;
  }
  return ((PWrite)dlsym(RTLD_NEXT, real))(fd, bytes, size, at);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) {
  return WriteAt("pwrite", fd, bytes, size, at);
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off_t at) {
  return WriteAt("pwrite64", fd, bytes, size, at);
}
