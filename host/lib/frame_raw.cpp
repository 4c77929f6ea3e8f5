/*
 * Writes and reads raw frame dumps: a 20-byte header of eight magic bytes and three little-endian
 * u32 values (width, height, pixel format code), then the rows packed without padding.
 * WriteRawFrame hands the header and rows to WriteWholeFile. ReadRawFrame checks the magic, the
 * format code and, through CheckClaimedFrame, the file's length before MakeWorld takes any memory.
 * It then reads the rows either straight into the caller's world or into a temporary one that is
 * converted.
 */
#include "host/lib/frame_raw.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/lib/frame_limits.h"
#include "host/lib/whole_file.h"

namespace host {
namespace {

constexpr char kMagic[8] = {'K', 'E', 'L', 'D', 'A', 'F', 'R', 'M'};
// Eight magic bytes plus three 4-byte fields.
constexpr size_t kHeaderBytes = 20;

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// p[3] is widened first so that shifting it by 24 cannot reach the sign bit of an int; the smaller
// shifts fit in an int as they are.
uint32_t GetU32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

bool KnownFormat(uint32_t format) {
  return format == PrPixelFormat_BGRA_4444_8u || format == PrPixelFormat_BGRA_4444_32f;
}

}  // namespace

// Only the path's tail is lowercased, so `suffix` must be given in lowercase: "Frame.RAW" matches
// ".raw", but a suffix of ".RAW" never matches anything.
bool PathEndsWith(const std::string& path, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (path.size() < n) return false;
  std::string tail = path.substr(path.size() - n);
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == suffix;
}

bool IsRawFramePath(const std::string& path) { return PathEndsWith(path, ".raw"); }

bool WriteRawFrame(const std::string& path, const World& world, std::string* error) {
  uint8_t header[kHeaderBytes];
  std::memcpy(header, kMagic, sizeof kMagic);
  PutU32(header + 8, uint32_t(world.def.width));
  PutU32(header + 12, uint32_t(world.def.height));
  PutU32(header + 16, uint32_t(world.format));
  // Each row is stored as RowBytesUsed bytes taken from Row(y), so any row stride beyond the
  // pixels is not written; the reader reads rows the same way.
  const size_t rowBytes = size_t(world.RowBytesUsed());
  return WriteWholeFile(
      path,
      [&](FILE* file, std::string* reason) {
        bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
        for (int32_t y = 0; ok && y < world.def.height; ++y)
          ok = std::fwrite(world.Row(y), 1, rowBytes, file) == rowBytes;
        // The errno of the failing fwrite becomes the reason WriteWholeFile reports.
        if (!ok) *reason = std::strerror(errno);
        return ok;
      },
      error);
}

bool ReadRawFrame(FILE* file, uint64_t fileBytes, const std::string& path, PrPixelFormat format,
                  World* world, std::string* error) {
  uint8_t header[kHeaderBytes];
  // A file shorter than the 20-byte header is reported the same way as one with other magic bytes.
  if (std::fread(header, sizeof header, 1, file) != 1 ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    *error = path + ": not a raw frame dump";
    return false;
  }
  const uint32_t width = GetU32(header + 8), height = GetU32(header + 12);
  const uint32_t stored = GetU32(header + 16);
  if (!KnownFormat(stored)) {
    *error = path + ": damaged raw frame header (unknown pixel format)";
    return false;
  }
  // The dump holds exactly its rows: the file's length says whether they are all there.
  const PrPixelFormat storedFormat = PrPixelFormat(stored);
  // For example, 1920 x 1080 at 4 bytes a pixel is 8294400 bytes, so the file must hold at least
  // 8294420.
  const uint64_t pictureBytes = uint64_t(width) * height * uint64_t(BytesPerPixel(storedFormat));
  if (!CheckClaimedFrame(path, width, height, kHeaderBytes + pictureBytes, fileBytes, error))
    return false;
  World dump;
  // When the stored format is the one asked for, the rows go straight into the caller's world with
  // no copy; otherwise they go into `dump` and are converted at the end.
  World* read = storedFormat == format ? world : &dump;
  MakeWorld(read, int32_t(width), int32_t(height), storedFormat);
  const size_t rowBytes = size_t(read->RowBytesUsed());
  for (uint32_t y = 0; y < height; ++y) {
    // The file can still come up short here, such as when it shrank after its length was taken.
    if (std::fread(read->Row(int32_t(y)), 1, rowBytes, file) != rowBytes) {
      *error = path + ": cut short";
      return false;
    }
  }
  if (read != world) ConvertWorld(dump, format, world);
  return true;
}

}  // namespace host
