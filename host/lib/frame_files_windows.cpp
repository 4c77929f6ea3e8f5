// The Windows build of the bundled host carries no image libraries: its frames on disk are raw
// frame dumps only.
#include "host/lib/frame_files.h"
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
  if (IsRawFramePath(path)) return ReadRawFrame(path, format, world, error);
  *error = path + ": this build reads raw frame dumps only (a .raw path)";
  return false;
}

}  // namespace host
