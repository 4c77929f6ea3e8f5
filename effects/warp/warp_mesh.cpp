#include "effects/warp/warp_mesh.h"

#include <cmath>

#include "framework/pi.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "framework/timing/easing.h"
#include "warp_shaders.h"

namespace {

// The zoom formulas divide by k + 1 and 1 - k, which vanish at Scale +100 and -100 when the eased
// time is at or below 0 (the first frame, or an overshoot curve that undershoots). Within this
// distance of a zero divisor the quotient n / d is replaced by the straight line n d / g^2
// through its values at d = -g and d = +g: finite, and continuous in the divisor, so the frame
// changes smoothly as Scale passes 100. Outside it the quotient is the plain one. 0.001 is one
// step of the Scale slider's display (0.1 of 1000).
constexpr double ZoomGuard = 0.001;

double GuardedQuotient(double n, double d) {
  if (std::fabs(d) >= ZoomGuard) return n / d;
  return n * d / (ZoomGuard * ZoomGuard);
}

struct WarpMeshShaders {
  const char* vertexSource;
  const char* fragmentSource;
  // Uniform locations, in the order they are cached.
  GLint timev, sintimev, zoom, tempZoom, centerpointWithoutCorrection, centerpoint, checkerboard,
      tempPlaneRot, position, tempPosition, rotangle, tempAngle, dissolve, myratio, tex1, tex0;
};
WarpMeshShaders WarpMeshTexts{kWarpMeshVert, kWarpMeshFrag, -1, -1, -1, -1, -1, -1, -1, -1,
                              -1,            -1,            -1, -1, -1, -1, -1, -1};

// The vertex and index arrays of the grid; every frame runs under RenderMutex, so one builder at
// a time fills them.
MeshVertex GridVertices[WarpMeshVertexCapacity];
uint32_t GridIndices[WarpMeshVertexCapacity];

// The colours tag each strip's ends: (1, 1) on its first vertex, (0, 0) on its last; between
// them the vertices of its lower grid line are (0, 1), those of its upper line (1, 0).
void TagStripEnds(MeshVertex& v, int32_t i, int32_t, int32_t, int32_t columns, bool upper) {
  v.colour[0] = upper ? (i == columns ? 0.0f : 1.0f) : (i == 0 ? 1.0f : 0.0f);
  v.colour[1] = upper ? 0.0f : 1.0f;
}

}  // namespace

int32_t WarpBuildMesh(GlContextSlot* slots, int32_t slotIndex, int32_t width, int32_t height,
                      float pixelAspect, float angle, int32_t rows, int32_t columns,
                      uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  return BuildRotatedGrid(slots, slotIndex, width, height, pixelAspect, angle, rows, columns,
                          GridVertices, GridIndices, WarpMeshVertexCapacity, TagStripEnds,
                          vertexBuffer, indexBuffer);
}

float WarpEase(float t, const WarpCurveValues& curve) {
  switch (curve.curveType) {
    case CurveOvershoot:
      return EaseOvershoot(t, curve.frequency, curve.amplitude, curve.decay, 1.0f,
                           curve.preventUndershoot);
    case CurveBounce:
      return 1.0f - EaseBounce(t, curve.bounces, curve.velocity, curve.elasticity);
    default:
      return EaseBezier(t, curve.easeIn, curve.easeOut);
  }
}

float WarpTempZoom(float timedScale, double sine) {
  const float p = float(double(timedScale) * sine);
  return p > 0.0f ? float(1.0 + 10.0 * double(p)) : float(1.0 / (1.0 - 10.0 * double(p)));
}

void WarpZoom(float scale, float e, float zoom[2]) {
  const float u = float(double(scale) * e);
  const double k = 10.0 * double(scale), ed = e;
  if (u >= 0.0f) {
    zoom[0] = float((k + 1.0) * ed + (1.0 - ed));
    zoom[1] = float(GuardedQuotient(1.0 - ed, k + 1.0) + ed);
  } else {
    zoom[0] = float(GuardedQuotient(ed, 1.0 - k) + (1.0 - ed));
    zoom[1] = float((1.0 - ed) * (1.0 - k) + ed);
  }
}

WarpSample WarpSampleAt(float t0, float sigma, int32_t i, int32_t sampleCount,
                        const WarpCurveValues& curve, float scale, float timedScale,
                        float dissolveTime, float dissolveCenter) {
  WarpSample s{};
  s.t = float(double(t0) + (double(float(i)) + 0.5) * double(sigma) / double(sampleCount));
  if (s.t > 1.0f) s.t = 1.0f;
  if (s.t < 0.0f) s.t = 0.0f;

  const float e = WarpEase(s.t, curve);
  const double sine = std::sin(Pi * double(e));
  s.timev = e;
  s.sintimev = float(sine);
  s.tempZoom = WarpTempZoom(timedScale, sine);
  WarpZoom(scale, e, s.zoom);

  // The window follows the sample time itself, not the eased time.
  if (dissolveTime == 0.0f) {
    s.dissolve = s.t >= dissolveCenter ? 1.0f : 0.0f;
  } else {
    const float a = (1.0f - dissolveTime) * dissolveCenter;
    s.dissolve = Smoothstep(a, a + dissolveTime, s.t);
  }
  return s;
}

