// The host's frame files: a header that claims more than its file holds, or a side beyond the
// host's limit, is refused with a message before the picture's memory is taken; EXR frames are
// written uncompressed (fast) and read back exactly by OpenEXR; a PNG reads the same whether its
// rows were saved interlaced or not.
#include "host/lib/frame_files.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/lib/frame_limits.h"
#include "tests/host/damaged_frames.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace test_frames;

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct ClaimCase {
  const char* what;
  const char* file;
  Bytes bytes;
  const char* says;  // in the message
};

TEST(FrameFilesTest, HeadersClaimingMoreThanTheFileHoldsAreRefusedBeforeAllocating) {
  const std::string limit = std::to_string(host::kMaxFrameSide);
  const ClaimCase cases[] = {
      {"PNG with sides of 100000", "huge.png", ClaimingPng(100000, 100000),
       "100000 x 100000 pixels; frames of at most 16384 pixels a side"},
      {"PNG of 16384 x 16384 in a few bytes", "tiny.png", ClaimingPng(16384, 16384),
       "16384 x 16384 pixels, which need at least"},
      {"PNG one pixel too wide", "wide.png", ClaimingPng(16385, 1), "16385 x 1 pixels"},
      {"raw header of 16384 x 16384", "header.raw", ClaimingRaw(16384, 16384),
       "16384 x 16384 pixels, which need at least 4294967316 bytes of file, and the file holds 20"},
      {"raw header of 16385 x 2", "side.raw", ClaimingRaw(16385, 2), "16385 x 2 pixels"},
      // Every row of 16384 is there, each zlib-compressed to a few bytes, but 16384 pixels wide
      // they would take 4 gigabytes, more than 1032 times the file.
      {"zip EXR of 1 x 16384 claiming 16384 x 16384", "tall.exr",
       ClaimingExr(1, 16384, Imf::ZIP_COMPRESSION, 16384),
       "16384 x 16384 pixels, which need at least"},
      {"uncompressed EXR of 16 x 16 claiming 16384 x 16", "wide.exr",
       ClaimingExr(16, 16, Imf::NO_COMPRESSION, 16384), "which need at least 4194304 bytes"},
      // Compressions whose best ratio is unbounded: the chunks are there, each a few bytes, and
      // decode to rows one pixel wide where the header claims 16384. Decoding the file before
      // making its frame finds that, without the frame's 4 gigabytes.
      {"PIZ EXR of 1 x 16384 claiming 16384 x 16384", "piz.exr",
       ClaimingExr(1, 16384, Imf::PIZ_COMPRESSION, 16384), "piz.exr"},
      {"DWAA EXR of 1 x 16384 claiming 16384 x 16384", "dwaa.exr",
       ClaimingExr(1, 16384, Imf::DWAA_COMPRESSION, 16384), "dwaa.exr"},
      {"DWAB EXR of 1 x 16384 claiming 16384 x 16384", "dwab.exr",
       ClaimingExr(1, 16384, Imf::DWAB_COMPRESSION, 16384), "dwab.exr"},
      // Read a row of tiles at a time, tiles 2048 high would take a buffer of half a gigabyte
      // for 16384 pixels a row: tiles are read up to 1024 a side.
      {"PIZ EXR in tiles of 2048 claiming 16384 x 16384", "tiles.exr",
       ClaimingExr(1, 16384, Imf::PIZ_COMPRESSION, 16384, 2048),
       "exceeds the maximum width of 1024"},
      // Long enough to hold 16384 x 16384 one-bit pixels at zlib's best ratio, but its data ends
      // after 1024 rows: the frame of a gigabyte is not made.
      {"PNG of 16384 x 16384 cut short", "cut.png", CutShortPng(16384, 16384, 1024, 34000),
       "cut.png"},
      // Refused before OpenEXR reads the table of chunks, in the words a PNG gets.
      {"EXR 20000 pixels wide", "huge.exr", ClaimingExr(16, 16, Imf::NO_COMPRESSION, 20000),
       "20000 x 16 pixels; frames of at most 16384 pixels a side"},
      // 22 kilobytes of header and chunks whose chunks of 32 lines would each decode to 2
      // gigabytes: OpenEXR takes several buffers of that size as it opens the file.
      {"PIZ EXR of 1001 channels claiming 16384 x 16", "channels.exr",
       ClaimingExr(1, 16, Imf::PIZ_COMPRESSION, 16384, 0, 1001),
       "its header claims 16384 x 16 pixels in 1001 channels, decoded 32 lines at a time"},
  };
  const TempFolder temp;
  for (const ClaimCase& c : cases) {
    const std::string path = temp.path + "/" + c.file;
    WriteBytes(path, c.bytes);
    for (PrPixelFormat format : {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}) {
      const long before = PeakKilobytes();
      host::World world;
      std::string error;
      EXPECT_FALSE(host::ReadFrameFile(path, format, &world, &error)) << c.what;
      EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << c.what << ": " << error;
      EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
      EXPECT_TRUE(world.memory.empty()) << c.what;
      // A picture of the claimed size would have taken a gigabyte or more.
      EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << c.what;
    }
  }
}

