/*
 * Makes, converts and fills host frames in the two BGRA formats. MakeWorld sizes a zeroed buffer
 * and points def.data at picture row 0, so Row(y) works whether the rows run up or down.
 * ConvertWorld builds a fresh world and then copies or converts each row into it. FillSampleFrame
 * paints a sample clip in the world's own format.
 */
#include "host/lib/world.h"

#include <cmath>
#include <cstring>

namespace host {

int32_t BytesPerPixel(PrPixelFormat format) {
  // Any format other than 32-bit float counts as 4 bytes a pixel, an unknown one too.
  return format == PrPixelFormat_BGRA_4444_32f ? 16 : 4;
}

std::string PixelFormatName(PrPixelFormat format) {
  if (format == PrPixelFormat_BGRA_4444_8u) return "8-bit BGRA";
  if (format == PrPixelFormat_BGRA_4444_32f) return "32-bit float BGRA";
  std::string code = "'";
  // Bytes are read lowest first, and any byte outside printable ASCII shows as '?'.
  for (int shift = 0; shift < 32; shift += 8) {
    const char c = char(format >> shift & 0xff);
    code += c >= ' ' && c <= '~' ? c : '?';
  }
  return code + "'";
}

void ConvertWorld(const World& from, PrPixelFormat format, World* to) {
  const int32_t w = from.def.width, h = from.def.height;
  MakeWorld(to, w, h, format);
  for (int32_t y = 0; y < h; ++y) {
    // Within one format, rows are copied through Row, so either world's padding and row direction
    // don't matter.
    if (from.format == format) {
      std::memcpy(to->Row(y), from.Row(y), size_t(from.RowBytesUsed()));
      continue;
    }
    // w * 4 counts channels, not pixels, and each float channel takes 4 bytes; for example, 8-bit
    // 128 becomes 128 / 255, about 0.502.
    for (int32_t i = 0; i < w * 4; ++i) {
      if (format == PrPixelFormat_BGRA_4444_32f) {
        const float value = from.Row(y)[i] / 255.0f;
        std::memcpy(to->Row(y) + i * 4, &value, 4);
      } else {
        float v;
        std::memcpy(&v, from.Row(y) + i * 4, 4);
        // For example, 0.5 * 255 = 127.5, which lround gives as 128; NaN fails v > 0 and so
        // becomes 0.
        to->Row(y)[i] = uint8_t(std::lround((v > 0 ? (v < 1 ? v : 1) : 0) * 255.0f));
      }
    }
  }
}

void MakeWorld(World* world, int32_t width, int32_t height, PrPixelFormat format,
               int32_t rowPadding, bool rowsUpward) {
  world->format = format;
  const int32_t rowBytes = width * BytesPerPixel(format) + rowPadding;
  // A height of zero or less gets no rows, only the 16 extra bytes.
  world->memory.assign(size_t(rowBytes) * size_t(height > 0 ? height : 0) + 16, 0);
  world->def = PF_LayerDef{};
  world->def.width = width;
  world->def.height = height;
  world->def.rowbytes = rowsUpward ? -rowBytes : rowBytes;
  uint8_t* first = world->memory.data();
  // With upward rows, row 0 is the last row in memory, and the negative rowbytes step Row(y)
  // towards lower addresses.
  if (rowsUpward && height > 0) first += size_t(rowBytes) * size_t(height - 1);
  world->def.data = first;
}

void FillSampleFrame(World* world, int which) {
  const int32_t w = world->def.width, h = world->def.height;
  // The mark: a square a sixth of the height across, a third of its side in from the top and the
  // left edge, so that what an effect reads beyond the edges stays the clip's own colours.
  const int32_t side = h / 6 > 0 ? h / 6 : 1, inset = side / 3;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const float u = (x + 0.5f) / float(w), v = (y + 0.5f) / float(h);
      float b, g, r;
      if (x >= inset && x < inset + side && y >= inset && y < inset + side) {
        r = 1.0f, g = 1.0f, b = 0.0f;
      } else if (which == 0) {
        // Clip A: a diagonal colour ramp under a checkerboard of eight columns.
        const bool dark = ((x * 8 / (w > 0 ? w : 1)) + (y * 8 / (w > 0 ? w : 1))) % 2;
        r = u, g = v, b = 1.0f - u;
        if (dark) r *= 0.5f, g *= 0.5f, b *= 0.5f;
      } else {
        // Clip B: concentric rings around the centre.
        const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float ring = 0.5f + 0.5f * std::cos(d * 40.0f);
        r = ring, g = 0.3f + 0.4f * v, b = 1.0f - ring * 0.5f;
      }
      uint8_t* p = world->Row(y) + int64_t(x) * BytesPerPixel(world->format);
      if (world->format == PrPixelFormat_BGRA_4444_32f) {
        const float px[4] = {b, g, r, 1.0f};
        std::memcpy(p, px, sizeof px);
      } else {
        // Adding 0.5 before truncation rounds each channel to the nearest 8-bit level.
        p[0] = uint8_t(b * 255.0f + 0.5f), p[1] = uint8_t(g * 255.0f + 0.5f);
        p[2] = uint8_t(r * 255.0f + 0.5f), p[3] = 255;
      }
    }
  }
}

}  // namespace host