RenderErrorCode WarpMeshPass(GlContextSlot* slots, int32_t slotIndex,
                             ShaderProgramRecord* program, uint32_t flags, uint32_t textureA,
                             uint32_t textureB, uint32_t target, int32_t width, int32_t height,
                             float pixelAspect, int32_t curveType, float frequency,
                             float amplitude, float decay, float preventUndershoot, float bounces,
                             float velocity, float elasticity, float easeIn, float easeOut,
                             int32_t sampleCount, float blurAmount, int32_t rows, int32_t columns,
                             float progress, uint32_t* vertexBuffer, uint32_t* indexBuffer,
                             float scale, float pivotX, float pivotY, float moveX, float moveY,
                             float rotation, float dissolveTime, float dissolveCenter, float tiltX,
                             float tiltY, float timedMoveX, float timedMoveY,
                             float timedRotation, float timedScale, int32_t edgeBehavior) {
  WarpMeshShaders& u = WarpMeshTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    gl.glUseProgram(prog);

    const float ratio = float(width) * pixelAspect / float(height);
    const GLint timev = CachedUniform(gl, prog, u.timev, "timev");
    const GLint sintimev = CachedUniform(gl, prog, u.sintimev, "sintimev");
    const GLint zoom = CachedUniform(gl, prog, u.zoom, "zoom");
    const GLint tempZoom = CachedUniform(gl, prog, u.tempZoom, "temp_zoom");
    gl.glUniform2f(
        CachedUniform(gl, prog, u.centerpointWithoutCorrection, "centerpointWithoutCorrection"),
        float(2.0 * (double(pivotX) - 0.5) + 0.5), float(2.0 * (double(pivotY) - 0.5) + 0.5));
    gl.glUniform2f(CachedUniform(gl, prog, u.centerpoint, "centerpoint"),
                   float(double(ratio) * (double(pivotX) - 0.5) + 0.5), pivotY);
    gl.glUniform1f(CachedUniform(gl, prog, u.checkerboard, "checkerboard"),
                   edgeBehavior == WarpEdgeCheckerboard ? 1.0f : 0.0f);
    gl.glUniform2f(CachedUniform(gl, prog, u.tempPlaneRot, "temp_plane_rot"), tiltX, tiltY);
    gl.glUniform2f(CachedUniform(gl, prog, u.position, "position"),
                   float(double(ratio) * moveX), moveY);
    gl.glUniform2f(CachedUniform(gl, prog, u.tempPosition, "temp_position"),
                   float(double(ratio) * timedMoveX), timedMoveY);
    gl.glUniform1f(CachedUniform(gl, prog, u.rotangle, "rotangle"),
                   float(double(rotation) * Pi / 180.0));
    gl.glUniform1f(CachedUniform(gl, prog, u.tempAngle, "temp_angle"),
                   float(double(timedRotation) * Pi / 180.0));
    const GLint dissolve = CachedUniform(gl, prog, u.dissolve, "dissolve");
    gl.glUniform1f(CachedUniform(gl, prog, u.myratio, "myratio"), ratio);

    BindSampler(gl, CachedUniform(gl, prog, u.tex1, "tex1"), 1, textureA);
    BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, textureB);

    SetPerspectiveView(width, height, ratio, 0.15, 900.0);
    glShadeModel(GL_SMOOTH);

    // Every sample adds to what the target already holds.
    EnableAdditiveBlending(gl);

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The grid's +-4 units then fill the 90-degree view exactly at depth -16.
    glScalef(4.0f, 4.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, -16.0f);

    const float sigma = float(double(blurAmount) * 0.035);
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);
    if (sampleCount > 0) {
      const WarpCurveValues curve{curveType, frequency, amplitude, decay, preventUndershoot,
                                  bounces,   velocity,  elasticity, easeIn, easeOut};
      const float t0 = float((1.0 + 2.0 * double(sigma)) * double(progress) - double(sigma));
      for (int32_t i = 0; i < sampleCount; ++i) {
        const WarpSample s = WarpSampleAt(t0, sigma, i, sampleCount, curve, scale, timedScale,
                                          dissolveTime, dissolveCenter);
        gl.glUniform1f(timev, s.timev);
        gl.glUniform1f(sintimev, s.sintimev);
        gl.glUniform1f(tempZoom, s.tempZoom);
        gl.glUniform2f(zoom, s.zoom[0], s.zoom[1]);
        gl.glUniform1f(dissolve, s.dissolve);
        for (int32_t r = 0; r < rows; ++r) DrawMeshRow(gl, rows, columns, r);
      }
    }
    EndMeshDraw(gl);
    glFlush();
    glDisable(GL_BLEND);
  };
  return RunShaderPass(u, WarpMeshPassBase, true, slots, slotIndex, program, flags, draw);
}
