/*
 * Builds the bytes of frame files for tests: sample PNG and EXR frames written through the host's
 * own writer, and hand-made PNG, raw and EXR files that claim more than they hold, break a CRC or
 * reach back before their data. PNG builders start from PngHead, append chunks with AddPngChunk
 * and pack rows with Deflated. EXR builders write through OpenEXR with WriteExr, then may patch
 * the written bytes with SetExrAttribute. Each writer-based builder works in its own TempFolder
 * and returns the file's bytes.
 */
#include "tests/host/damaged_frames.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfTiledOutputFile.h>
#include <gtest/gtest.h>
#include <half.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/lib/frame_files.h"
#include "sdk/premiere_types.h"
#include "tests/support/temp_folder.h"

namespace test_frames {
namespace {

// Most significant byte first, as PNG lengths and CRCs and the zlib Adler-32 trailer are stored:
// 0x12345678 gives 12 34 56 78.
void PutBig32(Bytes* b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b->push_back(uint8_t(v >> shift));
}

// Least significant byte first: 0x12345678 gives 78 56 34 12, the order of the raw frame header
// below.
void PutLittle32(Bytes* b, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) b->push_back(uint8_t(v >> shift));
}

// A chunk is its data length, four type bytes, the data, and a CRC-32 over type and data together;
// the length counts only the data, so IEND's is 0.
void AddPngChunk(Bytes* png, const char* type, const Bytes& data) {
  PutBig32(png, uint32_t(data.size()));
  // type must point at four bytes; they are joined with the data first because the CRC covers
  // both.
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png->insert(png->end(), typed.begin(), typed.end());
  PutBig32(png, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// The signature and the header chunk of a PNG of the given bit depth and colour type.
Bytes PngHead(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  PutBig32(&header, width);
  PutBig32(&header, height);
  // Compression method 0, filter method 0, interlace 0.
  header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});  // no interlace
  AddPngChunk(&png, "IHDR", header);
  return png;
}

// compress2 makes a whole zlib stream (header, deflate data, Adler-32); size starts at the bound
// and shrinks to the bytes written.
Bytes Deflated(const Bytes& data, int level = Z_BEST_COMPRESSION) {
  uLongf size = compressBound(uLong(data.size()));
  Bytes packed(size);
  compress2(packed.data(), &size, data.data(), uLong(data.size()), level);
  packed.resize(size);
  return packed;
}

// Rows of 4 pixels of one byte each, every row its filter byte (none) and the bytes 0, 1, 0, 1.
Bytes FourRows() {
  Bytes rows;
  // Each row is 5 bytes, so the four rows are 20 bytes in all.
  for (int y = 0; y < 4; ++y) rows.insert(rows.end(), {0, 0, 1, 0, 1});
  return rows;
}

}  // namespace

Bytes SamplePng(int32_t width, int32_t height) {
  const TempFolder temp;
  const std::string path = temp.path + "/sample.png";
  host::World clip;
  host::MakeWorld(&clip, width, height, PrPixelFormat_BGRA_4444_8u);
  host::FillSampleFrame(&clip, 0);
  std::string error;
  EXPECT_TRUE(host::WriteFrameFile(path, clip, &error)) << error;
  return FileBytes(path);
}

Bytes OneColourPng(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue) {
  const TempFolder temp;
  const std::string path = temp.path + "/colour.png";
  host::World picture;
  host::MakeWorld(&picture, width, height, PrPixelFormat_BGRA_4444_8u);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = picture.Row(y) + 4 * x;
      // Bytes in BGRA order, with alpha opaque.
      p[0] = blue, p[1] = green, p[2] = red, p[3] = 255;
    }
  std::string error;
  EXPECT_TRUE(host::WriteFrameFile(path, picture, &error)) << error;
  return FileBytes(path);
}

Bytes GreyPng16(uint32_t width, uint32_t height, uint16_t level) {
  Bytes png = PngHead(width, height, 16, 0);  // grey
  Bytes row = {0};                            // its filter byte: none
  // 16-bit samples are big-endian: level 0x1234 gives the bytes 12 34.
  for (uint32_t x = 0; x < width; ++x) row.insert(row.end(), {uint8_t(level >> 8), uint8_t(level)});
  Bytes rows;
  for (uint32_t y = 0; y < height; ++y) rows.insert(rows.end(), row.begin(), row.end());
  // Stored without compression, so the file grows with the picture's area.
  AddPngChunk(&png, "IDAT", Deflated(rows, Z_NO_COMPRESSION));
  AddPngChunk(&png, "IEND", {});
  return png;
}