// An EXR cut anywhere, in its header, its table of chunks or any block of lines or tiles, is
// said to be damaged or cut short, whatever its layout; none is read, and none takes a frame.
TEST(FrameFilesTest, ExrFilesCutAnywhereAreSaidToBeDamagedOrCutShort) {
  struct Layout {
    const char* what;
    Imf::Compression compression;
    int32_t tileSide;
  };
  const Layout layouts[] = {
      {"uncompressed lines", Imf::NO_COMPRESSION, 0},
      {"zip chunks of 16 lines", Imf::ZIP_COMPRESSION, 0},
      {"PIZ chunks of 32 lines", Imf::PIZ_COMPRESSION, 0},
      {"uncompressed tiles", Imf::NO_COMPRESSION, 16},
      {"zip tiles", Imf::ZIP_COMPRESSION, 16},
  };
  const TempFolder temp;
  const std::string path = temp.path + "/cut.exr";
  for (const Layout& l : layouts) {
    const Bytes whole = SampleExr(40, 36, l.compression, l.tileSide);
    WriteBytes(path, whole);
    host::World read;
    std::string error;
    ASSERT_TRUE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_32f, &read, &error))
        << l.what << ": " << error;
    // Every few bytes from none to the whole file less one, and each of its last 16 lengths.
    std::vector<size_t> lengths;
    for (size_t length = 0; length + 16 < whole.size(); length += 7) lengths.push_back(length);
    for (size_t length = whole.size() - 16; length < whole.size(); ++length)
      lengths.push_back(length);
    for (const size_t length : lengths) {
      WriteBytes(path, Bytes(whole.begin(), whole.begin() + length));
      host::World world;
      const std::string what = std::string(l.what) + " cut to " + std::to_string(length) +
                               " of " + std::to_string(whole.size()) + " bytes";
      ASSERT_FALSE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_32f, &world, &error))
          << what;
      ASSERT_EQ(error.rfind(path + ": ", 0), 0u) << what << ": " << error;
      ASSERT_NE(error.find("damaged or cut short"), std::string::npos) << what << ": " << error;
      ASSERT_TRUE(world.memory.empty()) << what;
    }
  }
}

TEST(FrameFilesTest, ExrFramesAreWrittenUncompressedAndReadBackExactly) {
  const TempFolder temp;
  const std::string path = temp.path + "/frame.exr";
  struct Case {
    PrPixelFormat format;
    int32_t rowPadding;
    bool rowsUpward;
  };
  for (const Case& c :
       {Case{PrPixelFormat_BGRA_4444_32f, 0, false}, Case{PrPixelFormat_BGRA_4444_32f, 16, true},
        Case{PrPixelFormat_BGRA_4444_8u, 4, false}}) {
    host::World world, back, expected;
    host::MakeWorld(&world, 7, 5, c.format, c.rowPadding, c.rowsUpward);
    host::FillSampleFrame(&world, 1);
    std::string error;
    ASSERT_TRUE(host::WriteFrameFile(path, world, &error)) << error;

    Imf::InputFile file(path.c_str());
    EXPECT_EQ(file.header().compression(), Imf::NO_COMPRESSION);
    int channels = 0;
    for (auto ch = file.header().channels().begin(); ch != file.header().channels().end(); ++ch) {
      EXPECT_EQ(ch.channel().type, Imf::FLOAT) << ch.name();
      ++channels;
    }
    EXPECT_EQ(channels, 4);

    ASSERT_TRUE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_32f, &back, &error)) << error;
    host::ConvertWorld(world, PrPixelFormat_BGRA_4444_32f, &expected);
    for (int32_t y = 0; y < 5; ++y)
      EXPECT_EQ(std::memcmp(back.Row(y), expected.Row(y), 7 * 16), 0) << "row " << y;
  }
}

