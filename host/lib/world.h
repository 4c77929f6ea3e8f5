// Frames in host memory as the host hands them to a plug-in: the output world of a render and
// the layers it checks out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/ae_effect.h"
#include "sdk/premiere_types.h"

namespace host {

// 4 for 8-bit BGRA, 16 for 32-bit float BGRA.
int32_t BytesPerPixel(PrPixelFormat format);
// "8-bit BGRA", "32-bit float BGRA", or the code's four characters.
std::string PixelFormatName(PrPixelFormat format);

struct World {
  World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  PF_LayerDef def{};  // def.data is picture row 0; rows are def.rowbytes apart
  PrPixelFormat format = PrPixelFormat_BGRA_4444_8u;
  std::vector<uint8_t> memory;

  uint8_t* Row(int32_t y) { return static_cast<uint8_t*>(def.data) + int64_t(y) * def.rowbytes; }
  const uint8_t* Row(int32_t y) const {
    return static_cast<const uint8_t*>(def.data) + int64_t(y) * def.rowbytes;
  }
  int32_t RowBytesUsed() const { return def.width * BytesPerPixel(format); }
};

// A zeroed width x height world with `rowPadding` spare bytes after each row. With `rowsUpward`
// the rows run towards lower addresses: negative row bytes, data at the highest row.
void MakeWorld(World* world, int32_t width, int32_t height, PrPixelFormat format,
               int32_t rowPadding = 0, bool rowsUpward = false);

// `from`'s picture as a new world of `format`: 8-bit values become v / 255 in float; float values
// are clamped to [0, 1] (NaN to 0) and rounded to the nearest of the 8-bit levels.
void ConvertWorld(const World& from, PrPixelFormat format, World* to);

// Fills a world with one of the two built-in sample clips (0: A, 1: B), opaque. Neither looks
// the same mirrored or upside down: each carries a yellow square near its top-left corner (row 0
// is the top), besides A's ramp (red grows to the right, blue to the left, green downwards) and
// the green of B's rings, which grows downwards.
void FillSampleFrame(World* world, int which);

}  // namespace host
