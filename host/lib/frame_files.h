// Frames on disk for the render command: 8-bit PNG and 32-bit float EXR, read into and written
// from host worlds (BGRA, straight alpha); a path ending in ".raw" is a raw frame dump
// (frame_raw.h), the only kind the Windows build reads and writes.
#pragma once

#include <string>

#include "host/lib/world.h"

namespace host {

// true when the path names a kind of file this build writes (".png", ".exr" or ".raw", in any
// case; the Windows build: ".raw"); false with a message that lists them.
bool CheckFrameFileName(const std::string& path, std::string* error);

// Writes a world in the kind of file its path names, converting as ConvertWorld does: ".png" an
// RGBA PNG, ".exr" an uncompressed RGBA float EXR, ".raw" a dump of the world as it is; whole or
// not at all (whole_file.h). false with a message that names the file and the reason, also for
// a path of another kind (CheckFrameFileName).
bool WriteFrameFile(const std::string& path, const World& world, std::string* error);

// Reads a PNG, EXR or raw file into a new world of `format`, converted as ConvertWorld does: the
// kind its path's extension names, or, for a path without one of these, the kind its first bytes
// say (the Windows build: ".raw" paths only). The file is opened once, and every pass of its
// reader reads it through that one open. On Linux it is opened only where it is a regular file,
// looked at through a descriptor that opens nothing and opened through that descriptor, never by
// its name again (OpenToRead); one rewritten meanwhile, even to its old length with its times
// put back, is refused as changed (a rename over its name is no change to the file open). A
// header that claims more than the file can hold, or a side longer than kMaxFrameSide, is
// refused before the picture's memory is taken (frame_limits.h). false with a message. `note`,
// where given, says which layer of an EXR was read when more than one holds a picture, else is
// empty.
bool ReadFrameFile(const std::string& path, PrPixelFormat format, World* world,
                   std::string* error, std::string* note = nullptr);

}  // namespace host
