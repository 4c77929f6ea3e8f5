// Raw frame dumps: a world's pixels exactly as they are in memory, for comparing renders bit by
// bit across builds (the Windows build has no image libraries and writes only these).
//
// Layout, little-endian: the 8 bytes "KELDAFRM", u32 width, u32 height, u32 pixel format (the
// PrPixelFormat code: 8-bit or 32-bit float BGRA), then the rows top to bottom, each width
// pixels of B, G, R, A without padding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/lib/world.h"

namespace host {

// True for a path ending in `suffix` (any case), such as ".exr".
bool PathEndsWith(const std::string& path, const char* suffix);
// True for a path ending in ".raw".
bool IsRawFramePath(const std::string& path);

// false with a message.
bool WriteRawFrame(const std::string& path, const World& world, std::string* error);
// Reads a dump from `file`, open at its start and `fileBytes` long, into a new world of
// `format`; a dump of the other format is converted (ConvertWorld). A header that claims more
// rows than the file holds is refused before the picture's memory is taken. false with a message
// that names the file as `path`.
bool ReadRawFrame(FILE* file, uint64_t fileBytes, const std::string& path, PrPixelFormat format,
                  World* world, std::string* error);

}  // namespace host
