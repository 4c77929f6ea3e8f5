// Frames on disk for the render command: 8-bit PNG and 32-bit float EXR, read into and written
// from host worlds (BGRA, straight alpha); a path ending in ".raw" is a raw frame dump
// (frame_raw.h), the only kind the Windows build reads and writes.
#pragma once

#include <string>

#include "host/lib/world.h"

namespace host {

// Writes an 8-bit world as RGBA PNG, a float world as RGBA float EXR. false with a message.
bool WriteFrameFile(const std::string& path, const World& world, std::string* error);

// Reads a PNG or EXR file into a new world of `format` (8-bit values become v / 255 in float;
// float values are clamped and rounded into 8 bits). false with a message.
bool ReadFrameFile(const std::string& path, PrPixelFormat format, World* world,
                   std::string* error);

}  // namespace host
