#include "effects/kaleido/kaleido_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/pi.h"

namespace {

struct Point2 {
  double x, y;
};

// The rim point at radius 4 turned by alpha from straight up (negative: clockwise).
Point2 Rim(double alpha) { return {-4.0 * std::sin(alpha), 4.0 * std::cos(alpha)}; }

Point2 Lerp(Point2 a, Point2 b, double f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; }

// The fan's arrays; every frame runs under RenderMutex, so one builder at a time fills them.
MeshVertex FanVertices[KaleidoMeshCapacity];
uint32_t FanIndices[KaleidoMeshCapacity];

}  // namespace

float KaleidoRatio(int32_t width, int32_t height, float pixelAspect) {
  return float(width) * pixelAspect / float(height);
}

KaleidoCell KaleidoCellOf(float ratio, int32_t segments) {
  const double r = ratio;
  const double theta = -2.0 * Pi / segments;
  // The diagonal through the square's upper right corner, counted in wedges (N / 8): it meets
  // the rim between the rim points A0 and A1, fq of the way.
  const double q = (-Pi / 4.0) / theta;
  const Point2 a0 = Rim(std::floor(q) * theta), a1 = Rim(std::ceil(q) * theta);
  const double fq = q - std::floor(q);
  KaleidoCell cell{};
  cell.X = std::fabs(a0.x + (a1.x - a0.x) * fq);
  const Point2 first = Rim(theta);
  cell.c = first.y / first.x;
  cell.K = cell.X / (cell.c + 1.0 / r);
  cell.CX = cell.K / 2.0;
  cell.CY = (cell.K * cell.c + cell.X) / 2.0;
  const double height = cell.X - cell.K * cell.c;
  cell.t0 = 1.0 - cell.X / height;
  cell.T = (1.0 - (cell.X - 4.0) / height) - cell.t0;
  return cell;
}

int32_t KaleidoFanVertices(float ratio, int32_t segments, MeshVertex* vertices) {
  const int32_t n = segments;
  const KaleidoCell cell = KaleidoCellOf(ratio, n);
  const double r = ratio, theta = -2.0 * Pi / n;

  // Even wedge edges map to the texture wedge's edge on s = 0, odd ones to its edge through the
  // picture's corner (1, 0).
  auto edgeTex = [&](int32_t k) {
    const double alpha = (k % 2) * theta;
    return Point2{-std::sin(alpha) * cell.T / r, std::cos(alpha) * cell.T + cell.t0};
  };

  int32_t count = 0;
  std::memset(vertices, 0, sizeof(MeshVertex) * KaleidoMeshCapacity);
  if (n < 1 || n + 6 > KaleidoMeshCapacity) return 0;  // the arrays hold the fan of 28 at most
  auto put = [&](Point2 position, Point2 tex, float red) {
    MeshVertex& v = vertices[count++];
    v.position[0] = float(double(float(position.x)) - cell.CX);
    v.position[1] = float(double(float(position.y)) - cell.CY);
    v.position[2] = -4.0f;
    v.texCoord[0] = float(tex.x);
    v.texCoord[1] = float(tex.y);
    v.colour[0] = red;
    v.colour[1] = 1.0f;
  };
  // A rim point moved inwards onto the square's border; its texture coordinate moves towards
  // the apex by the same factor, so the wedge's mapping stays the same linear map.
  auto putRim = [&](int32_t k, float red) {
    const Point2 p = Rim(k * theta);
    double sigma = 1.0;
    for (const double v : {p.x, p.y})
      if (v != 0.0) sigma = std::min(sigma, std::clamp(v, -cell.X, cell.X) / v);
    const Point2 tex = edgeTex(k);
    put({sigma * p.x, sigma * p.y}, {sigma * tex.x, cell.t0 + sigma * (tex.y - cell.t0)}, red);
  };

  put({0.0, 0.0}, {0.0, cell.t0}, 1.0f);
  putRim(0, 1.0f);
  // The four wedges that hold the square's diagonals get a vertex at its corner, where the
  // diagonal crosses the chord between the wedge's two rim points (f of the way).
  const double f1 = double(n % 8) / 8.0, f3 = double((3 * n) % 8) / 8.0;
  for (int32_t i = 0; i < n; ++i) {
    double f = -1.0;
    if (i == n / 8 || i == 5 * n / 8) f = f1;
    if (i == 3 * n / 8 || i == 7 * n / 8) f = f3;
    if (f >= 0.0)
      put(Lerp(Rim(i * theta), Rim((i + 1) * theta), f), Lerp(edgeTex(i), edgeTex(i + 1), f),
          0.0f);
    putRim(i + 1, 0.0f);
  }
  return count;
}

int32_t KaleidoBuildMesh(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord*, uint32_t,
                         int32_t width, int32_t height, float pixelAspect, int32_t segments,
                         uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  KaleidoFanVertices(KaleidoRatio(width, height, pixelAspect), segments, FanVertices);
  for (uint32_t i = 0; i < uint32_t(KaleidoMeshCapacity); ++i) FanIndices[i] = i;
  return UploadMesh(slots, slotIndex, FanVertices, KaleidoUploadedVertices, FanIndices,
                    KaleidoMeshCapacity, vertexBuffer, indexBuffer);
}