// Each file is decoded once before its frame is made, then read into the frame: what comes out
// is what OpenEXR or libpng reads from it, for every compression, tiles, a data window away from
// the origin and interlaced rows.
TEST(FrameFilesTest, WholeFilesOfEveryLayoutReadAsTheirLibraryReadsThem) {
  const int32_t width = 37, height = 70;  // several chunks of 32 lines, one of 256
  const Imath::Box2i window({3, -2}, {3 + width - 1, -2 + height - 1});
  host::World picture;
  host::MakeWorld(&picture, width, height, PrPixelFormat_BGRA_4444_32f);
  host::FillSampleFrame(&picture, 0);
  const TempFolder temp;
  const std::string path = temp.path + "/layout.exr";
  for (const Imf::Compression compression :
       {Imf::NO_COMPRESSION, Imf::RLE_COMPRESSION, Imf::ZIPS_COMPRESSION, Imf::ZIP_COMPRESSION,
        Imf::PIZ_COMPRESSION, Imf::PXR24_COMPRESSION, Imf::B44_COMPRESSION,
        Imf::B44A_COMPRESSION, Imf::DWAA_COMPRESSION, Imf::DWAB_COMPRESSION}) {
    for (const bool tiled : {false, true}) {
      Imf::Header header(window, window);
      header.compression() = compression;
      if (tiled) header.setTileDescription(Imf::TileDescription(16, 16));
      Imf::FrameBuffer frame;
      char* origin = static_cast<char*>(picture.def.data) -
                     (int64_t(window.min.y) * picture.def.rowbytes + window.min.x * 16);
      const std::pair<const char*, size_t> channels[] = {{"R", 8}, {"G", 4}, {"B", 0}, {"A", 12}};
      for (const auto& c : channels) {
        header.channels().insert(c.first, Imf::Channel(Imf::FLOAT));
        frame.insert(c.first, Imf::Slice(Imf::FLOAT, origin + c.second, 16,
                                         size_t(picture.def.rowbytes)));
      }
      WriteExr(path, header, frame);
      const std::string what = "compression " + std::to_string(int(compression)) +
                               (tiled ? ", tiled" : "");
      // What OpenEXR itself reads.
      std::vector<float> expected(size_t(width) * height * 4);
      {
        Imf::InputFile file(path.c_str());
        Imf::FrameBuffer read;
        char* base = reinterpret_cast<char*>(expected.data()) -
                     (int64_t(window.min.y) * width * 16 + window.min.x * 16);
        for (const auto& c : channels)
          read.insert(c.first, Imf::Slice(Imf::FLOAT, base + c.second, 16, size_t(width) * 16));
        file.setFrameBuffer(read);
        file.readPixels(window.min.y, window.max.y);
      }
      host::World back;
      std::string error;
      ASSERT_TRUE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_32f, &back, &error))
          << what << ": " << error;
      ASSERT_EQ(back.def.width, width) << what;
      ASSERT_EQ(back.def.height, height) << what;
      for (int32_t y = 0; y < height; ++y)
        ASSERT_EQ(std::memcmp(back.Row(y), &expected[size_t(y) * width * 4], size_t(width) * 16), 0)
            << what << ", row " << y;
    }
  }

  // The same 8-bit picture written with interlaced rows by libpng, and plainly by the host.
  host::World bytes, plain, interlaced;
  host::ConvertWorld(picture, PrPixelFormat_BGRA_4444_8u, &bytes);
  const std::string plainPath = temp.path + "/plain.png";
  const std::string interlacedPath = temp.path + "/interlaced.png";
  std::string error;
  ASSERT_TRUE(host::WriteFrameFile(plainPath, bytes, &error)) << error;
  FILE* file = std::fopen(interlacedPath.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_bgr(png);
  std::vector<png_bytep> rows;
  for (int32_t y = 0; y < height; ++y) rows.push_back(bytes.Row(y));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_BGR, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  ASSERT_TRUE(host::ReadFrameFile(plainPath, PrPixelFormat_BGRA_4444_8u, &plain, &error)) << error;
  ASSERT_TRUE(host::ReadFrameFile(interlacedPath, PrPixelFormat_BGRA_4444_8u, &interlaced, &error))
      << error;
  for (int32_t y = 0; y < height; ++y) {
    ASSERT_EQ(std::memcmp(plain.Row(y), bytes.Row(y), size_t(width) * 4), 0) << "row " << y;
    ASSERT_EQ(std::memcmp(interlaced.Row(y), bytes.Row(y), size_t(width) * 4), 0) << "row " << y;
  }
}

