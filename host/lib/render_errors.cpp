#include "host/lib/render_errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "framework/render/error_pattern.h"
#include "framework/render/small_frame_cap.h"
#include "host/lib/error_names.h"

namespace host {
namespace {

// The error frame's three colours as a world of the host holds them, blue, green, red, alpha,
// indexed by ErrorFramePaint; and whether its painter's rows run up from the world's last row.
struct ErrorFrameLook {
  float colour[3][4];
  bool bottomUp;
};

ErrorFrameLook LookOf(const World& frame, bool gpuPath) {
  if (gpuPath)  // texture red holds the device frame's blue
    return {{{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}}, true};
  if (frame.format == PrPixelFormat_BGRA_4444_32f)
    return {{{0, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 0, 1}}, false};
  const float on = IsCappedSmallFrame(frame.def.width, frame.def.height, frame.format)
                       ? float(CapByteOf(SmallFrameCapLimit))
                       : 255.0f;
  return {{{0, 0, on, on}, {0, on, on, on}, {0, 0, 0, on}}, false};
}

bool PixelIs(const World& frame, int32_t x, int32_t row, const float (&colour)[4]) {
  const uint8_t* p = frame.Row(row) + size_t(x) * size_t(BytesPerPixel(frame.format));
  for (int i = 0; i < 4; ++i) {
    float value = p[i];
    if (frame.format == PrPixelFormat_BGRA_4444_32f) std::memcpy(&value, p + 4 * i, 4);
    if (value != colour[i]) return false;
  }
  return true;
}

// Whether the pixels of columns [x0, x1) and painter rows [y0, y1) that lie in the frame show
// what the error frame of `code` paints there.
bool Shows(const World& frame, const ErrorFrameLook& look, RenderErrorCode code, int32_t x0,
           int32_t x1, int32_t y0, int32_t y1) {
  const int32_t w = frame.def.width, h = frame.def.height;
  for (int32_t y = std::max(y0, 0); y < std::min(y1, h); ++y) {
    const int32_t row = look.bottomUp ? h - 1 - y : y;
    for (int32_t x = std::max(x0, 0); x < std::min(x1, w); ++x) {
      const ErrorFramePaint paint = ErrorFramePaintAt(w, h, code, x, y);
      if (!PixelIs(frame, x, row, look.colour[int(paint)])) return false;
    }
  }
  return true;
}

constexpr const char* UnnamedFailure = "a failure the render engine does not name";

}  // namespace

FrameReading ReadErrorFrame(const World& frame, bool gpuPath, RenderErrorCode* code) {
  const int32_t w = frame.def.width, h = frame.def.height;
  if (w < 1 || h < 1 ||
      (frame.format != PrPixelFormat_BGRA_4444_8u && frame.format != PrPixelFormat_BGRA_4444_32f))
    return FrameReading::Picture;
  const ErrorFrameLook look = LookOf(frame, gpuPath);
  // Each digit is read from its own cell: a picture matches no digit there. A cell that lies
  // partly outside the frame may show too little to tell two digits apart; the code then does
  // not show in full.
  const int32_t y0 = ErrorFrameTextRow(h), y1 = y0 + ErrorFrameTextRows;
  RenderErrorCode read = 0, place = 100000;  // the leftmost digit's
  bool legible = true;
  for (int k = 0; k < ErrorFrameDigitCount; ++k, place /= 10) {
    const int32_t x0 = ErrorFrameDigitColumn(w, k), x1 = x0 + ErrorFrameDigitColumns;
    int matches = 0, digit = 0;
    for (int d = 0; d < 10; ++d)
      if (Shows(frame, look, read + d * place, x0, x1, y0, y1)) ++matches, digit = d;
    if (matches == 0) return FrameReading::Picture;
    legible = legible && matches == 1;
    read += digit * place;
  }
  // The rest of the frame: the band with the text, the rows just outside it, the first and the
  // last row (a frame of any size is one colour in every other row, which these stand for).
  const int32_t band = ErrorFrameBandRow(h);
  const int32_t rows[][2] = {{band - 1, band + ErrorFrameBandRows + 1}, {0, 1}, {h - 1, h}};
  for (const auto& r : rows)
    if (!Shows(frame, look, read, 0, w, r[0], r[1])) return FrameReading::Picture;
  *code = read;
  if (legible) return FrameReading::ErrorFrame;
  // Every digit that matches paints the same pixels here: where none of them is black, the frame
  // shows none of the text.
  for (int32_t y = std::max(y0, 0); y < std::min(y1, h); ++y)
    for (int32_t x = 0; x < w; ++x)
      if (ErrorFramePaintAt(w, h, read, x, y) == ErrorFramePaint::Black)
        return FrameReading::IllegibleCode;
  return FrameReading::ErrorColoursOnly;
}

std::string RenderErrorMeaning(RenderErrorCode code) {
  for (const RenderErrorBand& band : RenderErrorMeanings) {
    if (code < band.first || code > band.last) continue;
    const RenderErrorCode rest = code - band.first;
    if (band.detail == RenderErrorDetail::SlotIndex && rest % SlotWithoutDcStep != 0) continue;
    std::string text = band.meaning;
    switch (band.detail) {
      case RenderErrorDetail::None:
      case RenderErrorDetail::SlotIndex: break;
      case RenderErrorDetail::GlError:
        text += std::string(": ") + GlErrorDigitMeanings[rest];
        break;
      case RenderErrorDetail::PassBuild: {
        const RenderErrorCode digit = code % 10;
        text += " (pass " + std::to_string(code - digit) + "): ";
        text += digit < RenderErrorCode(std::size(PassBuildErrorMeanings))
                    ? PassBuildErrorMeanings[digit]
                    : UnnamedFailure;
        break;
      }
      case RenderErrorDetail::CudaResult:
        text += " (CUDA result " + std::to_string(rest) + ")";
        break;
      case RenderErrorDetail::OpenClStatus: {
        const char* name = OpenClStatusName(code - OpenClErrorBase);
        text += " (OpenCL status " + std::to_string(code - OpenClErrorBase) +
                (name ? std::string(", ") + name : "") + ")";
        break;
      }
      case RenderErrorDetail::SystemError:
        text += " (system error " + std::to_string(rest) + ")";
        break;
      case RenderErrorDetail::GlVersion: {
        char version[32];
        std::snprintf(version, sizeof version, " (version %d.%02d)", rest / 100, rest % 100);
        text += version;
        break;
      }
    }
    return text;
  }
  return UnnamedFailure;
}

}  // namespace host
