#include "host/lib/frame_files.h"

#include <IexBaseExc.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <ImfStdIO.h>
#include <ImfVersion.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include "host/lib/file_kind.h"
#include "host/lib/frame_limits.h"
#include "host/lib/frame_raw.h"
#include "host/lib/whole_file.h"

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

// The most bytes one block of lines (a chunk, or a row of tiles) of an EXR may decode to: OpenEXR
// takes buffers of that size, a few of them, before it reads a pixel. This is a block of the
// widest frame in four float channels, as tall as the tallest tile.
constexpr uint64_t kMaxExrBlockBytes = kMaxFrameSide * 4 * sizeof(float) * kMaxExrTileSide;

// zlib stores at most 1032 bytes of data in one byte.
constexpr uint64_t kDeflateRatio = 1032;

// What each compression stores together: the lines of one chunk of a scanline file, and the
// most picture bytes that one byte of file can hold, by the codec's largest ratio (RLE: a run of
// 127 bytes in 2; PXR24 drops a float's lowest byte before zlib; B44: a flat 4 x 4 block of
// halves in 3 bytes): a file shorter than its frame over that ratio is refused at once. Files of
// compressions without a known ratio (0: PIZ, DWAA, DWAB, and any this table does not know) are
// decoded once before their frame is made (ReadExrFrame).
struct ExrCompression {
  Imf::Compression compression;
  uint64_t linesPerChunk;
  uint64_t pictureBytesPerFileByte;
};
constexpr ExrCompression kExrCompressions[] = {
    {Imf::NO_COMPRESSION, 1, 1},
    {Imf::RLE_COMPRESSION, 1, 64},
    {Imf::ZIPS_COMPRESSION, 1, kDeflateRatio},
    {Imf::ZIP_COMPRESSION, 16, kDeflateRatio},
    {Imf::PIZ_COMPRESSION, 32, 0},
    {Imf::PXR24_COMPRESSION, 16, kDeflateRatio * 4 / 3},
    {Imf::B44_COMPRESSION, 32, 11},
    {Imf::B44A_COMPRESSION, 32, 11},
    {Imf::DWAA_COMPRESSION, 32, 0},
    {Imf::DWAB_COMPRESSION, 256, 0},
};

// What a reader says of a file that ends before its picture does.
constexpr char kFileEndsEarly[] =
    "the file ends before its picture does: it is damaged or cut short";

// What a reader says of a file whose contents its library refuses, with the library's reason
// (less its closing full stop, if any).
std::string DamagedFile(const char* library, std::string reason) {
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  return std::string("the file is damaged (") + library + ": " + reason + ")";
}

// The message for a file whose reading ran out of memory; width and height are 0 until the
// header has been read.
std::string NoMemoryFor(const std::string& path, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0)
    return path + ": its header claims more than " + MemoryBoundName() +
           " holds (the file holds " + std::to_string(FileLength(path)) + " bytes)";
  return path + ": its " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels do not fit in " + MemoryBoundName();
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
  return WriteWholeFile(
      path,
      [&](FILE* file, std::string* reason) {
        if (png_image_write_to_stdio(&image, file, 0, picture->def.data, picture->def.rowbytes,
                                     nullptr))
          return true;
        // Of a write the system refused libpng says only "Write Error"; errno is still the
        // write's, as libpng does no more than free its memory after it (free keeps errno).
        *reason = std::ferror(file) ? std::strerror(errno) : image.message;
        return false;
      },
      error);
}

// OpenEXR's output stream on the file WriteWholeFile hands over. The system's reason for the
// first write that failed is kept: OpenEXR drops the errors of what it writes as it closes.
struct ExrFileStream : Imf::OStream {
  ExrFileStream(FILE* file, const std::string& path) : Imf::OStream(path.c_str()), file(file) {}
  void write(const char c[], int n) override {
    if (std::fwrite(c, 1, size_t(n), file) != size_t(n)) Fail();
  }
  uint64_t tellp() override { return uint64_t(ftello(file)); }
  void seekp(uint64_t position) override {
    if (fseeko(file, off_t(position), SEEK_SET) != 0) Fail();
  }
  void Fail() {
    if (failure == 0) failure = errno;
    throw std::runtime_error(std::strerror(errno));
  }
  FILE* file;
  int failure = 0;  // errno of the first failed write
};

