// Whether the host opens a file that a test watches, and a device of the test's own to watch.
#pragma once

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

// Whether anything opens the file where a path leads while the watch stands (inotify's IN_OPEN,
// which looking at it, even through an O_PATH descriptor, does not make); nothing is watched for
// an empty path.
struct OpenWatch {
  explicit OpenWatch(const std::string& path)
      : fd(path.empty() ? -1 : inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!path.empty()) {
      EXPECT_GE(inotify_add_watch(fd, path.c_str(), IN_OPEN), 0) << path;
    }
  }
  ~OpenWatch() {
    if (fd >= 0) close(fd);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  bool Opened() const {
    char events[4096];
    return fd >= 0 && read(fd, events, sizeof events) > 0;
  }
  const int fd;
};

// Makes a device with /dev/null's numbers at `path`, where the test's folder keeps it from other
// programs: opening it does nothing, and only the host under test opens it. Only root may make
// one: false elsewhere.
inline bool MakeNullDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// Makes such a device named "null" beside `path`, and a link to it at `path`.
inline bool MakeLinkToNullDevice(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return MakeNullDevice(folder + "null") && symlink("null", path.c_str()) == 0;
}
