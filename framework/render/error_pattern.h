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

// The first of the nine rows that hold the text (the word and the digits) in a frame `height`
// rows high; every pixel of any other row is one colour.
inline int32_t ErrorFrameTextRow(int32_t height) { return height / 2 - 4; }