// Without compression: writing a frame takes a fraction of rendering it, where zlib took several
// times as long for under a third less file (float renders compress poorly).
bool WriteExrFrame(const std::string& path, const World& w, std::string* error) {
  World floats;
  const World* picture = &w;
  if (w.format != PrPixelFormat_BGRA_4444_32f || w.def.rowbytes < 0) {
    ConvertWorld(w, PrPixelFormat_BGRA_4444_32f, &floats);
    picture = &floats;
  }
  return WriteWholeFile(
      path,
      [&](FILE* file, std::string* reason) {
        ExrFileStream stream(file, path);
        bool written = true;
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
          Imf::OutputFile exr(stream, header);
          exr.setFrameBuffer(frame);
          exr.writePixels(w.def.height);
        } catch (const std::exception& e) {
          *reason = e.what();
          written = false;
        }
        if (stream.failure != 0) {
          *reason = std::strerror(stream.failure);
          written = false;
        }
        return written;
      },
      error);
}

constexpr uint64_t TallestChunk() {
  uint64_t lines = 0;
  for (const ExrCompression& c : kExrCompressions) lines = std::max(lines, c.linesPerChunk);
  return lines;
}

// A compression that OpenEXR knows and the table does not (one of an OpenEXR newer than 3.1): no
// known ratio, and chunks as tall as the tallest the table knows.
constexpr ExrCompression kUnknownCompression = {Imf::NUM_COMPRESSION_METHODS, TallestChunk(), 0};

// The row of kExrCompressions of a compression that the header's own check has let through.
const ExrCompression& CompressionOf(const Imf::Header& header) {
  for (const ExrCompression& c : kExrCompressions)
    if (c.compression == header.compression()) return c;
  return kUnknownCompression;
}

// The fewest bytes of file that can hold an EXR picture of these channels and compression; 0
// for a compression without a known ratio.
uint64_t LeastExrFileBytes(const Imf::Header& header, uint64_t width, uint64_t height) {
  const uint64_t ratio = CompressionOf(header).pictureBytesPerFileByte;
  if (ratio == 0) return 0;
  uint64_t pictureBytes = 0;
  for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
    const Imf::Channel& channel = c.channel();
    const uint64_t samples = (width / uint64_t(std::max(channel.xSampling, 1))) *
                             (height / uint64_t(std::max(channel.ySampling, 1)));
    pictureBytes += samples * (channel.type == Imf::HALF ? 2 : 4);
  }
  return pictureBytes / ratio;
}

// false, with a message, when one block of the picture's lines (a chunk, or a row of tiles as
// tall as a tile), every channel at full resolution, would take more than kMaxExrBlockBytes:
// OpenEXR takes several buffers of that size for the file as it opens it.
bool CheckExrBlock(const std::string& path, const Imf::Header& header, uint64_t width,
                   uint64_t height, std::string* error) {
  const uint64_t lines = header.hasTileDescription() ? header.tileDescription().ySize
                                                     : CompressionOf(header).linesPerChunk;
  uint64_t channels = 0, pixelBytes = 0;
  for (auto c = header.channels().begin(); c != header.channels().end(); ++c, ++channels)
    pixelBytes += c.channel().type == Imf::HALF ? 2 : 4;
  const uint64_t blockBytes = pixelBytes * width * lines;
  if (blockBytes <= kMaxExrBlockBytes) return true;
  *error = path + ": its header claims " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels in " + std::to_string(channels) +
           " channels, decoded " + std::to_string(lines) + " lines at a time into " +
           std::to_string(blockBytes) + " bytes; the host decodes at most " +
           std::to_string(kMaxExrBlockBytes) + " at a time (the file holds " +
           std::to_string(FileLength(path)) + " bytes)";
  return false;
}

// OpenEXR's reader of the file, which notes a read that would run past the file's end: of such
// a read OpenEXR says only "Early end of file", within its words for what it was reading.
struct ExrInputStream : Imf::StdIFStream {
  explicit ExrInputStream(const std::string& path)
      : Imf::StdIFStream(path.c_str()), length(FileLength(path)) {}
  bool read(char c[], int n) override {
    // A stream that has failed is at no position (tellg() is all ones).
    if (uint64_t(n) > length - std::min(tellg(), length)) endedEarly = true;
    return Imf::StdIFStream::read(c, n);
  }
  const uint64_t length;
  bool endedEarly = false;
};

