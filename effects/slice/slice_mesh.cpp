#include "effects/slice/slice_mesh.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "effects/common/gauss_random.h"
#include "framework/pi.h"
#include "framework/render/mesh.h"

namespace {

// The strips' vertex and index arrays; every frame runs under RenderMutex, so one builder at a
// time fills them.
MeshVertex StripVertices[SliceMeshVertexCount];
uint32_t StripIndices[SliceMeshVertexCount];

// The strips' corners in their own axes (u across, v along), in triangle-strip order, with the
// colours that tag them: red 1 on the u- edge, green 1 on the v- end.
struct StripCorner {
  float u, v;  // -1 or +1: which half-width and half-length
  float red, green;
};
constexpr StripCorner StripCorners[4] = {
    {-1, -1, 1, 1},
    {+1, -1, 0, 1},
    {-1, +1, 1, 0},
    {+1, +1, 0, 0},
};

}  // namespace

float SliceFrameRatio(int32_t width, int32_t height, float pixelAspect) {
  return float(width) * pixelAspect / float(height);
}

int32_t SliceStripCount(int32_t slices) { return std::clamp(slices, 0, SliceStripCapacity); }

float SliceCutAngle(float degrees) { return float(double(degrees) * -Pi / 180.0); }

namespace {

// The strips' width W and length L, as the mesh has them: together the strips cover the frame
// turned by the angle, Lu across them and Lv along them.
struct StripSize {
  float cosine, sine;  // of the angle, in single precision
  float across, along;  // Lu, Lv
  float width, length;  // W, L
};

StripSize StripSizeFor(float ratio, float angle, int32_t slices) {
  StripSize size;
  size.cosine = std::cos(angle);
  size.sine = std::sin(angle);
  const float absC = float(std::fabs(double(size.cosine)));
  const float absS = float(std::fabs(double(size.sine)));
  size.across = absC * ratio + absS;
  size.along = absS * ratio + absC;
  size.width = float(double(size.across) * 8.0 / slices);
  size.length = float(double(size.along) * 8.0);
  return size;
}

}  // namespace

int32_t SliceBuildMesh(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord*, uint32_t,
                       int32_t width, int32_t height, float pixelAspect, float angle,
                       int32_t slices, uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  const float ratio = SliceFrameRatio(width, height, pixelAspect);
  const StripSize size = StripSizeFor(ratio, angle, slices);
  const float c = size.cosine, s = size.sine;
  const float acrossAll = size.across, along = size.along;
  const float width1 = size.width, length = size.length;

  float cornerX[4], cornerY[4];
  for (int n = 0; n < 4; ++n) {
    const float a = float(double(StripCorners[n].u * width1) * 0.5);
    const float b = float(double(StripCorners[n].v * length) * 0.5);
    cornerX[n] = c * a - s * b;
    cornerY[n] = s * a + c * b;
  }

  // Texture coordinates in frame heights: the strips' edges across and their two ends along.
  const double vMinus = double(float((double(along) - 1.0) * -0.5)) - 0.5;
  const double vPlus = double(float((double(along) - 1.0) * 0.5 + 1.0)) - 0.5;
  auto uEdge = [&](double i) {
    return double(float(i * width1 * 0.125 - (double(acrossAll) - 1.0) * 0.5)) - 0.5;
  };

  std::fill(std::begin(StripVertices), std::end(StripVertices), MeshVertex{});
  const int32_t count = SliceStripCount(slices);
  const double offsetBase = double(width1) * 0.5 - double(float(slices) * width1) * 0.5;
  double i = 0.0;
  for (int32_t strip = 0; strip < count; ++strip, i += 1.0) {
    const double offset = double(float(i) * width1) + offsetBase;
    const double uMinus = uEdge(i), uPlus = uEdge(i + 1.0);
    for (int n = 0; n < 4; ++n) {
      MeshVertex& v = StripVertices[4 * strip + n];
      v.position[0] = float(double(cornerX[n]) + double(c) * offset);
      v.position[1] = float(double(cornerY[n]) + double(s) * offset);
      // At rest a vertex samples the frame where it is drawn: s = x / (8 rho) + 0.5,
      // t = y / 8 + 0.5.
      const double u = StripCorners[n].u < 0 ? uMinus : uPlus;
      const double w = StripCorners[n].v < 0 ? vMinus : vPlus;
      v.texCoord[0] =
          float((double(float(double(c) * u - double(s) * w + 0.5)) - 0.5) / ratio + 0.5);
      v.texCoord[1] = float(double(s) * u + double(c) * w + 0.5);
      v.colour[0] = StripCorners[n].red;
      v.colour[1] = StripCorners[n].green;
    }
  }
  for (uint32_t k = 0; k < uint32_t(SliceMeshVertexCount); ++k) StripIndices[k] = k;
  return UploadMesh(slots, slotIndex, StripVertices, SliceMeshVertexCount, StripIndices,
                    SliceMeshVertexCount, vertexBuffer, indexBuffer);
}