// Channels of an EXR as a test writes them: each a float per pixel, rows top to bottom.
struct ExrChannelValues {
  const char* name;
  std::vector<float> values;
};

void WriteExrChannels(const std::string& path, int32_t width, int32_t height,
                      const std::vector<ExrChannelValues>& channels) {
  Imf::Header header(width, height);
  Imf::FrameBuffer frame;
  for (const ExrChannelValues& c : channels) {
    header.channels().insert(c.name, Imf::Channel(Imf::FLOAT));
    frame.insert(c.name, Imf::Slice(Imf::FLOAT, const_cast<char*>(reinterpret_cast<const char*>(
                                                    c.values.data())),
                                    sizeof(float), sizeof(float) * size_t(width)));
  }
  WriteExr(path, header, frame);
}

// A flat colour as OpenEXR's RGBA interface writes it in luminance and chroma (Y, RY, BY; the
// chroma at a quarter of the pixels), PIZ-compressed: the host decodes it once before it makes
// the frame, and then again.
void WriteExrChroma(const std::string& path, int32_t width, int32_t height, Imf::Rgba colour) {
  std::vector<Imf::Rgba> pixels(size_t(width) * height, colour);
  Imf::Header header(width, height);
  header.compression() = Imf::PIZ_COMPRESSION;
  Imf::RgbaOutputFile file(path.c_str(), header, Imf::WRITE_YC);
  file.setFrameBuffer(pixels.data(), 1, size_t(width));
  file.writePixels(height);
}

