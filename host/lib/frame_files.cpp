#include "host/lib/frame_files.h"

#include <IexBaseExc.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <ImfVersion.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "host/lib/printable.h"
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

// What a reader says of a file whose bytes were rewritten while it was read: a later pass met
// another header than the frame was made for, or the file's length or one of its times moved
// (ChangedSince).
constexpr char kFileChanged[] = "the file changed while it was read";

// What a reader says of a file whose contents its library refuses, with the library's reason
// (less its closing full stop, if any), which may quote the file's bytes.
std::string DamagedFile(const char* library, std::string reason) {
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  return std::string("the file is damaged (") + library + ": " + PrintableBytes(reason) + ")";
}

// A clip open to be read (OpenToRead): every pass of a reader reads this one file from its
// start, and takes its length from here, never from the name.
struct ClipFile {
  FILE* file;
  const std::string& path;  // as messages name it
  uint64_t bytes;           // its length as the descriptor was opened
};

// Sets `file` to read from `position`, its bytes read anew from the file: the C library would
// otherwise serve them from its buffer where it holds them still, and a pass would meet a file
// rewritten since only past what the buffer held. false with errno where the system refuses.
bool ReadAnewFrom(FILE* file, uint64_t position) {
  return std::fflush(file) == 0 && fseeko(file, off_t(position), SEEK_SET) == 0;
}

