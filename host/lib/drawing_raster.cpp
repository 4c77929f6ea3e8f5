// The host's rasteriser for recorded drawings: enough to show a custom control as a user sees it.
// Each operation computes a coverage mask and is composited over the picture, premultiplied.
#include <algorithm>
#include <cmath>

#include "host/lib/drawing.h"

namespace host {
namespace {

struct Canvas {
  int width, height;
  std::vector<float> rgba;      // premultiplied
  std::vector<float> coverage;  // of the operation being drawn
};

void CoverRect(Canvas& c, const DRAWBOT_RectF32& r, float scale) {
  const float left = r.left * scale, top = r.top * scale;
  const float right = left + r.width * scale, bottom = top + r.height * scale;
  const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(c.width, int(std::ceil(right)));
  const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(c.height, int(std::ceil(bottom)));
  for (int y = y0; y < y1; ++y) {
    const float cy = std::min(float(y + 1), bottom) - std::max(float(y), top);
    for (int x = x0; x < x1; ++x) {
      const float cx = std::min(float(x + 1), right) - std::max(float(x), left);
      c.coverage[size_t(y) * c.width + x] = std::max(0.f, cx) * std::max(0.f, cy);
    }
  }
}

// A line of the pen's width with round ends: a pixel whose centre lies within half the width
// of the segment is covered, with one pixel of linear fall-off across the edge. Overlapping
// segments of one path keep the larger coverage, so joints are not painted twice.
void CoverSegment(Canvas& c, DrawPoint a, DrawPoint b, float halfWidth) {
  const float reach = halfWidth + 1;
  const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - reach)));
  const int x1 = std::min(c.width, int(std::ceil(std::max(a.x, b.x) + reach)));
  const int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - reach)));
  const int y1 = std::min(c.height, int(std::ceil(std::max(a.y, b.y) + reach)));
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float lengthSquared = dx * dx + dy * dy;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float px = x + 0.5f - a.x, py = y + 0.5f - a.y;
      const float along =
          lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.f, 1.f) : 0.f;
      const float distance = std::hypot(px - along * dx, py - along * dy);
      const float cover = std::clamp(halfWidth + 0.5f - distance, 0.f, 1.f);
      float& slot = c.coverage[size_t(y) * c.width + x];
      slot = std::max(slot, cover);
    }
}

void Composite(Canvas& c, const DRAWBOT_ColorRGBA& colour) {
  const float source[4] = {colour.red * colour.alpha, colour.green * colour.alpha,
                           colour.blue * colour.alpha, colour.alpha};
  for (size_t i = 0; i < c.coverage.size(); ++i) {
    const float k = c.coverage[i];
    if (k <= 0) continue;
    float* p = &c.rgba[i * 4];
    const float keep = 1 - colour.alpha * k;
    for (int ch = 0; ch < 4; ++ch) p[ch] = source[ch] * k + p[ch] * keep;
  }
}

uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

}  // namespace

RgbaPicture RasteriseDrawing(const Drawing& drawing, int width, int height, float scale,
                             DRAWBOT_ColorRGBA underlay) {
  Canvas c;
  c.width = std::max(0, int(std::lround(width * scale)));
  c.height = std::max(0, int(std::lround(height * scale)));
  const size_t count = size_t(c.width) * c.height;
  c.rgba.resize(count * 4);
  c.coverage.resize(count);
  for (size_t i = 0; i < count; ++i) {
    float* p = &c.rgba[i * 4];
    p[0] = underlay.red * underlay.alpha;
    p[1] = underlay.green * underlay.alpha;
    p[2] = underlay.blue * underlay.alpha;
    p[3] = underlay.alpha;
  }

  for (const DrawOp& op : drawing.ops) {
    std::fill(c.coverage.begin(), c.coverage.end(), 0.f);
    if (op.kind == DrawOp::kPaintRect) {
      CoverRect(c, op.rect, scale);
    } else {
      const float halfWidth = op.penWidth * scale / 2;
      for (const DrawFigure& figure : op.figures) {
        const auto at = [scale](DrawPoint p) { return DrawPoint{p.x * scale, p.y * scale}; };
        // A figure of one point is a dot of the pen's width.
        if (figure.size() == 1) CoverSegment(c, at(figure[0]), at(figure[0]), halfWidth);
        for (size_t k = 1; k < figure.size(); ++k)
          CoverSegment(c, at(figure[k - 1]), at(figure[k]), halfWidth);
      }
    }
    Composite(c, op.colour);
  }

  RgbaPicture picture;
  picture.width = c.width;
  picture.height = c.height;
  picture.pixels.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const float* p = &c.rgba[i * 4];
    const float alpha = p[3];
    for (int ch = 0; ch < 3; ++ch)
      picture.pixels[i * 4 + ch] = ToByte(alpha > 0 ? p[ch] / alpha : 0);
    picture.pixels[i * 4 + 3] = ToByte(alpha);
  }
  return picture;
}

}  // namespace host
