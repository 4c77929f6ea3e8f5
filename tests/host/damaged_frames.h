// Frame files written by the tests themselves: the sample clip as the host writes it, files
// whose headers claim more than the files hold, a few kilobytes each that would make a careless
// reader take gigabytes, and files whose bytes their library refuses.
#pragma once

#include <ImfCompression.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

namespace test_frames {

using Bytes = std::vector<uint8_t>;

// The sample clip A at width x height, as the host writes it into a PNG.
Bytes SamplePng(int32_t width, int32_t height);

// A PNG of width x height pixels all of one opaque colour, as the host writes it.
Bytes OneColourPng(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue);

// A 16-bit grey PNG of width x height pixels all of `level` (of 65535), its rows stored as they
// are (zlib's level 0), as some writers save them: two bytes a sample of file.
Bytes GreyPng16(uint32_t width, uint32_t height, uint16_t level);

// A well-formed PNG of a few dozen bytes whose header claims width x height RGBA pixels.
Bytes ClaimingPng(uint32_t width, uint32_t height);

// A 1-bit grey PNG of width x height whose image data ends after `rowsHeld` rows, padded with
// an ancillary chunk to `fileBytes` so that its length alone could hold the whole picture.
Bytes CutShortPng(uint32_t width, uint32_t height, uint32_t rowsHeld, size_t fileBytes);

// A 4 x 4 palette PNG whose `chunk` ("PLTE", "IDAT" or "IEND") has its CRC off by one bit.
Bytes BadCrcPng(const char* chunk);

// A 4 x 4 grey PNG whose image data refers back to bytes before its start: zlib data compressed
// against a preset dictionary, under a zlib header that does not announce one.
Bytes FarBackPng();

// A raw frame dump's header alone.
Bytes ClaimingRaw(uint32_t width, uint32_t height);

// The sample clip A at width x height as OpenEXR's own writer saves it, as other programs do: in
// half-float R, G, B and A, in scanlines or in square tiles of `tileSide`.
Bytes SampleExr(int32_t width, int32_t height, Imf::Compression compression, int32_t tileSide = 0);

// An EXR of the given compression, `width` x `height` float RGBA pixels of zeros in scanlines
// (or in square tiles of `tileSide`), whose data window is rewritten after writing to claim
// `claimWidth` pixels a row. With `channels` above 4, float channels of zeros named "aov<n>"
// follow R, G, B and A.
Bytes ClaimingExr(int32_t width, int32_t height, Imf::Compression compression, int32_t claimWidth,
                  int32_t tileSide = 0, int channels = 4);

// Overwrites `size` bytes of the value of the EXR header's attribute `name` of type `type`,
// `offset` bytes into the value, with `value`.
void SetExrAttribute(Bytes* exr, const char* name, const char* type, size_t offset,
                     const void* value, size_t size);

// Writes `frame` as the EXR `header` describes: in tiles when it has a tile description, else
// in scanlines.
void WriteExr(const std::string& path, const Imf::Header& header, const Imf::FrameBuffer& frame);

using testing_support::FileBytes;
using testing_support::WriteBytes;

}  // namespace test_frames
