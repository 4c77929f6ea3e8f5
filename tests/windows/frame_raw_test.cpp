// Raw frame dumps, the files the Windows smoke test compares against the Linux build's renders:
// they keep a world's pixels bit for bit, whatever its row layout, and refuse damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/lib/frame_files.h"
#include "host/lib/frame_raw.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::FileBytes;
using testing_support::WriteBytes;

// rowPadding adds bytes after each row, and rowsUpward stores the rows bottom first.
struct LayoutCase {
  PrPixelFormat format;
  int32_t rowPadding;
  bool rowsUpward;
};

// Joins the used bytes of rows 0 to height - 1 and leaves out the padding, so two worlds compare
// equal by their pixels whatever their stride or row direction.
std::vector<uint8_t> PictureBytes(const host::World& w) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < w.def.height; ++y)
    bytes.insert(bytes.end(), w.Row(y), w.Row(y) + w.RowBytesUsed());
  return bytes;
}

// Each layout must round-trip exactly. The file holds a 20-byte header and packed rows, for
// example 20 + 7 x 5 x 4 = 160 bytes for 8-bit.
TEST(FrameRawTest, KeepsEveryByteOfThePictureWhateverTheRowLayout) {
  const LayoutCase cases[] = {
      {PrPixelFormat_BGRA_4444_8u, 0, false},
      {PrPixelFormat_BGRA_4444_8u, 12, true},
      {PrPixelFormat_BGRA_4444_32f, 0, false},
      {PrPixelFormat_BGRA_4444_32f, 16, true},
  };
  const TempFolder temp;
  const std::string path = temp.path + "/layout.raw";
  for (const LayoutCase& c : cases) {
    host::World world, back;
    host::MakeWorld(&world, 7, 5, c.format, c.rowPadding, c.rowsUpward);
    host::FillSampleFrame(&world, 1);
    std::string error;
    // Through the frame-file entry points, which pick the dump by the path's suffix.
    ASSERT_TRUE(host::WriteFrameFile(path, world, &error)) << error;
    ASSERT_TRUE(host::ReadFrameFile(path, c.format, &back, &error)) << error;
    EXPECT_EQ(PictureBytes(back), PictureBytes(world)) << c.rowPadding;
    // Header of 20 bytes, then the rows without their padding.
    const std::vector<uint8_t> file = FileBytes(path);
    ASSERT_EQ(file.size(), 20u + 7 * 5 * host::BytesPerPixel(c.format));
    EXPECT_EQ(std::memcmp(file.data(), "KELDAFRM", 8), 0);
    // The format code sits in bytes 16 to 19, least significant byte first.
    EXPECT_EQ(file[16] | file[17] << 8 | file[18] << 16 | file[19] << 24, int(c.format));
  }
}

// Reading floats as 8-bit clamps each value to 0..1 and rounds v x 255: -0.5 gives 0, 2.0 gives
// 255, 0.25 gives 63.75 and so 64, and 0.002 gives 0.51 and so 1. Reading the bytes back as floats
// gives exactly byte / 255.
TEST(FrameRawTest, ConvertsADumpOfTheOtherFormatAsTheImageFilesDo) {
  const TempFolder temp;
  const std::string path = temp.path + "/convert.raw";
  host::World floats, bytes, back;
  host::MakeWorld(&floats, 4, 1, PrPixelFormat_BGRA_4444_32f);
  const float values[16] = {-0.5f, 0.0f, 0.5f, 2.0f, 1.0f / 255, 0.25f, 0.75f, 1.0f,
                            0.998f, 0.002f, 0.5f, 1.0f,           0, 0, 0, 0};
  std::memcpy(floats.Row(0), values, sizeof values);
  std::string error;
  ASSERT_TRUE(host::WriteRawFrame(path, floats, &error)) << error;
  ASSERT_TRUE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_8u, &bytes, &error)) << error;
  const std::vector<uint8_t> expected = {0, 0, 128, 255, 1, 64, 191, 255, 254, 1, 128, 255,
                                         0, 0, 0, 0};
  EXPECT_EQ(PictureBytes(bytes), expected);

  ASSERT_TRUE(host::WriteRawFrame(path, bytes, &error)) << error;
  ASSERT_TRUE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_32f, &back, &error)) << error;
  float read[16];
  std::memcpy(read, back.Row(0), sizeof read);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(read[i], expected[i] / 255.0f) << i;
}

TEST(FrameRawTest, RefusesDamagedDumps) {
  const TempFolder temp;
  const std::string path = temp.path + "/damaged.raw";
  host::World world;
  host::MakeWorld(&world, 3, 2, PrPixelFormat_BGRA_4444_8u);
  std::string error;
  ASSERT_TRUE(host::WriteRawFrame(path, world, &error)) << error;
  const std::vector<uint8_t> good = FileBytes(path);

  struct Damage {
    const char* what;
    size_t at;       // byte changed, or the size the file is cut to
    uint8_t value;
    bool cut;
  };
  // Each case changes one byte or cuts the file short. The read must fail with an error that names
  // the path.
  const Damage damages[] = {
      {"magic", 0, 'X', false},
      {"zero width", 8, 0, false},
      {"huge height", 15, 0x40, false},
      {"unknown format", 16, 0x11, false},
      {"header cut short", 12, 0, true},
      {"last row cut short", good.size() - 1, 0, true},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bytes = good;
    if (d.cut)
      bytes.resize(d.at);
    else
      bytes[d.at] = d.value;
    WriteBytes(path, bytes);
    host::World back;
    error.clear();
    EXPECT_FALSE(host::ReadFrameFile(path, PrPixelFormat_BGRA_4444_8u, &back, &error)) << d.what;
    EXPECT_NE(error.find(path), std::string::npos) << d.what;
  }
  // A file that is not there is said to be missing, as the system says it.
  const std::string absent = temp.path + "/absent.raw";
  // The message is the path, then ": ", then the system's own text for a missing file.
  EXPECT_FALSE(host::ReadFrameFile(absent, PrPixelFormat_BGRA_4444_8u, &world, &error));
  EXPECT_EQ(error, absent + ": No such file or directory");
}

}  // namespace
