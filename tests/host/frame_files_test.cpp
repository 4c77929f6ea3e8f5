// The host's frame files: a header that claims more than its file holds, or a side beyond the
// host's limit, is refused with a message before the picture's memory is taken; EXR frames are
// written uncompressed (fast) and read back exactly by OpenEXR.
#include "host/lib/frame_files.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/lib/frame_limits.h"
#include "tests/support/file_bytes.h"

namespace {

using testing_support::FileBytes;
using testing_support::WriteBytes;

using Bytes = std::vector<uint8_t>;

void PutBig32(Bytes* b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b->push_back(uint8_t(v >> shift));
}

void PutLittle32(Bytes* b, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) b->push_back(uint8_t(v >> shift));
}

void AddPngChunk(Bytes* png, const char* type, const Bytes& data) {
  PutBig32(png, uint32_t(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png->insert(png->end(), typed.begin(), typed.end());
  PutBig32(png, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// A well-formed PNG of a few dozen bytes whose header claims width x height RGBA pixels.
Bytes ClaimingPng(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  PutBig32(&header, width);
  PutBig32(&header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlace
  AddPngChunk(&png, "IHDR", header);
  uLongf size = 64;
  Bytes idat(size);
  const uint8_t row[5] = {};
  compress(idat.data(), &size, row, sizeof row);
  idat.resize(size);
  AddPngChunk(&png, "IDAT", idat);
  AddPngChunk(&png, "IEND", {});
  return png;
}

// A raw frame dump's header alone.
Bytes ClaimingRaw(uint32_t width, uint32_t height) {
  Bytes raw = {'K', 'E', 'L', 'D', 'A', 'F', 'R', 'M'};
  PutLittle32(&raw, width);
  PutLittle32(&raw, height);
  PutLittle32(&raw, PrPixelFormat_BGRA_4444_32f);
  return raw;
}

// An EXR of the given compression whose data window is rewritten after writing, from
// `width` x `height` to claim `claimWidth` pixels a row.
Bytes ClaimingExr(int32_t width, int32_t height, Imf::Compression compression, int32_t claimWidth) {
  const std::string path = testing::TempDir() + "written.exr";
  std::vector<float> zeros(size_t(width) * 4);
  Imf::Header header(width, height);
  header.compression() = compression;
  Imf::FrameBuffer frame;
  for (const char* name : {"R", "G", "B", "A"}) {
    header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    // Every row reads the same zeros.
    frame.insert(name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(zeros.data()), 16, 0));
  }
  {
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    file.writePixels(height);
  }
  Bytes exr = FileBytes(path);
  const char name[] = "dataWindow\0box2i";
  auto at = std::search(exr.begin(), exr.end(), name, name + sizeof name);
  EXPECT_NE(at, exr.end());
  // After the attribute's name, type and size: xMin, yMin, xMax, yMax.
  const size_t box = size_t(at - exr.begin()) + sizeof name + 4;
  const int32_t window[4] = {0, 0, claimWidth - 1, height - 1};
  std::memcpy(&exr[box], window, sizeof window);
  return exr;
}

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
      // OpenEXR refuses this one itself, before it reads the table of chunks.
      {"EXR 20000 pixels wide", "huge.exr", ClaimingExr(16, 16, Imf::NO_COMPRESSION, 20000),
       "exceeds the maximum"},
  };
  for (const ClaimCase& c : cases) {
    const std::string path = testing::TempDir() + c.file;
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

TEST(FrameFilesTest, ExrFramesAreWrittenUncompressedAndReadBackExactly) {
  const std::string path = testing::TempDir() + "frame.exr";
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

TEST(FrameFilesTest, PngFramesHoldFloatPicturesInEightBits) {
  const std::string path = testing::TempDir() + "floats.png";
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