Bytes ClaimingPng(uint32_t width, uint32_t height) {
  Bytes png = PngHead(width, height, 8, 6);  // RGBA
  // Five zero bytes, far fewer than the header claims: a 2x2 RGBA picture needs 2 * (1 + 8) = 18.
  AddPngChunk(&png, "IDAT", Deflated(Bytes(5, 0)));
  AddPngChunk(&png, "IEND", {});
  return png;
}

Bytes CutShortPng(uint32_t width, uint32_t height, uint32_t rowsHeld, size_t fileBytes) {
  Bytes png = PngHead(width, height, 1, 0);  // 1-bit grey
  // Each row: its filter byte (none) and width bits of zeros.
  AddPngChunk(&png, "IDAT", Deflated(Bytes(size_t(rowsHeld) * (1 + (width + 7) / 8), 0)));
  // Every chunk adds 12 bytes (length, type, CRC) and IEND holds no data, so the padding chunk
  // makes the file exactly fileBytes long; when the file is already near that size no padding is
  // added and it may be shorter or longer.
  const size_t chunkOverhead = 12, endBytes = 12;
  if (png.size() + chunkOverhead + endBytes < fileBytes)
    AddPngChunk(&png, "paDd", Bytes(fileBytes - png.size() - chunkOverhead - endBytes, 0));
  AddPngChunk(&png, "IEND", {});
  return png;
}

Bytes BadCrcPng(const char* chunk) {
  // Colour type 3: each pixel byte indexes PLTE, here two entries, black and white.
  Bytes png = PngHead(4, 4, 8, 3);  // palette
  const std::pair<const char*, Bytes> chunks[] = {
      {"PLTE", {0, 0, 0, 255, 255, 255}}, {"IDAT", Deflated(FourRows())}, {"IEND", {}}};
  for (const auto& c : chunks) {
    AddPngChunk(&png, c.first, c.second);
    // The chunk is already appended whole, so flipping the low bit of the last byte spoils only
    // its CRC; a name matching no chunk leaves every CRC intact.
    if (std::strcmp(c.first, chunk) == 0) png.back() ^= 1;  // the last byte of its CRC
  }
  return png;
}

Bytes FarBackPng() {
  const Bytes rows = FourRows();
  // Raw deflate data (no zlib header) made with the rows themselves as the preset dictionary:
  // its first match reaches back into the dictionary.
  z_stream z{};
  // Negative window bits (-15) make raw deflate with a 32 KiB window and no zlib wrapper.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  deflateSetDictionary(&z, rows.data(), uInt(rows.size()));
  // deflateBound covers the whole input, so the single Z_FINISH call below can end the stream.
  Bytes raw(deflateBound(&z, uLong(rows.size())));
  z.next_in = const_cast<Bytef*>(rows.data());
  z.avail_in = uInt(rows.size());
  z.next_out = raw.data();
  z.avail_out = uInt(raw.size());
  deflate(&z, Z_FINISH);
  raw.resize(z.total_out);
  deflateEnd(&z);
  // The dictionary flag is clear, so a decoder starts with no preset bytes and the first match
  // points before anything it has output.
  Bytes stream = {0x78, 0xda};  // deflate, 32 KiB window, best compression, no dictionary
  stream.insert(stream.end(), raw.begin(), raw.end());
  // Adler-32 starts at 1 and covers the rows, so only the back reference is out of place.
  PutBig32(&stream, uint32_t(adler32(1, rows.data(), uInt(rows.size()))));
  Bytes png = PngHead(4, 4, 8, 0);  // 8-bit grey
  AddPngChunk(&png, "IDAT", stream);
  AddPngChunk(&png, "IEND", {});
  return png;
}

Bytes ClaimingRaw(uint32_t width, uint32_t height) {
  // Magic, then width, height and pixel format, each little-endian; the bytes end there, with none
  // of the float pixels claimed.
  Bytes raw = {'K', 'E', 'L', 'D', 'A', 'F', 'R', 'M'};
  PutLittle32(&raw, width);
  PutLittle32(&raw, height);
  PutLittle32(&raw, PrPixelFormat_BGRA_4444_32f);
  return raw;
}

