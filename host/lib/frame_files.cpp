#include "host/lib/frame_files.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "host/lib/frame_limits.h"
#include "host/lib/frame_raw.h"

namespace host {
namespace {

// The EXR channels and where each lies in a float BGRA pixel.
struct ExrChannel {
  const char* name;
  size_t offset;
  double fill;  // the value of a channel the file lacks
};
const ExrChannel kExrChannels[4] = {
    {"R", 2 * sizeof(float), 0.0},
    {"G", 1 * sizeof(float), 0.0},
    {"B", 0 * sizeof(float), 0.0},
    {"A", 3 * sizeof(float), 1.0},
};

// The largest tile side read; OpenEXR's own writers use 64 by default.
constexpr uint64_t kMaxExrTileSide = 1024;

// zlib stores at most 1032 bytes of data in one byte.
constexpr uint64_t kDeflateRatio = 1032;

// The most picture bytes that one byte of an EXR file can hold, by compression: the codec's
// largest ratio (RLE: a run of 127 bytes in 2; PXR24 drops a float's lowest byte before zlib;
// B44: a flat 4 x 4 block of halves in 3 bytes): a file shorter than its frame over that ratio
// is refused at once. Files of compressions without a known ratio (PIZ, DWAA, DWAB) are decoded
// once before their frame is made (ReadExrFrame).
struct ExrRatio {
  Imf::Compression compression;
  uint64_t pictureBytesPerFileByte;
};
const ExrRatio kExrRatios[] = {
    {Imf::NO_COMPRESSION, 1},
    {Imf::RLE_COMPRESSION, 64},
    {Imf::ZIPS_COMPRESSION, kDeflateRatio},
    {Imf::ZIP_COMPRESSION, kDeflateRatio},
    {Imf::PXR24_COMPRESSION, kDeflateRatio * 4 / 3},
    {Imf::B44_COMPRESSION, 11},
    {Imf::B44A_COMPRESSION, 11},
};

std::string NoMemoryFor(const std::string& path, uint64_t width, uint64_t height) {
  return path + ": its " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels do not fit in this machine's memory";
}

bool WritePngFrame(const std::string& path, const World& w, std::string* error) {
  World bytes;
  const World* picture = &w;
  if (w.format != PrPixelFormat_BGRA_4444_8u) {
    ConvertWorld(w, PrPixelFormat_BGRA_4444_8u, &bytes);
    picture = &bytes;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w.def.width);
  image.height = png_uint_32(w.def.height);
  image.format = PNG_FORMAT_BGRA;
  image.flags = PNG_IMAGE_FLAG_FAST;
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture->def.data,
                               picture->def.rowbytes, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  return true;
}

// Without compression: writing a frame takes a fraction of rendering it, where zlib took several
// times as long for under a third less file (float renders compress poorly).
bool WriteExrFrame(const std::string& path, const World& w, std::string* error) {
  World floats;
  const World* picture = &w;
  if (w.format != PrPixelFormat_BGRA_4444_32f || w.def.rowbytes < 0) {
    ConvertWorld(w, PrPixelFormat_BGRA_4444_32f, &floats);
    picture = &floats;
  }
  try {
    Imf::Header header(w.def.width, w.def.height);
    header.compression() = Imf::NO_COMPRESSION;
    Imf::FrameBuffer frame;
    char* base = static_cast<char*>(picture->def.data);
    for (const ExrChannel& c : kExrChannels) {
      header.channels().insert(c.name, Imf::Channel(Imf::FLOAT));
      frame.insert(c.name, Imf::Slice(Imf::FLOAT, base + c.offset, 4 * sizeof(float),
                                      size_t(picture->def.rowbytes)));
    }
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    file.writePixels(w.def.height);
  } catch (const std::exception& e) {
    *error = path + ": " + e.what();
    return false;
  }
  return true;
}

// The known ratio of a compression; null for one without (PIZ, DWAA, DWAB).
const ExrRatio* RatioOf(Imf::Compression compression) {
  for (const ExrRatio& r : kExrRatios)
    if (r.compression == compression) return &r;
  return nullptr;
}

// The fewest bytes of file that can hold an EXR picture of these channels and compression; 0
// for a compression without a known ratio.
uint64_t LeastExrFileBytes(const Imf::Header& header, uint64_t width, uint64_t height) {
  const ExrRatio* ratio = RatioOf(header.compression());
  if (!ratio) return 0;
  uint64_t pictureBytes = 0;
  for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
    const Imf::Channel& channel = c.channel();
    const uint64_t samples = (width / uint64_t(std::max(channel.xSampling, 1))) *
                             (height / uint64_t(std::max(channel.ySampling, 1)));
    pictureBytes += samples * (channel.type == Imf::HALF ? 2 : 4);
  }
  return pictureBytes / ratio->pictureBytesPerFileByte;
}

// A frame buffer for `box`'s pixels as float BGRA rows `rowBytes` apart from `origin`, the
// window's top left pixel; with row bytes 0 every line lands on the same row.
Imf::FrameBuffer ExrFrameBuffer(const Imath::Box2i& box, char* origin, size_t rowBytes) {
  // The slices address the data window's origin.
  char* base = origin - (int64_t(box.min.y) * int64_t(rowBytes) + int64_t(box.min.x) * 16);
  Imf::FrameBuffer frame;
  for (const ExrChannel& c : kExrChannels)
    frame.insert(c.name, Imf::Slice(Imf::FLOAT, base + c.offset, 4 * sizeof(float), rowBytes, 1,
                                    1, c.fill));
  return frame;
}

bool ReadExrFrame(const std::string& path, PrPixelFormat format, World* world,
                  std::string* error) {
  // OpenEXR sizes its table of chunks by the header: it refuses larger sides itself. A tiled file
  // is read a row of tiles at a time through a buffer as wide as the frame and a tile high.
  static std::once_flag limited;
  std::call_once(limited, [] {
    Imf::Header::setMaxImageSize(int(kMaxFrameSide), int(kMaxFrameSide));
    Imf::Header::setMaxTileSize(int(kMaxExrTileSide), int(kMaxExrTileSide));
  });
  uint64_t w = 0, h = 0;
  try {
    Imf::InputFile file(path.c_str());
    const Imath::Box2i box = file.header().dataWindow();
    const int64_t wide = int64_t(box.max.x) - box.min.x + 1;
    const int64_t high = int64_t(box.max.y) - box.min.y + 1;
    w = uint64_t(std::max<int64_t>(wide, 0));
    h = uint64_t(std::max<int64_t>(high, 0));
    if (!CheckClaimedFrame(path, w, h, LeastExrFileBytes(file.header(), w, h), error))
      return false;
    // Where the compression's ratio bounds nothing, every line is decoded once onto one line
    // of memory: a chunk that is missing or does not decode stops the read before the frame's
    // memory is taken.
    if (!RatioOf(file.header().compression())) {
      std::vector<float> line(size_t(w) * 4);
      file.setFrameBuffer(ExrFrameBuffer(box, reinterpret_cast<char*>(line.data()), 0));
      file.readPixels(box.min.y, box.max.y);
    }

    World floats;
    World* read = format == PrPixelFormat_BGRA_4444_32f ? world : &floats;
    MakeWorld(read, int32_t(w), int32_t(h), PrPixelFormat_BGRA_4444_32f);
    file.setFrameBuffer(
        ExrFrameBuffer(box, static_cast<char*>(read->def.data), size_t(read->def.rowbytes)));
    file.readPixels(box.min.y, box.max.y);
    if (read != world) ConvertWorld(floats, format, world);
  } catch (const std::bad_alloc&) {
    *error = NoMemoryFor(path, w, h);
    world->memory = {};
    return false;
  } catch (const std::exception& e) {
    *error = path + ": " + e.what();
    world->memory = {};
    return false;
  }
  return true;
}

// libpng reports errors by a jump back into the function that set it up; its state and our
// scratch row live on the heap, so that nothing the jump skips over is left half-changed.
struct PngScan {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string message;
  std::vector<png_byte> row;
  ~PngScan() {
    png_destroy_read_struct(&png, &info, nullptr);
    if (file) std::fclose(file);
  }
};

void OnPngError(png_structp png, png_const_charp message) {
  static_cast<PngScan*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Decodes every row of the PNG, each pass of an interlaced one, onto one row of memory: data
// that ends or breaks before the last row stops the read before the frame's memory is taken.
// false with libpng's message.
bool ScanPngRows(const std::string& path, std::string* error) {
  const std::unique_ptr<PngScan> scan(new PngScan);
  scan->file = std::fopen(path.c_str(), "rb");
  if (!scan->file) {
    *error = path + ": cannot be read";
    return false;
  }
  scan->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, scan.get(), OnPngError, OnPngWarning);
  scan->info = scan->png ? png_create_info_struct(scan->png) : nullptr;
  if (!scan->info) {
    *error = path + ": not enough memory to read it";
    return false;
  }
  if (setjmp(png_jmpbuf(scan->png))) {
    *error = path + ": " + scan->message;
    return false;
  }
  png_init_io(scan->png, scan->file);
  png_read_info(scan->png, scan->info);
  const int passes = png_set_interlace_handling(scan->png);
  png_read_update_info(scan->png, scan->info);
  scan->row.resize(png_get_rowbytes(scan->png, scan->info));
  const png_uint_32 height = png_get_image_height(scan->png, scan->info);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(scan->png, scan->row.data(), nullptr);
  return true;
}

bool ReadPngFrame(const std::string& path, PrPixelFormat format, World* world,
                  std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  // Every row is a filter byte and at least one bit per pixel, compressed by zlib.
  const uint64_t w = image.width, h = image.height;
  if (!CheckClaimedFrame(path, w, h, h * (1 + (w + 7) / 8) / kDeflateRatio, error) ||
      !ScanPngRows(path, error)) {
    png_image_free(&image);
    return false;
  }
  try {
    World bytes;
    World* read = format == PrPixelFormat_BGRA_4444_8u ? world : &bytes;
    MakeWorld(read, int32_t(w), int32_t(h), PrPixelFormat_BGRA_4444_8u);
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&image, nullptr, read->def.data, read->def.rowbytes, nullptr)) {
      *error = path + ": " + image.message;
      world->memory = {};
      return false;
    }
    if (read != world) ConvertWorld(bytes, format, world);
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    *error = NoMemoryFor(path, w, h);
    world->memory = {};
    return false;
  }
  return true;
}

}  // namespace

bool CheckFrameFileName(const std::string& path, std::string* error) {
  if (PathEndsWith(path, ".png") || PathEndsWith(path, ".exr") || IsRawFramePath(path))
    return true;
  *error = path + ": the host writes .png, .exr and .raw files, the kind named by the extension";
  return false;
}

bool WriteFrameFile(const std::string& path, const World& world, std::string* error) {
  if (!CheckFrameFileName(path, error)) return false;
  if (IsRawFramePath(path)) return WriteRawFrame(path, world, error);
  if (PathEndsWith(path, ".exr")) return WriteExrFrame(path, world, error);
  return WritePngFrame(path, world, error);
}

bool ReadFrameFile(const std::string& path, PrPixelFormat format, World* world,
                   std::string* error) {
  if (IsRawFramePath(path)) return ReadRawFrame(path, format, world, error);
  if (PathEndsWith(path, ".exr")) return ReadExrFrame(path, format, world, error);
  return ReadPngFrame(path, format, world, error);
}

}  // namespace host
