// The Windows build of the bundled host carries no image libraries: its frames on disk are raw
// frame dumps only.
#include "host/lib/frame_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/lib/frame_raw.h"

namespace host {

bool CheckFrameFileName(const std::string& path, std::string* error) {
  if (IsRawFramePath(path)) return true;
  *error = path + ": this build writes raw frame dumps only (a .raw path)";
  return false;
}

bool WriteFrameFile(const std::string& path, const World& world, std::string* error) {
  if (!CheckFrameFileName(path, error)) return false;
  return WriteRawFrame(path, world, error);
}

bool ReadFrameFile(const std::string& path, PrPixelFormat format, World* world,
                   std::string* error, std::string* note) {
  if (note) note->clear();
  if (!IsRawFramePath(path)) {
    *error = path + ": this build reads raw frame dumps only (a .raw path)";
    return false;
  }
  // Its length from the file opened, not from the name.
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  struct _stat64 st;
  if (!file || _fstat64(_fileno(file.get()), &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  return ReadRawFrame(file.get(), uint64_t(st.st_size), path, format, world, error);
}

}  // namespace host
