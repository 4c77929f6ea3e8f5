#include "effects/split/split_mesh.h"

#include <math.h>

#include <algorithm>
#include <cmath>

#include "effects/split/split_curve.h"
#include "framework/pi.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "split_shaders.h"

namespace {

// The texts of the pass's own program, Mirror Repeat's.
struct SplitMeshTexts {
  const char* vertexSource;
  const char* fragmentSource;
};
constexpr SplitMeshTexts SplitMeshOwnTexts{kSplitMeshVert, kSplitMeshFrag};

// The uniform locations of one of the pass's programs, in the order they are cached.
struct SplitMeshLocations {
  GLint move = -1, movetex = -1, zoom = -1, centerpoint = -1, tex0 = -1, edgeinset = -1;
};
// The pass's own program's, then SplitTransparentMesh's.
SplitMeshLocations MeshUniforms[2];

// The mesh's vertices and indices; every frame runs under RenderMutex, so one builder at a time
// fills them.
MeshVertex StripVertices[SplitMeshVertexCount];
uint32_t StripIndices[SplitMeshVertexCount];

}  // namespace

const ShaderVariant SplitTransparentMesh{kSplitMeshVert, kSplitMeshTransparentFrag,
                                         SplitMeshPassBase};

SplitGeometry SplitGeometryOf(int32_t width, int32_t height, float pixelAspect, float angle,
                              float splitX, float splitY) {
  SplitGeometry g{};
  g.ratio = float(width) * pixelAspect / float(height);
  const float c = cosf(angle), s = sinf(angle);
  g.alongExtent = fabsf(c) * g.ratio + fabsf(s);
  g.acrossExtent = fabsf(s) * g.ratio + fabsf(c);
  const float dx = (splitX - 0.5f) * g.ratio;
  const float dy = splitY - 0.5f;
  g.cut = std::clamp(0.5f - (dx * s - dy * c) / g.acrossExtent, 0.0f, 1.0f);
  return g;
}

RenderErrorCode SplitBuildMesh(GlContextSlot* slots, int32_t slotIndex, int32_t width,
                               int32_t height, float pixelAspect, float angle, int32_t strips,
                               int32_t segments, float splitX, float splitY,
                               uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  if (strips != SplitStrips || segments != SplitSegments) return RenderOk;
  const SplitGeometry g = SplitGeometryOf(width, height, pixelAspect, angle, splitX, splitY);
  const double c = cosf(angle), s = sinf(angle);
  const double halfAlong = 0.5 * g.alongExtent, halfAcross = 0.5 * g.acrossExtent;
  const double line = (double(g.cut) - 0.5) * g.acrossExtent;

  // Local (p, q) along the line's direction and normal; the vertex shows, unmoved, the frame
  // point it covers. The colours tag the strip's corners: red on its first edge along the line,
  // green on its edge towards -n.
  auto vertex = [&](double p, double q, float red, float green) {
    const double X = c * p - s * q, Y = s * p + c * q;
    MeshVertex v{};
    v.position[0] = float(8.0 * X);
    v.position[1] = float(8.0 * Y);
    v.position[2] = -16.0f;
    v.texCoord[0] = float(X / g.ratio + 0.5);
    v.texCoord[1] = float(Y + 0.5);
    v.colour[0] = red, v.colour[1] = green;
    return v;
  };
  // Strip 0 lies towards -n of the line, strip 1 towards +n.
  const double bands[SplitStrips][2] = {{-halfAcross, line}, {line, halfAcross}};
  for (int32_t j = 0; j < strips; ++j) {
    MeshVertex* strip = StripVertices + 4 * segments * j;
    const double q0 = bands[j][0], q1 = bands[j][1];
    strip[0] = vertex(-halfAlong, q0, 1, 1);
    strip[1] = vertex(-halfAlong, q1, 1, 0);
    strip[2] = vertex(halfAlong, q0, 0, 1);
    strip[3] = vertex(halfAlong, q1, 0, 0);
  }
  for (uint32_t k = 0; k < uint32_t(SplitMeshVertexCount); ++k) StripIndices[k] = k;
  return UploadMesh(slots, slotIndex, StripVertices, size_t(strips) * size_t(segments) * 4,
                    StripIndices, SplitMeshVertexCount, vertexBuffer, indexBuffer);
}

int32_t SplitRandom::Next() {
  state = state * 214013u + 2531011u;
  return int32_t((state >> 16) & 0x7FFF);
}

SplitRandom SplitSeedRandom(float progress) {
  // The editor's frame times often fall on whole ten-thousandths (every frame of a transition
  // whose length divides 10000 frames, every third of a 30-frame one), and the float progress of
  // such a frame lies a rounding above or below it, a few roundings after a Start-End window or
  // Close's reversal. A product short of a whole number by less than 1/500
  // counts as it, so that a rounding cannot redraw a frame's jitter: 1/500 is more than three
  // float steps of a progress near 1, and too narrow a band for the other frame times of a
  // transition shorter than some 300 frames to come within a float step of its lower end.
  constexpr double kRoundingBelowAWholeNumber = 1.0 / 500;
  return SplitRandom{uint32_t(int32_t(double(progress) * 10000.0 + kRoundingBelowAWholeNumber))};
}

float SplitSampleTime(float t0, float sigma, int32_t i, int32_t sampleCount) {
  const float t = float(double(t0) + (double(i) + 0.5) * double(sigma) / double(sampleCount));
  return std::clamp(t, 0.0f, 1.0f);
}

float SplitPieceTravel(float curve, int32_t r, int32_t width, int32_t height, float progress) {
  const double side = std::min(width, height);
  const double jitter = std::fabs(std::fmod(double(r) / 1000.0, 1.0) / side) *
                        std::sin(Pi * double(progress));
  const float v = float(double(curve) + jitter);
  if (v > 1.0f) return 1.0f;
  if (v < float(0.5 / side)) return 0.0f;
  return v;
}