SliceOutline SliceOutlineFor(int32_t width, int32_t height, float pixelAspect, float angle,
                             int32_t slices) {
  const float ratio = SliceFrameRatio(width, height, pixelAspect);
  const StripSize size = StripSizeFor(ratio, angle, slices);
  SliceOutline outline{};
  outline.count = SliceStripCount(slices);
  outline.across[0] = size.cosine;
  outline.across[1] = size.sine;
  outline.stripWidth = size.width;
  // A jitter moves the strips by less than 4 / width across and 4 / height up (world units):
  // twice that keeps the rim covered, and is far beyond any rounding of two strips' cuts.
  const double margin = 8.0 / width + 8.0 / height;
  outline.margin[0] = float(margin * size.cosine);
  outline.margin[1] = float(margin * size.sine);
  outline.margin[2] = float(-margin * size.sine);
  outline.margin[3] = float(margin * size.cosine);
  outline.share[0] = float(1.0 / (8.0 * double(ratio)));
  outline.share[1] = 1.0f / 8.0f;
  outline.share[2] = float(margin / size.width);
  outline.share[3] = float(margin / size.length);
  // Window position (x, y) is the world point (8 ratio x / width - 4 ratio, 8 y / height - 4);
  // its place across the strips, over W and counted from the first cut, is its lane coordinate.
  const double perX = 8.0 * double(ratio) / width, perY = 8.0 / height;
  outline.lanePerPixel[0] = perX * size.cosine / size.width;
  outline.lanePerPixel[1] = perY * size.sine / size.width;
  outline.laneOrigin =
      (-4.0 * double(ratio) * size.cosine - 4.0 * size.sine) / size.width + 0.5 * slices;
  return outline;
}

void SliceLaneCoord(const SliceOutline& outline, const double jitter[2], float laneCoord[4]) {
  const double shift = jitter[0] * outline.across[0] + jitter[1] * outline.across[1];
  laneCoord[0] = float(outline.lanePerPixel[0]);
  laneCoord[1] = float(outline.lanePerPixel[1]);
  laneCoord[2] = float(outline.laneOrigin - shift / outline.stripWidth);
  laneCoord[3] = float(outline.count - 1);
}

SliceLaneColumns SliceLaneColumnsFor(const float laneCoord[4], int32_t width) {
  SliceLaneColumns columns{};
  columns.upright = laneCoord[1] == 0.0f && laneCoord[0] > 0.0f;
  if (!columns.upright) return columns;
  // The lane grows with the column; each step below rounds as the shader's does.
  const int32_t lastLane = int32_t(laneCoord[3]);
  int32_t lane = 0;
  for (int32_t x = 0; x < width; ++x) {
    const float product = (float(x) + 0.5f) * laneCoord[0];
    const float coordinate = product + laneCoord[2];
    const int32_t own = int32_t(std::clamp(std::floor(coordinate), 0.0f, laneCoord[3]));
    while (lane < own) columns.first[++lane] = x;
  }
  while (lane <= lastLane) columns.first[++lane] = width;
  return columns;
}

