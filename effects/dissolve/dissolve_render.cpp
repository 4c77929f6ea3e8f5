/*
 * Splits the output into four row bands and renders each on its own thread, mixing clip A and clip
 * B pixel by pixel in the Cross or the Film mode. RunBands starts one thread per band with band
 * codes 0, 100, 200 and 300. Each thread's worker maps its code to rows with DissolveBandRows,
 * fetches each input's row with InputRow, and passes the row to CrossRow or FilmRow. CrossRow
 * blends one pixel at a time as a four-float vector; FilmRow transposes four pixels into one
 * vector per channel for DissolveFilmPixel. Rows or columns an input lacks are read as zeros.
 */
#include "effects/dissolve/dissolve_render.h"

#include <algorithm>
#include <cstring>

#include "effects/dissolve/dissolve_lanes.h"
#include "effects/dissolve/dissolve_pixel.h"
#include "framework/host/booooost.h"

namespace {

// Band codes are 100 * k for k below this count, and DissolveBandRows maps them back to k.
constexpr int32_t kBandCount = 4;
// The pixel read for any column beyond an input's width.
constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// One pixel's four channels in one vector.
typedef float DissolveChannels __attribute__((vector_size(16)));

// Cross: the colour is (1 - kB) A + kB B with kB = B's share of the combined alpha, blended as
// one four-wide operation whose alpha lane is then replaced by the combined alpha.
inline void CrossPixel(const float* a, const float* b, float* out, float q) {
  DissolveChannels va, vb;
  std::memcpy(&va, a, sizeof va);
  std::memcpy(&vb, b, sizeof vb);
  // Worked case: q = 0.25 with both alphas 1 gives wA = 0.75, wB = 0.25, alpha 1 and kB = 0.25, so
  // the colour is 0.75 A + 0.25 B; a transparent B gives kB = 0, which is A's colour with alpha
  // 0.75.
  const float wA = (1.0f - q) * va[3];
  const float wB = q * vb[3];
  const float alpha = wA + wB;
  DissolveChannels result = {0.0f, 0.0f, 0.0f, 0.0f};
  // When both weights are zero there is nothing to divide by, and the pixel stays transparent
  // black.
  if (alpha != 0.0f) {
    const float kB = wB / alpha;
    result = (1.0f - kB) * va + kB * vb;
    // The vector blend also mixed the alpha lanes, so the combined alpha overwrites that result.
    result[3] = alpha;
  }
  // Copying through memcpy means the row pointers need no vector alignment.
  std::memcpy(out, &result, sizeof result);
}

// A row of the output; the inputs supply their first countA / countB pixels of it, and the
// rest of the row reads them as transparent black.
void CrossRow(const float* a, int32_t countA, const float* b, int32_t countB, float* out,
              int32_t width, float q) {
  // Up to `common`, both inputs have real pixels and no per-pixel range check is needed.
  const int32_t common = std::min({countA, countB, width});
  int32_t x = 0;
  for (; x < common; ++x) CrossPixel(a + 4 * x, b + 4 * x, out + 4 * x, q);
  // Past either count, that input's pixel is kTransparent, so a null row pointer from InputRow is
  // never dereferenced.
  for (; x < width; ++x)
    CrossPixel(x < countA ? a + 4 * x : kTransparent, x < countB ? b + 4 * x : kTransparent,
               out + 4 * x, q);
}

// Four BGRA pixels <-> one lane vector per channel (a 4 x 4 transpose, its own inverse).
DissolveQuad<DissolveLanes> Transpose(DissolveLanes p0, DissolveLanes p1, DissolveLanes p2,
                                      DissolveLanes p3) {
  // Shuffle indices 0-3 pick from the first vector and 4-7 from the second. low gives {p0[0],
  // p1[0], p0[1], p1[1]}, and `first` applied to t0 and t1 gives {p0[0], p1[0], p2[0], p3[0]},
  // which is channel 0 of all four pixels.
  const DissolveLaneMask low = {0, 4, 1, 5}, high = {2, 6, 3, 7};
  const DissolveLaneMask first = {0, 1, 4, 5}, second = {2, 3, 6, 7};
  const DissolveLanes t0 = __builtin_shuffle(p0, p1, low), t1 = __builtin_shuffle(p2, p3, low);
  const DissolveLanes t2 = __builtin_shuffle(p0, p1, high), t3 = __builtin_shuffle(p2, p3, high);
  return {__builtin_shuffle(t0, t1, first), __builtin_shuffle(t0, t1, second),
          __builtin_shuffle(t2, t3, first), __builtin_shuffle(t2, t3, second)};
}

// Reads 16 consecutive floats, four BGRA pixels, so the caller must supply that many.
DissolveQuad<DissolveLanes> LoadGroup(const float* p) {
  DissolveLanes v[4];
  std::memcpy(v, p, sizeof v);
  return Transpose(v[0], v[1], v[2], v[3]);
}

// The same transpose turns the four channel vectors back into four pixels.
void StoreGroup(const DissolveQuad<DissolveLanes>& lanes, float* p) {
  const DissolveQuad<DissolveLanes> pixels = Transpose(lanes.x, lanes.y, lanes.z, lanes.w);
  const DissolveLanes v[4] = {pixels.x, pixels.y, pixels.z, pixels.w};
  std::memcpy(p, v, sizeof v);
}

// Computes the Film result for four pixels at once, one lane per pixel.
void FilmGroup(const float* a, const float* b, float* out, float q) {
  StoreGroup(DissolveFilmPixel<DissolveLaneMath>(LoadGroup(a), LoadGroup(b), q), out);
}

void FilmRow(const float* a, int32_t countA, const float* b, int32_t countB, float* out,
             int32_t width, float q) {
  // Rounds down to a multiple of four. Counts 10 and 7 with width 10 give 4: pixels 0-3 go
  // straight through, and 4-9 go through padded groups.
  const int32_t whole = std::min({countA, countB, width}) & ~3;
  int32_t x = 0;
  for (; x < whole; x += 4) FilmGroup(a + 4 * x, b + 4 * x, out + 4 * x, q);
  // The ragged end, and pixels that an input lacks, go through a zero-padded group.
  for (; x < width; x += 4) {
    // The lanes actually present; at x = 8 with width 10, n is 2.
    const int32_t n = std::min(4, width - x);
    // The zero-initialised groups make lanes beyond n, and beyond an input's count, transparent
    // black.
    float groupA[16] = {}, groupB[16] = {}, groupOut[16];
    for (int32_t l = 0; l < n; ++l) {
      if (x + l < countA) std::memcpy(groupA + 4 * l, a + 4 * (x + l), 4 * sizeof(float));
      if (x + l < countB) std::memcpy(groupB + 4 * l, b + 4 * (x + l), 4 * sizeof(float));
    }
    FilmGroup(groupA, groupB, groupOut, q);
    // Only n pixels are copied, so nothing past `width` in the output row is written.
    std::memcpy(out + 4 * x, groupOut, 4 * sizeof(float) * n);
  }
}

// Row y of an input and how many of the output's `width` pixels it supplies.
const float* InputRow(const DissolvePlane& plane, int32_t y, int32_t width, int32_t* count) {
  // No data, a row below the input's height or a non-positive width all give count 0 and a null
  // row. The row functions then read kTransparent or zeros for every pixel.
  if (!plane.data || y >= plane.height || plane.width <= 0) {
    *count = 0;
    return nullptr;
  }
  *count = std::min(plane.width, width);
  // The offset is computed in ptrdiff_t, so a negative stride walks upward in memory.
  return plane.data + y * plane.stride;
}

using RowFunction = void (*)(const float*, int32_t, const float*, int32_t, float*, int32_t, float);

void RunBand(RowFunction row, const DissolvePlane& a, const DissolvePlane& b,
             const DissolvePlane& out, const DissolveRect& rect, float bandCode, float q) {
  // Rows are written from column 0 for rect.right pixels, and left and top are not read. A
  // negative right gives empty rows.
  const int32_t width = std::max(0, rect.right);
  const DissolveRows rows = DissolveBandRows(rect.bottom, bandCode);
  for (int32_t y = rows.begin; y < rows.end; ++y) {
    int32_t countA, countB;
    const float* rowA = InputRow(a, y, width, &countA);
    const float* rowB = InputRow(b, y, width, &countB);
    // The output row goes through the output's own stride; its width is not checked against
    // `width`.
    row(rowA, countA, rowB, countB, out.data + y * out.stride, width, q);
  }
}

using BandWorker = void (*)(DissolvePlane, DissolvePlane, DissolvePlane, DissolveRect, float,
                            float);

bool RunBands(BandWorker worker, const PF_EffectWorld& a, const PF_EffectWorld& b,
              PF_EffectWorld& output, const DissolveRect& rect, float q) {
  const DissolvePlane planeA = DissolvePlaneOf(a), planeB = DissolvePlaneOf(b);
  const DissolvePlane planeOut = DissolvePlaneOf(output);
  booooost::thread bands[kBandCount];
  int32_t started = 0;
  try {
    // Band k gets code 100 * k. When a thread cannot be created, the exception ends the loop with
    // `started` counting the threads that did start.
    for (; started < kBandCount; ++started)
      bands[started] =
          booooost::thread(worker, planeA, planeB, planeOut, rect, 100.0f * started, q);
  } catch (const booooost::thread_resource_error&) {
  }
  // Every started band is joined before returning, so no thread is still writing the output when
  // the caller continues.
  for (int32_t k = 0; k < started; ++k) bands[k].join();
  // False if any band is missing, in which case its rows were never written.
  return started == kBandCount;
}

}  // namespace