// Files whose picture is luminance, chroma or a layer's channels read as OpenEXR's RGBA interface
// reads them, in colour, with a note of the layer read where several hold a picture; one without
// any such channel is refused by the names of those it has. The names are shown as text, each
// byte that is not printable ASCII as \xNN.
TEST(FrameFilesTest, ExrLuminanceChromaAndLayersReadAsColour) {
  struct Case {
    const char* what;
    std::vector<ExrChannelValues> channels;  // empty: the chroma file
    // B, G, R and A of each pixel of the 2 x 2 frame in turn, from the start again where the
    // list ends; empty: refused.
    std::vector<float> bgra;
    float tolerance;
    const char* says;
    const char* note = "";  // after the path
  };
  const std::vector<float> ramp = {0.0f, 0.25f, 0.5f, 2.0f};  // exact in half floats
  const std::vector<float> greys = {0, 0, 0, 1, 0.25f, 0.25f, 0.25f, 1,
                                    0.5f, 0.5f, 0.5f, 1, 2, 2, 2, 1};
  const Case cases[] = {
      {"luminance alone", {{"Y", ramp}}, greys, 0, ""},
      {"luminance in a layer", {{"light.Y", ramp}}, greys, 0, ""},
      {"colour in a layer",
       {{"diffuse.R", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"diffuse.G", {0.5f, 0.6f, 0.7f, 0.8f}},
        {"diffuse.B", {0.9f, 1.0f, 1.1f, 1.2f}},
        {"diffuse.A", {1.0f, 0.5f, 0.25f, 0.0f}}},
       {0.9f, 0.5f, 0.1f, 1.0f, 1.0f, 0.6f, 0.2f, 0.5f, 1.1f, 0.7f, 0.3f, 0.25f, 1.2f, 0.8f, 0.4f,
        0.0f},
       0, ""},
      {"colour outside layers before a layer's",
       {{"R", ramp}, {"diffuse.R", {9, 9, 9, 9}}, {"diffuse.G", {9, 9, 9, 9}}},
       {0, 0, 0, 1, 0, 0, 0.25f, 1, 0, 0, 0.5f, 1, 0, 0, 2, 1},
       0, "",
       "more than one layer holds a picture (the channels outside layers, layer \"diffuse\"): "
       "reading the channels outside layers"},
      {"the first of three layers by name, one of them luminance",
       {{"spec.B", {9, 9, 9, 9}}, {"diffuse.G", ramp}, {"light.Y", {9, 9, 9, 9}},
        {"depth.Z", {9, 9, 9, 9}}},
       {0, 0, 0, 1, 0, 0.25f, 0, 1, 0, 0.5f, 0, 1, 0, 2, 0, 1},
       0, "",
       "more than one layer holds a picture (layer \"diffuse\", layer \"light\", layer "
       "\"spec\"): reading layer \"diffuse\""},
      {"luminance and chroma", {}, {0.125f, 0.25f, 0.5f, 1}, 0.01f, ""},
      {"depth alone", {{"Z", ramp}}, {}, 0, "none of its channels (Z) make a picture"},
      {"a mask and a layer's depth", {{"depth.Z", ramp}, {"mask", ramp}}, {}, 0,
       "none of its channels (depth.Z, mask) make a picture"},
      // Names reach the terminal only as text: one that would clear the screen, and one that
      // would set the terminal's title.
      {"a channel named to clear the screen", {{"\x1B[2J", ramp}}, {}, 0,
       "none of its channels (\\x1B[2J) make a picture"},
      {"a layer named to set the terminal's title",
       {{"R", ramp}, {"\x1B]0;owned\x07.R", {9, 9, 9, 9}}},
       {0, 0, 0, 1, 0, 0, 0.25f, 1, 0, 0, 0.5f, 1, 0, 0, 2, 1},
       0, "",
       "more than one layer holds a picture (the channels outside layers, layer "
       "\"\\x1B]0;owned\\x07\"): reading the channels outside layers"},
  };
  const TempFolder temp;
  const std::string path = temp.path + "/channels.exr";
  for (const Case& c : cases) {
    if (c.channels.empty())
      WriteExrChroma(path, 2, 2, Imf::Rgba(0.5f, 0.25f, 0.125f, 1.0f));
    else
      WriteExrChannels(path, 2, 2, c.channels);
    host::World world;
    std::string error, note;
    const bool read =
        host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_32f, &world, &error, &note);
    EXPECT_EQ(note, *c.note ? path + ": " + c.note : "") << c.what;
    if (c.bgra.empty()) {
      EXPECT_FALSE(read) << c.what;
      EXPECT_EQ(error, path + ": " + c.says +
                           ": the host reads R, G, B and A, or Y with RY and BY, outside layers "
                           "or in one")
          << c.what;
      continue;
    }
    ASSERT_TRUE(read) << c.what << ": " << error;
    for (int32_t i = 0; i < 16; ++i) {
      const float expected = c.bgra[size_t(i) % c.bgra.size()];
      const float value = reinterpret_cast<const float*>(world.Row(i / 8))[i % 8];
      EXPECT_NEAR(value, expected, c.tolerance) << c.what << ", value " << i;
    }
  }
}

// A 16-bit PNG's samples are in the encoding of 8-bit ones unless a chunk says they are linear:
// a 50 % grey is 32768 of 65535 whether or not the file says so, and a float frame keeps all 16
// bits of it.
TEST(FrameFilesTest, SixteenBitPngsReadInTheEncodingOfEightBitOnes) {
  enum class Chunk { None, Gamma22, Srgb, Linear };
  const std::pair<Chunk, const char*> chunks[] = {{Chunk::None, "no colour chunk"},
                                                  {Chunk::Gamma22, "gAMA 1/2.2"},
                                                  {Chunk::Srgb, "sRGB"},
                                                  {Chunk::Linear, "gAMA 1"}};
  const std::vector<uint16_t> samples = {0, 1, 1000, 32768, 50000, 65534, 65535};
  const TempFolder temp;
  const std::string path = temp.path + "/ramp16.png";
  for (const auto& entry : chunks) {
    const Chunk chunk = entry.first;
    const char* what = entry.second;
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(samples.size()), 1, 16, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (chunk == Chunk::Gamma22) png_set_gAMA_fixed(png, info, 45455);
    if (chunk == Chunk::Srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (chunk == Chunk::Linear) png_set_gAMA_fixed(png, info, PNG_GAMMA_LINEAR);
    Bytes row;
    for (const uint16_t v : samples) row.insert(row.end(), {uint8_t(v >> 8), uint8_t(v)});
    png_bytep rows[1] = {row.data()};
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);

    host::World floats, bytes;
    std::string error;
    ASSERT_TRUE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_32f, &floats, &error)) << error;
    ASSERT_TRUE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_8u, &bytes, &error)) << error;
    for (size_t x = 0; x < samples.size(); ++x) {
      float bgra[4];
      std::memcpy(bgra, floats.Row(0) + x * 16, sizeof bgra);
      const uint8_t* byte = bytes.Row(0) + x * 4;
      EXPECT_EQ(bgra[3], 1.0f) << what << ", sample " << samples[x];
      EXPECT_EQ(byte[3], 255) << what << ", sample " << samples[x];
      for (int c = 0; c < 3; ++c) {
        if (chunk == Chunk::Linear) {
          // Linear samples are encoded as 8-bit frames are, in both formats alike (by libpng's
          // 2.2 power law; its 8-bit table is coarser at the darkest samples).
          EXPECT_NEAR(bgra[c], byte[c] / 255.0f, 2.0f / 255) << what << ", sample " << samples[x];
        } else {
          EXPECT_EQ(bgra[c], samples[x] / 65535.0f) << what << ", sample " << samples[x];
          EXPECT_EQ(byte[c], std::lround(samples[x] / 257.0)) << what << ", sample " << samples[x];
        }
      }
    }
    if (chunk == Chunk::Linear) {
      float grey;
      std::memcpy(&grey, floats.Row(0) + 3 * 16, sizeof grey);
      EXPECT_NEAR(grey, std::pow(0.5, 1 / 2.2), 2e-3) << "linear 50 % grey";
    }
  }
}