// The header alone, as OpenEXR reads it before it checks it, with no buffers taken for the
// picture yet; the file's version field in *version. What OpenEXR cannot read in it, it throws as
// Iex::InputExc.
Imf::Header ReadExrHeader(Imf::IStream& stream, int* version) {
  char start[8];
  stream.read(start, sizeof start);
  if (!Imf::isImfMagic(start)) throw std::runtime_error("not an OpenEXR file");
  *version = int(uint32_t(uint8_t(start[4])) | uint32_t(uint8_t(start[5])) << 8 |
                 uint32_t(uint8_t(start[6])) << 16 | uint32_t(uint8_t(start[7])) << 24);
  int readVersion = *version;
  Imf::Header header;
  header.readFrom(stream, readVersion);
  return header;
}

// OpenEXR's check of the header, as it checks it when it opens the file: valid windows and
// channels, a known compression, tiles within the host's limit. It throws what it refuses as a
// wrong argument (Iex::ArgExc); all but tiles over the limit is thrown on as input it cannot read
// (Iex::InputExc), as a header it cannot read is.
void SanityCheckExrHeader(const Imf::Header& header, int version) {
  try {
    header.sanityCheck(Imf::isTiled(version), Imf::isMultiPart(version));
  } catch (const Iex::ArgExc& e) {
    const bool tilesOverLimit =
        Imf::isTiled(version) && header.hasTileDescription() &&
        std::max(header.tileDescription().xSize, header.tileDescription().ySize) >
            kMaxExrTileSide;
    if (tilesOverLimit) throw;
    throw Iex::InputExc(e.what());
  }
}

// What the host says of an EXR at `path` that OpenEXR refused with `e`: ours where the file ends
// early; that it is damaged where OpenEXR could not read what the file holds (Iex::InputExc) or
// decode a block of it (Iex::IoExc, as OpenEXR throws a decoder's refusal on), with OpenEXR's
// reason less the words before it that name the file (`Error reading pixel data from image file
// "<path>". `); else OpenEXR's own words (the system's reason, tiles over the host's limit, a
// part or channels the host does not read).
std::string ExrFailure(const std::string& path, const std::exception& e, bool endedEarly) {
  if (endedEarly) return kFileEndsEarly;
  if (!dynamic_cast<const Iex::InputExc*>(&e) && !dynamic_cast<const Iex::IoExc*>(&e))
    return e.what();
  const std::string reason = e.what(), named = "\"" + path + "\". ";
  const size_t at = reason.rfind(named);
  return DamagedFile("OpenEXR",
                     at == std::string::npos ? reason : reason.substr(at + named.size()));
}

// Where the picture lies among an EXR's channels: R, G, B (and A), or luminance Y (with chroma
// RY and BY, and A), outside any layer or else in the first layer, by name, that holds them.
struct ExrPicture {
  // Every layer that holds a picture ("" outside layers), by name; the first is read.
  std::vector<std::string> layers;
  bool luminance = false;  // in the first layer
};

bool FindExrPicture(const Imf::ChannelList& channels, ExrPicture* picture) {
  std::set<std::string> layers;
  channels.layers(layers);
  layers.insert(layers.begin(), "");
  for (const std::string& layer : layers) {
    const std::string prefix = layer.empty() ? "" : layer + ".";
    const auto has = [&](const char* name) { return channels.findChannel(prefix + name); };
    if (!has("R") && !has("G") && !has("B") && !has("Y")) continue;
    if (picture->layers.empty()) picture->luminance = !(has("R") || has("G") || has("B"));
    picture->layers.push_back(layer);
  }
  return !picture->layers.empty();
}

// The first few names, "a, b, c and 5 more".
std::string FirstNames(const std::vector<std::string>& names) {
  constexpr size_t kNamed = 8;
  std::string text;
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
  return text;
}

// "none of its channels (...) make a picture", naming the first few.
std::string NoExrPicture(const std::string& path, const Imf::ChannelList& channels) {
  std::vector<std::string> names;
  for (auto c = channels.begin(); c != channels.end(); ++c) names.push_back(c.name());
  return path + ": none of its channels (" + (names.empty() ? "none" : FirstNames(names)) +
         ") make a picture: the host reads R, G, B and A, or Y with RY and BY, outside layers "
         "or in one";
}