namespace {

// Rows or columns, counted from 0; none when first > last.
struct Span {
  int32_t first, last;
};

bool Holds(Span outer, Span inner) {
  return outer.first <= inner.first && inner.last <= outer.last;
}

// The rows (or columns) whose pixel centres lie at least `inset` inside the span from `start` to
// `start + length`, in window pixels.
Span CentresInside(double start, double length, double inset) {
  return {int32_t(std::ceil(start + inset - 0.5)),
          int32_t(std::floor(start + length - inset - 0.5))};
}

}  // namespace

SliceStripShowing SliceStripShowingFor(int32_t width, int32_t height, int32_t firstColumn,
                                       int32_t lastColumn, const double ownShift[2],
                                       const double otherShift[2], double marginPixels) {
  // The interpolated texture coordinates stray from where the strips stand by less than this (in
  // texture units): the mesh's corners sample the frame within 1e-5 of where they are drawn. It
  // is a fifth of ShowsHere's tie, so a fragment that the strips' places put inside its picture
  // reads at most a tie outside, where ShowsHere keeps it.
  constexpr double CoordinateError = 2.0e-5;
  constexpr double Tie = 1.0e-4;
  // The rows that the strip's quad reaches, a pixel more at both ends, and the lane's columns a
  // pixel wider.
  const Span rows{std::max(0, int32_t(std::floor(ownShift[1] - marginPixels - 1.0))),
                  std::min(height - 1, int32_t(std::ceil(ownShift[1] + height + marginPixels)))};
  const Span columns{std::max(0, firstColumn - 1), std::min(width - 1, lastColumn + 1)};
  const bool ownAcross = Holds(CentresInside(ownShift[0], width, 0.0), columns);
  Span inside = CentresInside(ownShift[1], height, 0.0);
  inside = ownAcross ? Span{std::max(inside.first, rows.first), std::min(inside.last, rows.last)}
                     : Span{1, 0};
  SliceStripShowing showing{SliceShowing::Chosen, {rows.first, rows.last},
                            {inside.first, inside.last}};
  if (rows.first > rows.last || firstColumn > lastColumn) {
    showing.kind = SliceShowing::Hidden;
  } else if (inside.first == rows.first && inside.last == rows.last) {
    showing.kind = SliceShowing::Whole;
  } else {
    // Beyond its picture by more than the tie, row by row (the strips move up and down), and
    // the other picture read inside.
    const double beyond = (Tie + CoordinateError) * height;
    const bool below = double(rows.last) + 0.5 < ownShift[1] - beyond;
    const bool above = double(rows.first) + 0.5 > ownShift[1] + height + beyond;
    const bool otherAcross =
        Holds(CentresInside(otherShift[0], width, CoordinateError * width), columns);
    if ((below || above) && otherAcross &&
        Holds(CentresInside(otherShift[1], height, CoordinateError * height), rows))
      showing.kind = SliceShowing::Hidden;
    else if (Holds(CentresInside(ownShift[0], width, CoordinateError * width), columns) &&
             otherAcross)
      showing.kind = SliceShowing::Along;
  }
  return showing;
}