DissolvePlane DissolvePlaneOf(const PF_EffectWorld& world) {
  // rowbytes is in bytes and a float is 4 bytes, so rowbytes 6400 gives a stride of 1600 floats,
  // which is 400 BGRA pixels.
  return {static_cast<float*>(world.data), world.rowbytes / 4, world.width, world.height};
}

DissolveRows DissolveBandRows(int32_t height, float bandCode) {
  // The thresholds sit halfway between the codes, so 0, 100, 200 and 300 map to bands 0 to 3
  // without exact float comparison.
  const int32_t band = bandCode > 250.0f ? 3 : bandCode > 150.0f ? 2 : bandCode > 50.0f ? 1 : 0;
  const int32_t rows = std::max(0, height);
  // Height 1081 gives quarter 270, so the bands are [0,270), [270,540), [540,810) and [810,1081).
  // Height 3 gives quarter 0, which leaves bands 0-2 empty and puts all rows in band 3.
  const int32_t quarter = rows >> 2;
  return {band * quarter, band == kBandCount - 1 ? rows : (band + 1) * quarter};
}

void DissolveCrossWorker(DissolvePlane a, DissolvePlane b, DissolvePlane out, DissolveRect rect,
                         float bandCode, float q) {
  RunBand(CrossRow, a, b, out, rect, bandCode, q);
}