// Which of several layers that hold a picture is read; "" where only one holds one.
std::string ExrLayerNote(const std::string& path, const ExrPicture& picture) {
  if (picture.layers.size() < 2) return "";
  std::vector<std::string> names;
  for (const std::string& layer : picture.layers)
    names.push_back(layer.empty() ? "the channels outside layers" : "layer \"" + layer + "\"");
  return path + ": more than one layer holds a picture (" + FirstNames(names) + "): reading " +
         names[0];
}

// A frame buffer for `box`'s pixels as float BGRA rows `rowBytes` apart from `origin`, the
// window's top left pixel, from the channels named `prefix` + R, G, B and A; with row bytes 0
// every line lands on the same row.
Imf::FrameBuffer ExrFrameBuffer(const Imath::Box2i& box, const std::string& prefix, char* origin,
                                size_t rowBytes) {
  // The slices address the data window's origin.
  char* base = origin - (int64_t(box.min.y) * int64_t(rowBytes) + int64_t(box.min.x) * 16);
  Imf::FrameBuffer frame;
  for (const ExrChannel& c : kExrChannels)
    frame.insert(prefix + c.name, Imf::Slice(Imf::FLOAT, base + c.offset, 4 * sizeof(float),
                                             rowBytes, 1, 1, c.fill));
  return frame;
}

// Reads R, G, B and A into `read`, a float world of the window's size; with `decodeFirst`, every
// line is decoded once onto one line of memory before the world is made.
void ReadExrColour(Imf::IStream& stream, const std::string& prefix, const Imath::Box2i& box,
                   bool decodeFirst, World* read) {
  stream.seekg(0);
  Imf::InputFile file(stream);
  const int32_t w = box.max.x - box.min.x + 1, h = box.max.y - box.min.y + 1;
  if (decodeFirst) {
    std::vector<float> line(size_t(w) * 4);
    file.setFrameBuffer(ExrFrameBuffer(box, prefix, reinterpret_cast<char*>(line.data()), 0));
    file.readPixels(box.min.y, box.max.y);
  }
  MakeWorld(read, w, h, PrPixelFormat_BGRA_4444_32f);
  file.setFrameBuffer(ExrFrameBuffer(box, prefix, static_cast<char*>(read->def.data),
                                     size_t(read->def.rowbytes)));
  file.readPixels(box.min.y, box.max.y);
}

// Reads luminance and chroma as OpenEXR's RGBA interface turns them into colour, a line at a
// time, into `read` as ReadExrColour does.
void ReadExrLuminance(Imf::IStream& stream, const std::string& layer, const Imath::Box2i& box,
                      bool decodeFirst, World* read) {
  stream.seekg(0);
  Imf::RgbaInputFile file(stream, layer);
  const int32_t w = box.max.x - box.min.x + 1, h = box.max.y - box.min.y + 1;
  std::vector<Imf::Rgba> line(static_cast<size_t>(w));
  // Row stride 0: every line is read into `line`.
  file.setFrameBuffer(line.data() - box.min.x, 1, 0);
  if (decodeFirst) file.readPixels(box.min.y, box.max.y);
  MakeWorld(read, w, h, PrPixelFormat_BGRA_4444_32f);
  for (int32_t y = 0; y < h; ++y) {
    file.readPixels(box.min.y + y);
    float* row = reinterpret_cast<float*>(read->Row(y));
    for (int32_t x = 0; x < w; ++x) {
      const Imf::Rgba& p = line[size_t(x)];
      row[4 * x + 0] = p.b, row[4 * x + 1] = p.g, row[4 * x + 2] = p.r, row[4 * x + 3] = p.a;
    }
  }
}