Bytes SampleExr(int32_t width, int32_t height, Imf::Compression compression, int32_t tileSide) {
  const TempFolder temp;
  const std::string path = temp.path + "/sample.exr";
  host::World clip;
  host::MakeWorld(&clip, width, height, PrPixelFormat_BGRA_4444_32f);
  host::FillSampleFrame(&clip, 0);
  // OpenEXR writes halves from halves only: the clip's BGRA floats as RGBA halves.
  std::vector<half> halves(size_t(width) * size_t(height) * 4);
  for (int32_t y = 0; y < height; ++y) {
    const float* row = reinterpret_cast<const float*>(clip.Row(y));
    for (int32_t i = 0; i < width * 4; ++i)
      halves[size_t(y) * size_t(width) * 4 + size_t(i)] = half(row[i]);
  }
  Imf::Header header(width, height);
  header.compression() = compression;
  if (tileSide > 0) header.setTileDescription(Imf::TileDescription(tileSide, tileSide));
  Imf::FrameBuffer frame;
  char* base = reinterpret_cast<char*>(halves.data());
  // Byte offsets into each 8-byte pixel: B at 0, G at 2, R at 4, A at 6, so the file's RGBA
  // channels come from BGRA memory.
  const std::pair<const char*, size_t> channels[] = {{"R", 4}, {"G", 2}, {"B", 0}, {"A", 6}};
  for (const auto& c : channels) {
    header.channels().insert(c.first, Imf::Channel(Imf::HALF));
    // x stride one pixel (8 bytes), y stride one row (width * 8 bytes).
    frame.insert(c.first, Imf::Slice(Imf::HALF, base + c.second, 8, size_t(width) * 8));
  }
  WriteExr(path, header, frame);
  return FileBytes(path);
}

Bytes ClaimingExr(int32_t width, int32_t height, Imf::Compression compression, int32_t claimWidth,
                  int32_t tileSide, int channels) {
  const TempFolder temp;
  const std::string path = temp.path + "/written.exr";
  // The slices use an x stride of 16 and a y stride of 0, so every row of every channel reads this
  // one zeroed row.
  std::vector<float> zeros(size_t(width) * 4);
  Imf::Header header(width, height);
  header.compression() = compression;
  if (tileSide > 0) header.setTileDescription(Imf::TileDescription(tileSide, tileSide));
  Imf::FrameBuffer frame;
  const char* rgba[4] = {"R", "G", "B", "A"};
  for (int c = 0; c < channels; ++c) {
    // Channels past the fourth are named aov4, aov5 and so on.
    const std::string name = c < 4 ? rgba[c] : "aov" + std::to_string(c);
    header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    // Every row reads the same zeros.
    frame.insert(name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(zeros.data()), 16, 0));
  }
  WriteExr(path, header, frame);
  Bytes exr = FileBytes(path);
  // xMin, yMin, xMax, yMax.
  const int32_t window[4] = {0, 0, claimWidth - 1, height - 1};
  // Offset 0 with all 16 bytes replaces the whole box2i value.
  SetExrAttribute(&exr, "dataWindow", "box2i", 0, window, sizeof window);
  return exr;
}

void SetExrAttribute(Bytes* exr, const char* name, const char* type, size_t offset,
                     const void* value, size_t size) {
  // The attribute's name and type, each closed by a null byte, then the value's size.
  const std::string start = std::string(name) + '\0' + type + '\0';
  const auto at = std::search(exr->begin(), exr->end(), start.begin(), start.end());
  ASSERT_NE(at, exr->end()) << name;
  // The value follows the name, the type and a 4-byte size field.
  const size_t valueAt = size_t(at - exr->begin()) + start.size() + 4;
  // A failed ASSERT returns from this function only, leaving exr unchanged while the caller goes
  // on.
  ASSERT_LE(valueAt + offset + size, exr->size()) << name;
  std::memcpy(&(*exr)[valueAt + offset], value, size);
}

void WriteExr(const std::string& path, const Imf::Header& header, const Imf::FrameBuffer& frame) {
  if (header.hasTileDescription()) {
    Imf::TiledOutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    // Every tile of level 0, from the first column and row of tiles to the last.
    file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
  } else {
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    const Imath::Box2i window = header.dataWindow();
    // Writes as many rows as the data window spans, from its first row.
    file.writePixels(window.max.y - window.min.y + 1);
  }
}

}  // namespace test_frames