// The message for a file whose reading ran out of memory; width and height are 0 until the
// header has been read.
std::string NoMemoryFor(const ClipFile& clip, uint64_t width, uint64_t height) {
  const std::string& path = clip.path;
  if (width == 0 || height == 0)
    return path + ": its header claims more than " + MemoryBoundName() +
           " holds (the file holds " + std::to_string(clip.bytes) + " bytes)";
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
bool CheckExrBlock(const ClipFile& clip, const Imf::Header& header, uint64_t width,
                   uint64_t height, std::string* error) {
  const uint64_t lines = header.hasTileDescription() ? header.tileDescription().ySize
                                                     : CompressionOf(header).linesPerChunk;
  uint64_t channels = 0, pixelBytes = 0;
  for (auto c = header.channels().begin(); c != header.channels().end(); ++c, ++channels)
    pixelBytes += c.channel().type == Imf::HALF ? 2 : 4;
  const uint64_t blockBytes = pixelBytes * width * lines;
  if (blockBytes <= kMaxExrBlockBytes) return true;
  *error = clip.path + ": its header claims " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels in " + std::to_string(channels) +
           " channels, decoded " + std::to_string(lines) + " lines at a time into " +
           std::to_string(blockBytes) + " bytes; the host decodes at most " +
           std::to_string(kMaxExrBlockBytes) + " at a time (the file holds " +
           std::to_string(clip.bytes) + " bytes)";
  return false;
}

// OpenEXR's reader of the clip, through its one open file. Of a read that would run past the
// file's end OpenEXR says only "Early end of file", within its words for what it was reading, and
// of one the system refuses, words that name the file twice: each is noted here, to be said in
// the host's words (ExrFailure). A read from a position past the end follows an offset that the
// file's own tables hold, and no file holds: the file is damaged.
struct ExrInputStream : Imf::IStream {
  explicit ExrInputStream(const ClipFile& clip) : Imf::IStream(clip.path.c_str()), clip(clip) {}
  bool read(char c[], int n) override {
    if (position > clip.bytes)
      throw Iex::InputExc("offset " + std::to_string(position) + " lies past the file's end");
    if (uint64_t(n) > clip.bytes - position) EndedEarly();
    // Positions are set here rather than by seekg: one past what the system takes is no error
    // of the system's.
    if (seekPending && !ReadAnewFrom(clip.file, position)) Fail();
    seekPending = false;
    if (std::fread(c, 1, size_t(n), clip.file) != size_t(n)) {
      if (std::ferror(clip.file)) Fail();
      EndedEarly();  // cut since it was opened
    }
    position += uint64_t(n);
    return position < clip.bytes;
  }
  uint64_t tellg() override { return position; }
  void seekg(uint64_t to) override {
    position = to;
    seekPending = true;
  }
  void EndedEarly() {
    endedEarly = true;
    throw Iex::InputExc(kFileEndsEarly);
  }
  void Fail() {
    failure = errno;
    throw Iex::IoExc(std::strerror(errno));
  }
  const ClipFile& clip;
  uint64_t position = 0;
  bool seekPending = true;  // the file's position is not yet `position`
  bool endedEarly = false;
  int failure = 0;  // errno of a read the system refused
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

// What the host says of an EXR that OpenEXR refused with `e` as it read it through `stream`:
// ours where the file ends early, the system's reason for a read it refused; that it is damaged
// where OpenEXR could not read what the file holds (Iex::InputExc) or decode a block of it
// (Iex::IoExc, as OpenEXR throws a decoder's refusal on), with OpenEXR's reason less the words
// before it that name the file (`Error reading pixel data from image file "<path>". `); else
// OpenEXR's own words (tiles over the host's limit, a part or channels the host does not read,
// a file that changed while it was read). Words that may quote the file's bytes are escaped.
std::string ExrFailure(const ExrInputStream& stream, const std::exception& e) {
  if (stream.endedEarly) return kFileEndsEarly;
  if (stream.failure != 0) return std::strerror(stream.failure);
  if (!dynamic_cast<const Iex::InputExc*>(&e) && !dynamic_cast<const Iex::IoExc*>(&e))
    return PrintableBytes(e.what());
  const std::string reason = e.what(), named = "\"" + stream.clip.path + "\". ";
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
  for (auto c = channels.begin(); c != channels.end(); ++c)
    names.push_back(PrintableBytes(c.name()));
  return path + ": none of its channels (" + (names.empty() ? "none" : FirstNames(names)) +
         ") make a picture: the host reads R, G, B and A, or Y with RY and BY, outside layers "
         "or in one";
}

// Which of several layers that hold a picture is read; "" where only one holds one.
std::string ExrLayerNote(const std::string& path, const ExrPicture& picture) {
  if (picture.layers.size() < 2) return "";
  std::vector<std::string> names;
  for (const std::string& layer : picture.layers)
    names.push_back(layer.empty() ? "the channels outside layers"
                                  : "layer \"" + PrintableBytes(layer) + "\"");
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
// line is decoded once onto one line of memory before the world is made. The file is read anew:
// one rewritten since its header was first read may claim another window, whose lines the
// frame's rows would not hold.
void ReadExrColour(Imf::IStream& stream, const std::string& prefix, const Imath::Box2i& box,
                   bool decodeFirst, World* read) {
  stream.seekg(0);
  Imf::InputFile file(stream);
  if (file.header().dataWindow() != box) throw std::runtime_error(kFileChanged);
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
  if (file.dataWindow() != box) throw std::runtime_error(kFileChanged);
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

bool ReadExrFrame(const ClipFile& clip, PrPixelFormat format, World* world, std::string* error,
                  std::string* note) {
  const std::string& path = clip.path;
  // OpenEXR sizes its table of chunks by the header: it refuses larger sides itself. A tiled file
  // is read a row of tiles at a time through a buffer as wide as the frame and a tile high.
  static std::once_flag limited;
  std::call_once(limited, [] {
    Imf::Header::setMaxImageSize(int(kMaxFrameSide), int(kMaxFrameSide));
    Imf::Header::setMaxTileSize(int(kMaxExrTileSide), int(kMaxExrTileSide));
  });
  uint64_t w = 0, h = 0;
  ExrInputStream stream(clip);
  try {
    int version = 0;
    const Imf::Header header = ReadExrHeader(stream, &version);
    const Imath::Box2i box = header.dataWindow();
    const int64_t wide = int64_t(box.max.x) - box.min.x + 1;
    const int64_t high = int64_t(box.max.y) - box.min.y + 1;
    w = uint64_t(std::max<int64_t>(wide, 0));
    h = uint64_t(std::max<int64_t>(high, 0));
    // The host's own limits first, in the words a PNG gets; then OpenEXR's check of the header.
    if (!CheckClaimedFrame(path, w, h, LeastExrFileBytes(header, w, h), clip.bytes, error))
      return false;
    SanityCheckExrHeader(header, version);
    if (!CheckExrBlock(clip, header, w, h, error)) return false;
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
      ReadExrLuminance(stream, layer, box, decodeFirst, read);
    else
      ReadExrColour(stream, layer.empty() ? "" : layer + ".", box, decodeFirst, read);
    if (read != world) ConvertWorld(floats, format, world);
  } catch (const std::bad_alloc&) {
    *error = NoMemoryFor(clip, w, h);
    world->memory = {};
    return false;
  } catch (const std::exception& e) {
    *error = path + ": " + ExrFailure(stream, e);
    world->memory = {};
    return false;
  }
  return true;
}

// libpng reports errors by a jump back into the function that set it up; its state and our
// scratch row live on the heap, so that nothing the jump skips over is left half-changed.
struct PngScan {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string message;
  std::vector<png_byte> row;
  ~PngScan() { png_destroy_read_struct(&png, &info, nullptr); }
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

// Decodes every row of the PNG, each pass of an interlaced one, from the clip's start. Without
// `frame`, onto one row of memory, once the header's claims have been checked
// (CheckClaimedFrame): data that ends or breaks before the last row stops the read before the
// frame's memory is taken; the sides checked in *width and *height. With `frame`, a world of the
// sides an earlier pass read, into the frame as BGRA with the transforms libpng's simplified API
// makes for an 8-bit frame (a file without gAMA, sRGB or iCCP is taken as sRGB, as its 8-bit
// samples would be): a float world gets all 16 bits of each sample, an 8-bit world the samples
// scaled to 8 bits; a header whose rows the frame's would not hold, as of a file rewritten since
// that pass, stops the read before any row. false with a message (PngFailure).
bool ReadPngRows(const ClipFile& clip, World* frame, uint64_t* width, uint64_t* height,
                 std::string* error) {
  const std::string& path = clip.path;
  if (!ReadAnewFrom(clip.file, 0)) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  const std::unique_ptr<PngScan> scan(new PngScan);
  scan->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, scan.get(), OnPngError, OnPngWarning);
  scan->info = scan->png ? png_create_info_struct(scan->png) : nullptr;
  if (!scan->info) {
    *error = path + ": not enough memory to read it";
    return false;
  }
  if (setjmp(png_jmpbuf(scan->png))) {
    *error = path + ": " + PngFailure(clip.file, scan->message);
    return false;
  }
  png_init_io(scan->png, clip.file);
  // A file that does not start as a PNG does is another kind of file, not a damaged one (libpng
  // calls one whose signature goes wrong only after these bytes corrupted by ASCII conversion).
  png_byte start[4];
  if (std::fread(start, 1, sizeof start, clip.file) != sizeof start)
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
  const uint64_t w = png_get_image_width(scan->png, scan->info);
  const uint64_t h = png_get_image_height(scan->png, scan->info);
  if (!frame) {
    // Every row is a filter byte and at least one bit per pixel, compressed by zlib.
    if (!CheckClaimedFrame(path, w, h, h * (1 + (w + 7) / 8) / kDeflateRatio, clip.bytes, error))
      return false;
    *width = w;
    *height = h;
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
  const uint64_t rowBytes = png_get_rowbytes(scan->png, scan->info);
  // BGRA of 8 bits a sample in an 8-bit frame, of 16 in the first half of a float frame's row.
  const uint64_t frameRowBytes =
      frame ? uint64_t(frame->def.width) * (frame->format == PrPixelFormat_BGRA_4444_8u ? 4 : 8)
            : rowBytes;
  if (frame && (w != uint64_t(frame->def.width) || h != uint64_t(frame->def.height) ||
                rowBytes != frameRowBytes)) {
    *error = path + ": " + kFileChanged;
    return false;
  }
  scan->row.resize(size_t(rowBytes));
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y)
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

bool ReadPngFrame(const ClipFile& clip, PrPixelFormat format, World* world, std::string* error,
                  std::string*) {
  const std::string& path = clip.path;
  // A damaged file, one cut short or one whose header claims more than it holds, stops here.
  uint64_t w = 0, h = 0;
  if (!ReadPngRows(clip, nullptr, &w, &h, error)) return false;
  if (!ReadAnewFrom(clip.file, 0)) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, clip.file)) {
    *error = path + ": " + PngFailure(clip.file, image.message);
    return false;
  }
  // The sides checked, or the file has been rewritten since.
  if (image.width != w || image.height != h) {
    png_image_free(&image);
    *error = path + ": " + kFileChanged;
    return false;
  }
  // 16-bit files are decoded row by row (ReadPngRows) as the simplified API decodes them for an
  // 8-bit frame: a float frame keeps all 16 bits, and the simplified API's own scaling to 8 bits
  // puts the rows of an interlaced file in the wrong places (libpng 1.6.39 as Debian patches it).
  const bool sixteenBits = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  try {
    if (sixteenBits) {
      png_image_free(&image);
      MakeWorld(world, int32_t(w), int32_t(h), format);
      if (ReadPngRows(clip, world, nullptr, nullptr, error)) return true;
      world->memory = {};
      return false;
    }
    World bytes;
    World* read = format == PrPixelFormat_BGRA_4444_8u ? world : &bytes;
    MakeWorld(read, int32_t(w), int32_t(h), PrPixelFormat_BGRA_4444_8u);
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&image, nullptr, read->def.data, read->def.rowbytes, nullptr)) {
      *error = path + ": " + PngFailure(clip.file, image.message);
      world->memory = {};
      return false;
    }
    if (read != world) ConvertWorld(bytes, format, world);
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    *error = NoMemoryFor(clip, w, h);
    world->memory = {};
    return false;
  }
  return true;
}

bool ReadRawClip(const ClipFile& clip, PrPixelFormat format, World* world, std::string* error,
                 std::string*) {
  return ReadRawFrame(clip.file, clip.bytes, clip.path, format, world, error);
}

// The kinds of clip the host reads: by the extension of the clip's name (any case), else by the
// first bytes of its file.
struct ClipKind {
  const char* extension;
  const char* start;  // the first bytes of every file of the kind
  size_t startBytes;
  bool (*read)(const ClipFile& clip, PrPixelFormat format, World* world, std::string* error,
               std::string* note);
};
const ClipKind kClipKinds[] = {
    // As much of the signature as the PNG reader asks for (ReadPngRows).
    {".png", "\x89PNG", 4, ReadPngFrame},
    {".exr", "\x76\x2f\x31\x01", 4, ReadExrFrame},
    {".raw", "KELDAFRM", 8, ReadRawClip},
};

// The kind of the clip at `path` open as `file`, which is left at its start: null for a name
// without a known extension whose file starts as none of the kinds does. false with the
// system's reason where those first bytes cannot be read.
bool KindOf(const std::string& path, FILE* file, const ClipKind** kind, std::string* error) {
  *kind = nullptr;
  for (const ClipKind& k : kClipKinds) {
    if (PathEndsWith(path, k.extension)) {
      *kind = &k;
      return true;
    }
  }
  char start[8] = {};
  const size_t got = std::fread(start, 1, sizeof start, file);
  if (std::ferror(file) || !ReadAnewFrom(file, 0)) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  for (const ClipKind& k : kClipKinds)
    if (got >= k.startBytes && std::memcmp(start, k.start, k.startBytes) == 0) *kind = &k;
  return true;
}

// Whether the file open as `file` is no longer as it was when opened (`opened`): its length or
// its time of last modification have moved, or its change time, which every write and every
// setting of the other times moves and no user can set: a file rewritten in place with its times
// put back (touch -r, a copy that keeps times) is caught by it alone. A rename over its name,
// or its removal, leaves the file open whole, though it moves the change time too: where the
// file has lost its last name since it was opened, the change time is not asked.
bool ChangedSince(FILE* file, const struct stat& opened) {
  struct stat now;
  if (fstat(fileno(file), &now) != 0) return true;
  const bool unnamed = now.st_nlink == 0 && opened.st_nlink != 0;
  return now.st_size != opened.st_size || now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec ||
         (!unnamed && (now.st_ctim.tv_sec != opened.st_ctim.tv_sec ||
                       now.st_ctim.tv_nsec != opened.st_ctim.tv_nsec));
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
  struct stat opened;
  std::string reason;
  const int fd = OpenToRead(path, &opened, &reason);
  if (fd < 0) {
    *error = path + ": " + (reason.empty() ? std::strerror(errno) : reason);
    // A pipe's or a device's bytes can be read only once.
    if (!reason.empty() && !S_ISDIR(opened.st_mode) && !S_ISREG(opened.st_mode))
      *error += ": a clip is read more than once, from its start; save it to a file first";
    return false;
  }
  const std::unique_ptr<FILE, int (*)(FILE*)> file(fdopen(fd, "rb"), std::fclose);
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  const ClipKind* kind = nullptr;
  if (!KindOf(path, file.get(), &kind, error)) return false;
  if (!kind) {
    *error = path + ": not a PNG file, an OpenEXR file or a raw frame dump, the kinds of clip "
                    "the host reads";
    return false;
  }
  bool read = kind->read({file.get(), path, uint64_t(opened.st_size)}, format, world, error, note);
  if (ChangedSince(file.get(), opened)) {
    *error = path + ": " + kFileChanged;
    world->memory = {};
    read = false;
  }
  return read;
}

}  // namespace host
