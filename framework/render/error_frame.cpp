#include "framework/render/error_frame.h"

#include <cstddef>

#include "framework/render/error_pattern.h"

namespace {

// Calls put(x, y, paint) once for every pixel of the frame; y counts the painters' rows. Only
// the rows of the text are looked up pixel by pixel: every other row is one colour.
template <typename Put>
void PaintPattern(int32_t width, int32_t height, RenderErrorCode code, Put put) {
  for (int32_t y = 0; y < height; ++y) {
    const bool text =
        y >= ErrorFrameTextRow(height) && y < ErrorFrameTextRow(height) + ErrorFrameTextRows;
    const ErrorFramePaint row = ErrorFramePaintAt(width, height, code, -1, y);
    for (int32_t x = 0; x < width; ++x)
      put(x, y, text ? ErrorFramePaintAt(width, height, code, x, y) : row);
  }
}

}  // namespace

void PaintErrorFrameBgra8(MyThreadInData job, RenderErrorCode code) {
  auto* pixels = static_cast<uint8_t*>(job.dataOut);
  const int32_t stride = job.rowBytesOut / 4;  // pixels
  PaintPattern(job.width, job.height, code, [&](int32_t x, int32_t y, ErrorFramePaint paint) {
    uint8_t* p = pixels + (ptrdiff_t(y) * stride + x) * 4;
    p[0] = 0;
    p[1] = paint == ErrorFramePaint::Yellow ? 255 : 0;
    p[2] = paint == ErrorFramePaint::Black ? 0 : 255;
    p[3] = 255;
  });
}

void PaintErrorFrameBgra32f(MyThreadInData job, RenderErrorCode code) {
  auto* floats = static_cast<float*>(job.dataOut);
  const int32_t stride = job.rowBytesOut / 4;  // floats
  PaintPattern(job.width, job.height, code, [&](int32_t x, int32_t y, ErrorFramePaint paint) {
    float* p = floats + ptrdiff_t(y) * stride + ptrdiff_t(x) * 4;
    p[0] = 0.0f;
    p[1] = paint == ErrorFramePaint::Yellow ? 1.0f : 0.0f;
    p[2] = paint == ErrorFramePaint::Black ? 0.0f : 1.0f;
    p[3] = 1.0f;
  });
}

void PaintErrorFrameGpu(void* buffer, int32_t rowBytes, int32_t bytesPerPixel, int32_t width,
                        int32_t height, RenderErrorCode code) {
  // The frames reach GL as red, green, blue, alpha in memory order; rows run bottom-up.
  auto paintAs = [&](auto* channels, int32_t stride, auto one, auto zero) {
    PaintPattern(width, height, code, [&](int32_t x, int32_t y, ErrorFramePaint paint) {
      auto* p = channels + ptrdiff_t(height - 1 - y) * stride + ptrdiff_t(x) * 4;
      p[0] = paint == ErrorFramePaint::Black ? zero : one;
      p[1] = paint == ErrorFramePaint::Yellow ? one : zero;
      p[2] = zero;
      p[3] = one;
    });
  };
  if (bytesPerPixel == 16) paintAs(static_cast<float*>(buffer), rowBytes / 4, 1.0f, 0.0f);
  if (bytesPerPixel == 8)
    paintAs(static_cast<uint16_t*>(buffer), rowBytes / 2, uint16_t(0x3C00), uint16_t(0));
}