SliceSchedule SliceScheduleFor(int32_t slices, int32_t horizontal, int32_t randomOrder,
                               int32_t seed, float startCenter, float delay) {
  SliceSchedule schedule{};
  schedule.count = SliceStripCount(slices);
  SeedGaussRandom(seed);
  float minStart = 1.0f, maxEnd = 0.0f;
  if (!randomOrder) {
    // Each strip's window is w long; the strips leave one after another from the one nearest to
    // the start centre, spread over the rest of the transition.
    const float d = float(double(delay) * 0.45);
    const float window = float(double(d) / slices + (1.0 - double(d)));
    const float rest = float(1.0 - double(window));
    for (int32_t i = 0; i < schedule.count; ++i) {
      SliceStrip& strip = schedule.strips[i];
      const float distance = startCenter - float(i) / float(slices - 1);
      strip.start = float(std::fabs(double(distance)) * rest);
      strip.end = strip.start + window;
      strip.direction = (horizontal & i) ? 1.0f : -1.0f;
      minStart = std::min(minStart, strip.start);
      maxEnd = std::max(maxEnd, strip.end);
    }
  } else {
    // Starts scattered below 0.45 and ends above 0.55 by the delay; the first draw picks which
    // way the strips go.
    const float sign = std::fabs(std::fmod(GaussRandom(), 1.0f)) >= 0.5f ? 1.0f : -1.0f;
    const double spread = double(delay) * 0.45;
    for (int32_t i = 0; i < schedule.count; ++i) {
      SliceStrip& strip = schedule.strips[i];
      strip.start = float(0.45 - double(std::fabs(std::fmod(GaussRandom(), 1.0f))) * spread);
      strip.end = float(double(std::fabs(std::fmod(GaussRandom(), 1.0f))) * spread + 0.55);
      strip.direction = (horizontal & i) ? sign : -sign;
      minStart = std::min(minStart, strip.start);
      maxEnd = std::max(maxEnd, strip.end);
    }
  }
  // The earliest start becomes 0 and the latest end 1.
  const float scale = float(1.0 / double(maxEnd - minStart));
  for (int32_t i = 0; i < schedule.count; ++i) {
    SliceStrip& strip = schedule.strips[i];
    strip.start = (strip.start - minStart) * scale;
    strip.end = (strip.end - minStart) * scale;
  }
  return schedule;
}

float SliceLocalProgress(const SliceStrip& strip, float tau) {
  if (strip.start > tau) return 0.0f;
  if (tau > strip.end) return 1.0f;
  return (tau - strip.start) / (strip.end - strip.start);
}

SliceTravel SliceTravelFor(int32_t width, int32_t height, float pixelAspect, float angle) {
  const float ratio = SliceFrameRatio(width, height, pixelAspect);
  SliceTravel travel{};
  const double along = double(angle) + Pi / 2.0;
  travel.along[0] = std::cos(along);
  travel.along[1] = std::sin(along);
  travel.length =
      float(double(std::fabs(std::sin(angle)) * ratio + std::fabs(std::cos(angle))) * 8.0);
  travel.scale = 1.0f;
  // A full travel is cut to the frame height, or else to the frame width, where it is longer.
  const float ax = std::fabs(std::cos(float(along)) * travel.length);
  const float ay = std::fabs(std::sin(float(along)) * travel.length);
  if (double(ay) * 0.125 > 1.0)
    travel.scale = float(8.0 / double(ay));
  else if (double(ax) / (8.0 * double(ratio)) > 1.0)
    travel.scale = float(8.0 * double(ratio) / double(ax));
  return travel;
}

double SliceDistance(const SliceTravel& travel, float direction, float q, float tau,
                     float endCenter) {
  // A cosine ease of the strip's own progress, times the transition-wide sine rise that End
  // Center weighs in.
  const float e = float((1.0 - double(std::cos(float(double(q) * Pi)))) * 0.5);
  const double f =
      std::sin(double(tau) * Pi * 0.5) * double(endCenter) + (1.0 - double(endCenter));
  return double(float(double(e) * f)) * travel.length * direction * travel.scale;
}

float SliceSampleTime(int32_t j, int32_t sampleCount, float blurAmount, float progress) {
  const float sigma = float(double(blurAmount) * 0.06);
  const float samples = float(sampleCount);
  const float base = float((double(sigma) * 2.0 + 1.0) * double(progress) - double(sigma));
  const float tau =
      float((double(float(j)) + 0.5) * double(sigma) / double(samples) + double(base));
  return std::clamp(tau, 0.0f, 1.0f);
}