// How a test PNG is laid out: its depth and colour type, a transparent colour (tRNS) or a gAMA
// chunk where they change what libpng does with the samples.
struct PngLayout {
  const char* what;
  int depth;
  int colourType;
  bool transparentColour;
  png_fixed_point gamma;  // 0: no gAMA chunk
};

// Writes `width` x `height` pixels of noise in `layout`, its rows plain or interlaced (Adam7).
// The same `seed` gives the same pixels either way; a palette has all 2^depth entries, so that
// every index the noise makes is one of them.
void WriteNoisePng(const std::string& path, const PngLayout& layout, uint32_t width,
                   uint32_t height, bool interlaced, uint32_t seed) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, layout.depth, layout.colourType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  uint32_t noise = seed;
  const auto next = [&noise] {
    noise = noise * 1664525u + 1013904223u;
    return uint8_t(noise >> 24);
  };
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < 1 << layout.depth; ++i) {
      palette.push_back({next(), next(), next()});
      alphas.push_back(next());
    }
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
  }
  // The first pixel of every row is the transparent colour, a grey or an RGB of 0x1234 a channel.
  const uint8_t transparent[2] = {0x12, 0x34};
  if (layout.transparentColour) {
    png_color_16 colour{0, 0x1234, 0x1234, 0x1234, 0x1234};
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  if (layout.gamma) png_set_gAMA_fixed(png, info, layout.gamma);
  const size_t channels = png_get_channels(png, info);
  const size_t rowBytes = (width * channels * size_t(layout.depth) + 7) / 8;
  std::vector<Bytes> rows(height, Bytes(rowBytes));
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) {
    for (uint8_t& byte : row) byte = next();
    for (size_t i = 0; layout.transparentColour && i < channels * 2; ++i)
      row[i] = transparent[i % 2];
    pointers.push_back(row.data());
  }
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// The 8-bit frame libpng's simplified API reads from a file, as the host asks for it.
void ReadAsLibpngDoes(const std::string& path, host::World* frame) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  image.format = PNG_FORMAT_BGRA;
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  host::MakeWorld(frame, int32_t(image.width), int32_t(image.height), PrPixelFormat_BGRA_4444_8u);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, frame->def.data, frame->def.rowbytes, nullptr))
      << image.message;
}

// Every row of two frames of one size, byte for byte; the first row that differs, else -1.
int32_t FirstDifferentRow(const host::World& a, const host::World& b) {
  for (int32_t y = 0; y < a.def.height; ++y)
    if (std::memcmp(a.Row(y), b.Row(y), size_t(a.RowBytesUsed())) != 0) return y;
  return -1;
}