float SplitZoomSlope(float x) { return x >= 0.0f ? 0.75f * x : 4.0f * x; }

SplitPieceUniforms SplitPieceAt(const SplitGeometry& g, float angle, int32_t strip,
                                int32_t strips, float travel, float stretch, float scale) {
  // The piece's thickness is up to the larger one's; T makes a travel of 1 carry even that one
  // out of the frame.
  const float extra = 1.0f + 2.0f * fabsf(0.5f - g.cut);
  const double h = 8.0 * double(g.acrossExtent) / double(strips);
  const double length = double(travel) * double(extra) * h * (strip % 2 ? 1.0 : -1.0);
  const double nx = std::cos(double(angle) + Pi / 2), ny = std::sin(double(angle) + Pi / 2);
  SplitPieceUniforms u{};
  u.move[0] = float(length * nx);
  u.move[1] = float(length * ny);
  u.movetex[0] = float(length * double(stretch) * nx / (8.0 * double(g.ratio)));
  u.movetex[1] = float(length * double(stretch) * ny / 8.0);
  u.zoom = 1.0f - travel * SplitZoomSlope(scale);
  return u;
}

RenderErrorCode SplitMeshPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SplitVariantRecords& variants, uint32_t pieces,
                              uint32_t background, uint32_t depth, uint32_t target, int32_t width,
                              int32_t height, float pixelAspect, int32_t sampleCount,
                              float blurAmount, int32_t strips, int32_t segments, float progress,
                              uint32_t* vertexBuffer, uint32_t* indexBuffer, float ease,
                              float stop, float drive, float angle, float splitX, float splitY,
                              float stretch, float scale, float backgroundZoom,
                              int32_t edgeBehavior) {
  const bool transparent = edgeBehavior == SplitEdgeTransparent;
  SplitMeshLocations& u = MeshUniforms[transparent ? 1 : 0];
  const auto draw = [&](const GlFunctionTable& gl, uint32_t own) {
    const uint32_t prog = transparent ? variants.transparent->program : own;
    AttachTarget(gl, target);
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depth,
                                 0);
    gl.glUseProgram(prog);

    const float ratio = float(width) * pixelAspect / float(height);
    const GLint move = CachedUniform(gl, prog, u.move, "move");
    const GLint movetex = CachedUniform(gl, prog, u.movetex, "movetex");
    const GLint zoom = CachedUniform(gl, prog, u.zoom, "zoom");
    gl.glUniform2f(CachedUniform(gl, prog, u.centerpoint, "centerpoint"), splitX, splitY);
    BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, pieces);
    // With Transparent, a piece reads its picture no nearer to the picture's edge than half a
    // texel, where linear filtering would blend in the transparent border; the picture behind
    // reads it all the way, so its own edge stays soft. Mirror Repeat reads no inset.
    const auto setEdgeInset = [&](float x, float y) {
      if (transparent) gl.glUniform2f(CachedUniform(gl, prog, u.edgeinset, "edgeinset"), x, y);
    };

    SetPerspectiveView(width, height, ratio, 0.15, 900.0);
    glShadeModel(GL_SMOOTH);

    // Every sample adds to what the target already holds; within a sample the depth test keeps
    // the picture behind out of the pixels a piece covers.
    EnableAdditiveBlending(gl);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A vertex at (8X, 8Y, -16) then lands at (32X, 32Y, -16), which the 90-degree view maps
    // onto frame point (X / R + 0.5, Y + 0.5).
    glScalef(4.0f, 4.0f, 1.0f);

    const float sigma = blurAmount * 0.06f;
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);
    const SplitGeometry geometry = SplitGeometryOf(width, height, pixelAspect, angle, splitX,
                                                   splitY);
    SplitRandom random = SplitSeedRandom(progress);
    const float t0 = (2.0f * sigma + 1.0f) * progress - sigma;
    const float k = 10.0f * ease + 1.0f;
    auto draw = [&](const SplitPieceUniforms& p) {
      gl.glUniform2f(move, p.move[0], p.move[1]);
      gl.glUniform2f(movetex, p.movetex[0], p.movetex[1]);
      gl.glUniform1f(zoom, p.zoom);
    };
    for (int32_t i = 0; i < sampleCount; ++i) {
      glClear(GL_DEPTH_BUFFER_BIT);
      gl.glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, pieces);
      const float tau = SplitSampleTime(t0, sigma, i, sampleCount);
      setEdgeInset(0.5f / float(width), 0.5f / float(height));
      for (int32_t j = 0; j < strips; ++j) {
        const int32_t r = random.Next();
        const float e = SplitEaseStopDrive(tau, ease, stop, drive);
        const float v = SplitPieceTravel(e, r, width, height, progress);
        draw(SplitPieceAt(geometry, angle, j, strips, v, stretch, scale));
        DrawMeshRow(gl, strips, segments, j);
      }
      // Same depth as the pieces: with GL_LESS it fills only what no piece covered.
      glBindTexture(GL_TEXTURE_2D, background);
      setEdgeInset(0.0f, 0.0f);
      const float behind = powf(1.0f - tau, k);
      draw({{0, 0}, {0, 0}, 1.0f - behind * SplitZoomSlope(backgroundZoom)});
      for (int32_t j = 0; j < strips; ++j) DrawMeshRow(gl, strips, segments, j);
    }
    EndMeshDraw(gl);
    glFlush();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
  };
  return RunShaderPass(SplitMeshOwnTexts, SplitMeshPassBase, true, slots, slotIndex, program,
                       flags, draw);
}
