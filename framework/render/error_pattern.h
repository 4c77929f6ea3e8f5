// The picture of the error frame, pixel by pixel: the whole frame red, a yellow band 16 rows
// high across the middle, the word ERROR and the code in six digits in black. The painters
// (error_frame.h) paint it in each pixel format; the bundled host reads it back to tell a failed
// frame from a picture.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"

enum class ErrorFramePaint : uint8_t { Red, Yellow, Black };

// What the error frame of `code` shows at (x, y) of a width x height frame. Rows are counted as
// the painters count them: y = 0 is the frame's first row in host memory on the effect-API path,
// its last row on the GPU path. Codes outside 0 to 999999 show as the nearest of the two.
ErrorFramePaint ErrorFramePaintAt(int32_t width, int32_t height, RenderErrorCode code, int32_t x,
                                  int32_t y);

// Where the parts of the error frame lie, in the frame's columns and in the painters' rows.
constexpr int32_t ErrorFrameBandRows = 16;      // the yellow band across the middle
constexpr int32_t ErrorFrameTextRows = 9;       // the word and the digits, a digit's full height
constexpr int ErrorFrameDigitCount = 6;         // the code, one digit a cell, left to right
constexpr int32_t ErrorFrameDigitColumns = 10;  // one digit's cell, ErrorFrameTextRows high

// The first row of the yellow band in a frame `height` rows high.
inline int32_t ErrorFrameBandRow(int32_t height) { return height / 2 - ErrorFrameBandRows / 2; }

// The first of the rows that hold the text in a frame `height` rows high; every pixel of any
// other row is one colour.
inline int32_t ErrorFrameTextRow(int32_t height) { return height / 2 - ErrorFrameTextRows / 2; }

// The first column of the cell of digit `k` (0 the leftmost) in a frame `width` columns wide.
inline int32_t ErrorFrameDigitColumn(int32_t width, int k) {
  return width / 2 - 1 + ErrorFrameDigitColumns * k;
}
