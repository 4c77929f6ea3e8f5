#include "host/lib/frame_raw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace host {
namespace {

constexpr char kMagic[8] = {'K', 'E', 'L', 'D', 'A', 'F', 'R', 'M'};
// Dumps of frames larger than this are taken as damaged rather than allocated.
constexpr uint32_t kMaxSide = 1 << 14;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

bool KnownFormat(uint32_t format) {
  return format == PrPixelFormat_BGRA_4444_8u || format == PrPixelFormat_BGRA_4444_32f;
}

// One pixel of `from` into `to` of the other format, as the image files convert.
void ConvertPixel(const uint8_t* from, PrPixelFormat fromFormat, uint8_t* to) {
  if (fromFormat == PrPixelFormat_BGRA_4444_8u) {
    float values[4];
    for (int c = 0; c < 4; ++c) values[c] = from[c] / 255.0f;
    std::memcpy(to, values, sizeof values);
    return;
  }
  float values[4];
  std::memcpy(values, from, sizeof values);
  for (int c = 0; c < 4; ++c)
    to[c] = uint8_t(std::lround(std::min(std::max(values[c], 0.0f), 1.0f) * 255.0f));
}

}  // namespace

bool IsRawFramePath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".raw";
}

bool WriteRawFrame(const std::string& path, const World& world, std::string* error) {
  File file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    *error = path + ": cannot be written";
    return false;
  }
  uint8_t header[20];
  std::memcpy(header, kMagic, sizeof kMagic);
  PutU32(header + 8, uint32_t(world.def.width));
  PutU32(header + 12, uint32_t(world.def.height));
  PutU32(header + 16, uint32_t(world.format));
  bool ok = std::fwrite(header, sizeof header, 1, file.get()) == 1;
  const size_t rowBytes = size_t(world.RowBytesUsed());
  for (int32_t y = 0; ok && y < world.def.height; ++y)
    ok = std::fwrite(world.Row(y), 1, rowBytes, file.get()) == rowBytes;
  if (std::fclose(file.release()) != 0) ok = false;
  if (!ok) *error = path + ": write failed";
  return ok;
}

bool ReadRawFrame(const std::string& path, PrPixelFormat format, World* world,
                  std::string* error) {
  File file(std::fopen(path.c_str(), "rb"), std::fclose);
  uint8_t header[20];
  if (!file || std::fread(header, sizeof header, 1, file.get()) != 1 ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    *error = path + ": not a raw frame dump";
    return false;
  }
  const uint32_t width = GetU32(header + 8), height = GetU32(header + 12);
  const uint32_t stored = GetU32(header + 16);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || !KnownFormat(stored)) {
    *error = path + ": damaged raw frame header";
    return false;
  }
  const PrPixelFormat storedFormat = PrPixelFormat(stored);
  const size_t pixelBytes = size_t(BytesPerPixel(storedFormat));
  std::vector<uint8_t> row(width * pixelBytes);
  MakeWorld(world, int32_t(width), int32_t(height), format);
  for (uint32_t y = 0; y < height; ++y) {
    if (std::fread(row.data(), 1, row.size(), file.get()) != row.size()) {
      *error = path + ": cut short";
      return false;
    }
    uint8_t* out = world->Row(int32_t(y));
    if (storedFormat == format) {
      std::memcpy(out, row.data(), row.size());
      continue;
    }
    for (uint32_t x = 0; x < width; ++x)
      ConvertPixel(&row[x * pixelBytes], storedFormat, out + x * size_t(BytesPerPixel(format)));
  }
  return true;
}

}  // namespace host