// A PNG saved with interlaced rows holds the picture its plain twin holds: read into 8-bit or
// float frames, the two are the same byte for byte, for every depth and colour type. The 8-bit
// frame of a plain 16-bit file is the one libpng's simplified API reads, whose scaling to 8 bits
// puts the rows of interlaced files in the wrong places (libpng 1.6.39 as Debian patches it):
// the host decodes 16-bit files itself.
TEST(FrameFilesTest, InterlacedPngsReadAsTheirPlainTwins) {
  const PngLayout layouts[] = {
      {"16-bit grey", 16, PNG_COLOR_TYPE_GRAY, false, 0},
      {"16-bit grey with a transparent grey", 16, PNG_COLOR_TYPE_GRAY, true, 0},
      {"16-bit grey and alpha", 16, PNG_COLOR_TYPE_GRAY_ALPHA, false, 0},
      {"16-bit RGB", 16, PNG_COLOR_TYPE_RGB, false, 0},
      {"16-bit RGB with a transparent colour", 16, PNG_COLOR_TYPE_RGB, true, 0},
      {"16-bit RGB, linear (gAMA 1)", 16, PNG_COLOR_TYPE_RGB, false, PNG_GAMMA_LINEAR},
      {"16-bit RGBA", 16, PNG_COLOR_TYPE_RGB_ALPHA, false, 0},
      {"16-bit RGBA, gAMA 1/1.8", 16, PNG_COLOR_TYPE_RGB_ALPHA, false, 55556},
      {"8-bit grey", 8, PNG_COLOR_TYPE_GRAY, false, 0},
      {"8-bit grey and alpha", 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, 0},
      {"8-bit RGB", 8, PNG_COLOR_TYPE_RGB, false, 0},
      {"8-bit RGBA", 8, PNG_COLOR_TYPE_RGB_ALPHA, false, 0},
      {"8-bit palette with alpha", 8, PNG_COLOR_TYPE_PALETTE, false, 0},
      {"2-bit grey", 2, PNG_COLOR_TYPE_GRAY, false, 0},
      {"4-bit palette with alpha", 4, PNG_COLOR_TYPE_PALETTE, false, 0},
  };
  // Odd sides: Adam7's passes cover the last rows and columns partly.
  const uint32_t width = 37, height = 23;
  const TempFolder temp;
  const std::string plainPath = temp.path + "/plain.png";
  const std::string interlacedPath = temp.path + "/interlaced.png";
  uint32_t seed = 1;
  for (const PngLayout& layout : layouts) {
    WriteNoisePng(plainPath, layout, width, height, false, seed);
    WriteNoisePng(interlacedPath, layout, width, height, true, seed++);
    for (const PrPixelFormat format : {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}) {
      const std::string what = std::string(layout.what) +
                               (format == PrPixelFormat_BGRA_4444_8u ? ", 8-bit" : ", float");
      host::World plain, interlaced;
      std::string error;
      ASSERT_TRUE(host::ReadFrameFile(plainPath, format, &plain, &error)) << what << ": " << error;
      ASSERT_TRUE(host::ReadFrameFile(interlacedPath, format, &interlaced, &error))
          << what << ": " << error;
      ASSERT_EQ(interlaced.def.width, plain.def.width) << what;
      ASSERT_EQ(interlaced.def.height, plain.def.height) << what;
      EXPECT_EQ(FirstDifferentRow(plain, interlaced), -1) << what;
      if (format == PrPixelFormat_BGRA_4444_8u && layout.depth == 16) {
        host::World library;
        ReadAsLibpngDoes(plainPath, &library);
        EXPECT_EQ(FirstDifferentRow(plain, library), -1) << what << ", as libpng reads it";
      }
    }
  }
}

TEST(FrameFilesTest, PngFramesHoldFloatPicturesInEightBits) {
  const TempFolder temp;
  const std::string path = temp.path + "/floats.png";
  host::World floats, back;
  host::MakeWorld(&floats, 4, 1, PrPixelFormat_BGRA_4444_32f);
  const float values[16] = {-0.5f,  0.0f,   0.5f, 2.0f, 1.0f / 255, 0.25f, 0.75f, 1.0f,
                            0.998f, 0.002f, 0.5f, 1.0f, NAN,        0,     1,     1};
  std::memcpy(floats.Row(0), values, sizeof values);
  std::string error;
  ASSERT_TRUE(host::WriteFrameFile(path, floats, &error)) << error;
  ASSERT_TRUE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_8u, &back, &error)) << error;
  const Bytes expected = {0, 0, 128, 255, 1, 64, 191, 255, 254, 1, 128, 255, 0, 0, 255, 255};
  EXPECT_EQ(Bytes(back.Row(0), back.Row(0) + 16), expected);
}

}  // namespace
