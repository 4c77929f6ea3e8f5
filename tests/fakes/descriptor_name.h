// For the fakes that act on a file by its name: the name, without its folder, of the file open
// as a descriptor, as the system's /proc/self/fd gives it.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Whether the name of the file open as `fd`, without its folder, starts with the value of the
// environment's `variable` (set and not empty).
static inline int DescriptorNameStartsWith(int fd, const char* variable) {
  const char* prefix = getenv(variable);
  if (!prefix || !*prefix || fd < 0) return 0;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return 0;
  path[length] = '\0';
  const char* slash = strrchr(path, '/');
  return strncmp(slash ? slash + 1 : path, prefix, strlen(prefix)) == 0;
}
