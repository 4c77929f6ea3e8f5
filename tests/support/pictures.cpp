/*
 * Converts worlds of either effect-API format to and from flat float frames and measures frames
 * against each other. Channels and Paint walk row by row through Row(y), so any row padding is
 * skipped. Float worlds are copied byte for byte, while 8-bit worlds are scaled by 255.
 */
#include "tests/support/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace testing_support {

Frame Channels(const host::World& w) {
  Frame out;
  out.reserve(size_t(w.def.width) * size_t(w.def.height) * 4);
  for (int32_t y = 0; y < w.def.height; ++y) {
    const uint8_t* row = w.Row(y);
    for (int32_t i = 0; i < w.def.width * 4; ++i) {
      // In the float format each channel takes four bytes, and memcpy reads them into a float
      // without casting the byte pointer.
      if (w.format == PrPixelFormat_BGRA_4444_32f) {
        float f;
        std::memcpy(&f, row + i * 4, 4);
        out.push_back(f);
      } else {
        out.push_back(row[i] / 255.0f);
      }
    }
  }
  return out;
}

void Paint(host::World* w, const std::function<std::vector<float>(int32_t, int32_t)>& pixel) {
  for (int32_t y = 0; y < w->def.height; ++y) {
    uint8_t* row = w->Row(y);
    for (int32_t x = 0; x < w->def.width; ++x) {
      const std::vector<float> p = pixel(x, y);
      for (int ch = 0; ch < 4; ++ch) {
        if (w->format == PrPixelFormat_BGRA_4444_32f)
          std::memcpy(row + (x * 4 + ch) * 4, &p[size_t(ch)], 4);
        else
          row[x * 4 + ch] = uint8_t(std::lround(p[size_t(ch)] * 255.0f));
      }
    }
  }
}

Frame TransparentBlack(int32_t width, int32_t height) {
  return Frame(size_t(width) * size_t(height) * 4, 0.0f);
}

float MaxDifference(const Frame& x, const Frame& y, int channel) {
  // Infinity fails any finite bound a test compares against.
  if (x.size() != y.size()) return std::numeric_limits<float>::infinity();
  float worst = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (channel < 0 || int(i % 4) == channel) worst = std::max(worst, std::fabs(x[i] - y[i]));
  return worst;
}

double Rms(const Frame& x, const Frame& y) {
  // An empty frame also gives infinity rather than dividing zero by zero.
  if (x.size() != y.size() || x.empty()) return std::numeric_limits<double>::infinity();
  double sum = 0;
  for (size_t i = 0; i < x.size(); ++i) sum += double(x[i] - y[i]) * double(x[i] - y[i]);
  return std::sqrt(sum / double(x.size()));
}

float LowestAlpha(const Frame& frame) {
  // Starting at 1 makes an empty frame report 1 here and 0 in HighestAlpha; stepping from index
  // Alpha (3) by 4 visits only alpha.
  float lowest = 1;
  for (size_t i = Alpha; i < frame.size(); i += 4) lowest = std::min(lowest, frame[i]);
  return lowest;
}

float HighestAlpha(const Frame& frame) {
  float highest = 0;
  for (size_t i = Alpha; i < frame.size(); i += 4) highest = std::max(highest, frame[i]);
  return highest;
}

const char* FormatName(PrPixelFormat format) {
  return format == PrPixelFormat_BGRA_4444_8u ? " 8-bit" : " float";
}

}  // namespace testing_support