void DissolveFilmWorker(DissolvePlane a, DissolvePlane b, DissolvePlane out, DissolveRect rect,
                        float bandCode, float q) {
  RunBand(FilmRow, a, b, out, rect, bandCode, q);
}

bool DissolveRunCross(const PF_EffectWorld& a, const PF_EffectWorld& b, PF_EffectWorld& output,
                      const DissolveRect& rect, float q) {
  return RunBands(DissolveCrossWorker, a, b, output, rect, q);
}

bool DissolveRunFilm(const PF_EffectWorld& a, const PF_EffectWorld& b, PF_EffectWorld& output,
                     const DissolveRect& rect, float q) {
  return RunBands(DissolveFilmWorker, a, b, output, rect, q);
}

void DissolveCapSmallFrame(PF_EffectWorld& output) {
  constexpr int32_t kWidth = 160, kHeight = 120;
  if (output.width != kWidth || output.height != kHeight || !output.data) return;
  const DissolvePlane plane = DissolvePlaneOf(output);
  const float caps[4] = {0.9f, 0.9f, 0.9f, 1.0f};
  for (int32_t y = 0; y < kHeight; ++y) {
    float* row = plane.data + y * plane.stride;
    // `i & 3` picks the channel's cap. A NaN fails the `<` test and so takes the cap.
    for (int32_t i = 0; i < 4 * kWidth; ++i) row[i] = row[i] < caps[i & 3] ? row[i] : caps[i & 3];
  }
}