bool ReadExrFrame(const std::string& path, PrPixelFormat format, World* world,
                  std::string* error, std::string* note) {
  // OpenEXR sizes its table of chunks by the header: it refuses larger sides itself. A tiled file
  // is read a row of tiles at a time through a buffer as wide as the frame and a tile high.
  static std::once_flag limited;
  std::call_once(limited, [] {
    Imf::Header::setMaxImageSize(int(kMaxFrameSide), int(kMaxFrameSide));
    Imf::Header::setMaxTileSize(int(kMaxExrTileSide), int(kMaxExrTileSide));
  });
  uint64_t w = 0, h = 0;
  std::unique_ptr<ExrInputStream> stream;
  try {
    stream.reset(new ExrInputStream(path));
    int version = 0;
    const Imf::Header header = ReadExrHeader(*stream, &version);
    const Imath::Box2i box = header.dataWindow();
    const int64_t wide = int64_t(box.max.x) - box.min.x + 1;
    const int64_t high = int64_t(box.max.y) - box.min.y + 1;
    w = uint64_t(std::max<int64_t>(wide, 0));
    h = uint64_t(std::max<int64_t>(high, 0));
    // The host's own limits first, in the words a PNG gets; then OpenEXR's check of the header.
    if (!CheckClaimedFrame(path, w, h, LeastExrFileBytes(header, w, h), error)) return false;
    SanityCheckExrHeader(header, version);
    if (!CheckExrBlock(path, header, w, h, error)) return false;
    ExrPicture picture;
    if (!FindExrPicture(header.channels(), &picture)) {
      *error = NoExrPicture(path, header.channels());
      return false;
    }
    if (note) *note = ExrLayerNote(path, picture);
    // Where the compression's ratio bounds nothing, a chunk that is missing or does not decode
    // stops the read before the frame's memory is taken.
    const bool decodeFirst = CompressionOf(header).pictureBytesPerFileByte == 0;
    World floats;
    World* read = format == PrPixelFormat_BGRA_4444_32f ? world : &floats;
    const std::string& layer = picture.layers[0];
    if (picture.luminance)
      ReadExrLuminance(*stream, layer, box, decodeFirst, read);
    else
      ReadExrColour(*stream, layer.empty() ? "" : layer + ".", box, decodeFirst, read);
    if (read != world) ConvertWorld(floats, format, world);
  } catch (const std::bad_alloc&) {
    *error = NoMemoryFor(path, w, h);
    world->memory = {};
    return false;
  } catch (const std::exception& e) {
    *error = path + ": " + ExrFailure(path, e, stream && stream->endedEarly);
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

// What stopped libpng, which said `message`, reading a PNG through `file`: the system's reason
// for a read it refused, ours for the file's end (libpng's reader says "Read Error" of both),
// else that the file is damaged. errno is still the read's: libpng does no more than free its
// memory after it.
std::string PngFailure(FILE* file, const std::string& message) {
  if (std::ferror(file)) return std::strerror(errno);
  if (std::feof(file)) return kFileEndsEarly;
  return DamagedFile("libpng", message);
}

// Decodes every row of the PNG, each pass of an interlaced one. Without `frame`, onto one row of
// memory, once the header's claims have been checked (CheckClaimedFrame): data that ends or
// breaks before the last row stops the read before the frame's memory is taken. With `frame`,
// a world of the PNG's size, into the frame as BGRA with the transforms libpng's simplified API
// makes for an 8-bit frame (a file without gAMA, sRGB or iCCP is taken as sRGB, as its 8-bit
// samples would be): a float world gets all 16 bits of each sample, an 8-bit world the samples
// scaled to 8 bits. false with a message (PngFailure).
bool ReadPngRows(const std::string& path, World* frame, std::string* error) {
  const std::unique_ptr<PngScan> scan(new PngScan);
  scan->file = std::fopen(path.c_str(), "rb");
  if (!scan->file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  scan->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, scan.get(), OnPngError, OnPngWarning);
  scan->info = scan->png ? png_create_info_struct(scan->png) : nullptr;
  if (!scan->info) {
    *error = path + ": not enough memory to read it";
    return false;
  }
  if (setjmp(png_jmpbuf(scan->png))) {
    *error = path + ": " + PngFailure(scan->file, scan->message);
    return false;
  }
  png_init_io(scan->png, scan->file);
  // A file that does not start as a PNG does is another kind of file, not a damaged one (libpng
  // calls one whose signature goes wrong only after these bytes corrupted by ASCII conversion).
  png_byte start[4];
  if (std::fread(start, 1, sizeof start, scan->file) != sizeof start)
    png_error(scan->png, "Read Error");  // as libpng's reader says it
  if (png_sig_cmp(start, 0, sizeof start) != 0) {
    *error = path + ": not a PNG file";
    return false;
  }
  png_set_sig_bytes(scan->png, sizeof start);
  // Sides up to the most a PNG holds: longer ones are the host's to refuse (CheckClaimedFrame),
  // not libpng's, whose own limit (a million pixels) it enforces as if the header were damaged.
  png_set_user_limits(scan->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(scan->png, scan->info);
  if (!frame) {
    // Every row is a filter byte and at least one bit per pixel, compressed by zlib.
    const uint64_t w = png_get_image_width(scan->png, scan->info);
    const uint64_t h = png_get_image_height(scan->png, scan->info);
    if (!CheckClaimedFrame(path, w, h, h * (1 + (w + 7) / 8) / kDeflateRatio, error))
      return false;
  } else {
    png_set_expand(scan->png);
    png_set_gray_to_rgb(scan->png);
    png_set_add_alpha(scan->png, 0xffff, PNG_FILLER_AFTER);
    png_set_bgr(scan->png);
    // Most files of 16 bits without a colour chunk hold samples in the encoding of 8-bit ones,
    // which the simplified API would take for linear light.
    png_set_alpha_mode(scan->png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (frame->format == PrPixelFormat_BGRA_4444_8u) png_set_scale_16(scan->png);
  }
  const int passes = png_set_interlace_handling(scan->png);
  png_read_update_info(scan->png, scan->info);
  scan->row.resize(png_get_rowbytes(scan->png, scan->info));
  const png_uint_32 height = png_get_image_height(scan->png, scan->info);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(scan->png, frame ? frame->Row(int32_t(y)) : scan->row.data(), nullptr);
  if (!frame || frame->format == PrPixelFormat_BGRA_4444_8u) return true;
  // Each row's big-endian 16-bit samples fill the first half of its floats: widened from the
  // last sample back, none is overwritten before it is read.
  for (int32_t y = 0; y < frame->def.height; ++y) {
    uint8_t* row = frame->Row(y);
    for (int64_t i = int64_t(frame->def.width) * 4 - 1; i >= 0; --i) {
      const float value = float(row[2 * i] << 8 | row[2 * i + 1]) / 65535.0f;
      std::memcpy(row + 4 * i, &value, sizeof value);
    }
  }
  return true;
}

bool ReadPngFrame(const std::string& path, PrPixelFormat format, World* world,
                  std::string* error) {
  // A damaged file, one cut short or one whose header claims more than it holds, stops here.
  if (!ReadPngRows(path, nullptr, error)) return false;
  // Read through a file of ours, so that what stops libpng can be told (PngFailure).
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.get())) {
    *error = path + ": " + PngFailure(file.get(), image.message);
    return false;
  }
  const uint64_t w = image.width, h = image.height;
  // 16-bit files are decoded row by row (ReadPngRows) as the simplified API decodes them for an
  // 8-bit frame: a float frame keeps all 16 bits, and the simplified API's own scaling to 8 bits
  // puts the rows of an interlaced file in the wrong places (libpng 1.6.39 as Debian patches it).
  const bool sixteenBits = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  try {
    if (sixteenBits) {
      png_image_free(&image);
      MakeWorld(world, int32_t(w), int32_t(h), format);
      if (ReadPngRows(path, world, error)) return true;
      world->memory = {};
      return false;
    }
    World bytes;
    World* read = format == PrPixelFormat_BGRA_4444_8u ? world : &bytes;
    MakeWorld(read, int32_t(w), int32_t(h), PrPixelFormat_BGRA_4444_8u);
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&image, nullptr, read->def.data, read->def.rowbytes, nullptr)) {
      *error = path + ": " + PngFailure(file.get(), image.message);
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

// false, with a message, for a path that is no file the readers can read again from its start,
// as each does: a folder, a pipe (a shell's <(...), /dev/stdin fed by one) or a device.
bool CheckFrameFileKind(const std::string& path, std::string* error) {
  struct stat st;
  // What is not there, or cannot be looked at, the reader opening it says.
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  *error = path + ": " + NotAFileReason(st);
  if (!S_ISDIR(st.st_mode))
    *error += ": a clip is read more than once, from its start; save it to a file first";
  return false;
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
                   std::string* error, std::string* note) {
  if (note) note->clear();
  if (!CheckFrameFileKind(path, error)) return false;
  if (IsRawFramePath(path)) return ReadRawFrame(path, format, world, error);
  if (PathEndsWith(path, ".exr")) return ReadExrFrame(path, format, world, error, note);
  return ReadPngFrame(path, format, world, error);
}

}  // namespace host
