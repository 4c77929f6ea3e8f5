#include "effects/kaleido/kaleido_passes.h"

#include <algorithm>
#include <cmath>

#include "framework/pi.h"
#include "framework/render/gl_errors.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "kaleido_shaders.h"

namespace {

// The grid of cells each sample draws: rows -20 to 20, columns -25 to 25. Enough to cover the
// frame at the strongest zoom-out (Zoom 4000 shows a hundred pictures across).
constexpr int32_t KaleidoGridRows = 20;
constexpr int32_t KaleidoGridColumns = 25;

// One table row per motion mode: the start offset, then the drift's direction, in units of the
// picture's width and height. Top Right, for one, starts one picture to the right and drifts
// down-left onto the picture below wedge 0's.
struct KaleidoMotion {
  bool hasStart;
  float startX, startY;
  float driftX, driftY;
};
constexpr KaleidoMotion KaleidoMotions[] = {
    {false, 0, 0, 0, 0},    // None
    {true, 1, 0, -1, -1},   // Top Right
    {true, 1, -1, -1, 1},   // Top Left
    {false, 0, 0, 1, -1},   // Bottom Right
    {true, 0, -1, 1, 1},    // Bottom Left
};
constexpr int32_t KaleidoMotionCount = int32_t(sizeof KaleidoMotions / sizeof KaleidoMotions[0]);

struct KaleidoWipeShaders {
  const char* vertexSource;
  const char* fragmentSource;
  // Uniform locations, in the order they are cached.
  GLint time, myratio, pt2, flipA, flipB, feather, tex1, tex0;
};
KaleidoWipeShaders KaleidoWipeTexts{kFullFrameVert, kKaleidoWipeFrag, -1, -1, -1, -1, -1, -1, -1,
                                    -1};

struct KaleidoMeshShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint myratio, texturecenter, zoom, scale, rotate, tex0;
};
KaleidoMeshShaders KaleidoMeshTexts{kKaleidoMeshVert, kKaleidoMeshFrag, -1, -1, -1, -1, -1, -1};

// 1 at rest, smaller while the window's bell v is up: 1 / (v x amount x 100 + 1).
float ZoomOf(float v, float amount) {
  return float(1.0 / (double(v) * double(amount) * 100.0 + 1.0));
}

// The sample mask of the kaleidoscope: a depth buffer attached beside the target, with the
// depth test on, every fragment at depth 0 and the buffer cleared to 1 before each sample, so
// that each pixel takes one fragment per sample. 0 where the framebuffer cannot take it; the
// pass then draws without it. 0 too, with RenderbufferNotMadeBase + the GL error's digit in
// *code, when GL could not give the buffer its storage.
uint32_t AttachSampleMask(const GlFunctionTable& gl, int32_t width, int32_t height,
                          RenderErrorCode* code) {
  uint32_t mask = 0;
  gl.glGenRenderbuffersEXT(1, &mask);
  gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, mask);
  gl.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, width, height);
  gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  *code = GlStepCode(RenderbufferNotMadeBase);
  if (*code != RenderOk) {
    gl.glDeleteRenderbuffersEXT(1, &mask);
    return 0;
  }
  gl.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                  GL_RENDERBUFFER_EXT, mask);
  if (gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
    gl.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                    GL_RENDERBUFFER_EXT, 0);
    gl.glDeleteRenderbuffersEXT(1, &mask);
    return 0;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDepthRange(0.0, 0.0);
  glClearDepth(1.0);
  return mask;
}

// Turns the depth test off again and detaches and deletes the mask.
void DetachSampleMask(const GlFunctionTable& gl, uint32_t mask) {
  if (mask == 0) return;
  glDepthRange(0.0, 1.0);
  glDisable(GL_DEPTH_TEST);
  gl.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                  GL_RENDERBUFFER_EXT, 0);
  gl.glDeleteRenderbuffersEXT(1, &mask);
}

// Which cells of a sample reach into the frame, for the outlines: the view at z = -4 is 8r wide
// and 8 high, and a cell is the square of half-side X about its fan centre, turned and scaled as
// the sample draws it. Two pixels to spare, for the lines' width.
struct KaleidoView {
  double across, up;    // the sample's turn and scale, model units to view units
  double x0, y0;        // the fan centre of the cell in row 0, column 0 (model units)
  double halfWidth, halfHeight;

  // The cell whose fan centre lies (x, y) model units from that of row 0, column 0.
  bool Sees(double x, double y) const {
    x += x0;
    y += y0;
    return std::fabs(across * x - up * y) <= halfWidth &&
           std::fabs(up * x + across * y) <= halfHeight;
  }
};

KaleidoView KaleidoViewOf(const KaleidoSample& s, float fill, double halfSide, float ratio,
                          int32_t height, double x0, double y0) {
  const double turn = double(s.turn) * Pi / 180.0, toView = double(fill) * double(s.zoom);
  const double reach = toView * halfSide * std::sqrt(2.0) + 2.0 * 8.0 / double(height);
  return {std::cos(turn) * toView, std::sin(turn) * toView, x0, y0,
          4.0 * double(ratio) + reach, 4.0 + reach};
}

}  // namespace

double KaleidoEase(double t, double window) {
  const double h = (window * 0.9999 + 0.0001) * 0.5;
  double x;
  if (t < 0.5 - h)
    x = 0.0;
  else if (t > 0.5 + h)
    x = 1.0;
  else
    x = (t - (0.5 - h)) / (2.0 * h);
  return (std::sin(x * Pi - Pi / 2.0) + 1.0) * 0.5;
}

float KaleidoSampleTime(float t0, float shutter, int32_t i, int32_t sampleCount) {
  const float t = float((double(float(i)) + 0.5) * double(shutter) / double(sampleCount) +
                        double(t0));
  return std::clamp(t, 0.0f, 1.0f);
}

KaleidoSample KaleidoSampleAt(float t, float zoomAmount, float innerZoomAmount, float zoomTime,
                              int32_t outerHalfTurns, int32_t innerHalfTurns,
                              float rotationAngle, float rotationTime, float motionTime) {
  const double e1 = KaleidoEase(t, rotationTime);
  const double e2 = KaleidoEase(t, motionTime);
  const double e3 = KaleidoEase(t, zoomTime);
  // The bell of the zoom window: 0 at both its ends, 1 in its middle.
  const float v = float(std::sin(e3 * Pi));
  KaleidoSample s{};
  s.rotate = float(double(innerHalfTurns) * e1 * Pi);
  s.turn = float(std::sin(e1 * Pi) * double(rotationAngle) + double(outerHalfTurns) * 180.0 * e1);
  s.zoom = ZoomOf(v, zoomAmount);
  s.scale = ZoomOf(v, innerZoomAmount);
  s.drift = float(e2);
  return s;
}

KaleidoOffset KaleidoMotionOffset(int32_t mode, float drift, double W, double H) {
  if (mode < 0 || mode >= KaleidoMotionCount) return {};
  const KaleidoMotion& m = KaleidoMotions[mode];
  return {float(m.startX * W), float(m.startY * H), float(m.driftX * drift * W),
          float(m.driftY * drift * H)};
}

void KaleidoWipePoint(float ratio, float angle, float flipAX, float flipAY, float pt2[2]) {
  const float halfDiagonal = float(std::sqrt(double(ratio * ratio + 1.0f)));
  float px = std::cos(angle) * halfDiagonal, py = std::sin(angle) * halfDiagonal;
  px = std::clamp(px, -ratio, ratio);
  py = std::clamp(py, -1.0f, 1.0f);
  pt2[0] = flipAX == 1.0f ? -px : px;
  pt2[1] = flipAY == 1.0f ? -py : py;
}

RenderErrorCode KaleidoWipePass(GlContextSlot* slots, int32_t slotIndex,
                                ShaderProgramRecord* program, uint32_t flags, uint32_t clipA,
                                uint32_t clipB, uint32_t target, int32_t width, int32_t height,
                                float pixelAspect, float, float flipAX, float flipAY,
                                float flipBX, float flipBY, float wipe, float feather,
                                float angle) {
  KaleidoWipeShaders& u = KaleidoWipeTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    gl.glUseProgram(prog);

    const float ratio = KaleidoRatio(width, height, pixelAspect);
    float pt2[2];
    KaleidoWipePoint(ratio, angle, flipAX, flipAY, pt2);
    gl.glUniform1f(CachedUniform(gl, prog, u.time, "time"), wipe);
    gl.glUniform1f(CachedUniform(gl, prog, u.myratio, "myratio"), ratio);
    gl.glUniform2f(CachedUniform(gl, prog, u.pt2, "pt2"), pt2[0], pt2[1]);
    gl.glUniform2f(CachedUniform(gl, prog, u.flipA, "flipA"), flipAX, flipAY);
    gl.glUniform2f(CachedUniform(gl, prog, u.flipB, "flipB"), flipBX, flipBY);
    // Never quite 0: the shader's ramp keeps a width.
    gl.glUniform1f(CachedUniform(gl, prog, u.feather, "feather"), feather * 1.9999f + 0.0001f);
    BindSampler(gl, CachedUniform(gl, prog, u.tex1, "tex1"), 1, clipB);
    BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, clipA);
    DrawFullFrame(width, height, ShadedFrame);
  };
  return RunShaderPass(u, KaleidoWipePassBase, true, slots, slotIndex, program, flags, draw);
}

RenderErrorCode KaleidoMeshPass(GlContextSlot* slots, int32_t slotIndex,
                                ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                uint32_t target, int32_t width, int32_t height, float pixelAspect,
                                uint32_t, uint32_t, float blurAmount, int32_t segments,
                                float progress, int32_t sampleCount, float zoomAmount,
                                float innerZoomAmount, float centerX, float centerY,
                                float zoomTime, int32_t outerHalfTurns, int32_t innerHalfTurns,
                                float rotationAngle, float rotationTime, int32_t motionMode,
                                float motionTime, uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  KaleidoMeshShaders& u = KaleidoMeshTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    const float ratio = KaleidoRatio(width, height, pixelAspect);
    gl.glUniform1f(CachedUniform(gl, prog, u.myratio, "myratio"), ratio);
    gl.glUniform2f(CachedUniform(gl, prog, u.texturecenter, "texturecenter"), centerX, centerY);
    const GLint zoom = CachedUniform(gl, prog, u.zoom, "zoom");
    const GLint scale = CachedUniform(gl, prog, u.scale, "scale");
    const GLint rotate = CachedUniform(gl, prog, u.rotate, "rotate");
    BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, source);

    SetPerspectiveView(width, height, ratio, 0.15, 800.0);

    // Colour and alpha of all samples add up; the resolve divides by their count.
    EnableAdditiveBlending(gl);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const float shutter = blurAmount * 0.06f;
    const float weight = 1.0f / float(sampleCount);
    glColor4f(weight, 0.0f, 0.0f, weight);
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);

    const KaleidoCell cell = KaleidoCellOf(ratio, segments);
    const double W = cell.K, H = cell.K / double(ratio);
    // At z = -4 the 90-degree view is 8 high and 8r wide: this makes wedge 0's picture, K by
    // K / r model units, fill the frame exactly.
    const float fill = float(8.0 * double(ratio) / cell.K);
    glScalef(fill, fill, 1.0f);
    glBindTexture(GL_TEXTURE_2D, source);

    const float cx = float(cell.CX), cy = float(cell.CY), step = float(2.0 * cell.X);
    const GLsizei fanVertices = segments + 6;
    const bool moves = motionMode > KaleidoMotionNone && motionMode < KaleidoMotionCount;
    // Places every cell of the grid with the modelview, as the sample draws it, and calls
    // draw(row, column) for it.
    auto forEachCell = [&](const KaleidoOffset& offset, auto draw) {
      for (int32_t row = -KaleidoGridRows; row <= KaleidoGridRows; ++row) {
        glPushMatrix();
        if (moves) {
          if (KaleidoMotions[motionMode].hasStart)
            glTranslatef(offset.startX, offset.startY, 0.0f);
          glTranslatef(offset.driftX, offset.driftY, 0.0f);
        }
        glTranslatef(0.0f, step * float(row), 0.0f);
        // Every cell mirrored about the horizontal line through its fan centre.
        glTranslatef(-cx, -cy, 0.0f);
        glScalef(1.0f, -1.0f, 1.0f);
        glTranslatef(cx, cy, 0.0f);
        for (int32_t column = -KaleidoGridColumns; column <= KaleidoGridColumns; ++column) {
          glPushMatrix();
          glTranslatef(step * float(column), 0.0f, 0.0f);
          draw(row, column);
          glPopMatrix();
        }
        glPopMatrix();
      }
    };

    // Cells side by side meet only within rounding: each is placed by a modelview of its own, so
    // a pixel centre on a shared side can fall inside both cells, or inside neither, and one
    // sample would then add that pixel twice or leave it out (alpha 1 +- 1 / n, or a hole with
    // one sample). A depth buffer marks what the sample has written: every fragment has depth 0
    // (the depth range), so the depth test lets each pixel take the first fragment of a sample and
    // no later one. After the cells, their outlines go over the sample's pixels that no cell
    // covered: a line along a side reaches every pixel centre that lies on it, and reads the
    // picture as the cells do there, since the sides are mirror lines of the pattern.
    RenderErrorCode code = RenderOk;
    const uint32_t mask = AttachSampleMask(gl, width, height, &code);

    const float t0 = (2.0f * shutter + 1.0f) * progress - shutter;
    for (int32_t i = 0; code == RenderOk && float(i) < float(sampleCount); ++i) {
      glPushMatrix();
      const KaleidoSample s = KaleidoSampleAt(
          KaleidoSampleTime(t0, shutter, i, sampleCount), zoomAmount, innerZoomAmount, zoomTime,
          outerHalfTurns, innerHalfTurns, rotationAngle, rotationTime, motionTime);
      gl.glUniform1f(rotate, s.rotate);
      glRotatef(s.turn, 0.0f, 0.0f, 1.0f);
      gl.glUniform1f(zoom, s.zoom);
      gl.glUniform1f(scale, s.scale);
      const KaleidoOffset offset = KaleidoMotionOffset(motionMode, s.drift, W, H);
      if (mask != 0) glClear(GL_DEPTH_BUFFER_BIT);
      forEachCell(offset, [&](int32_t, int32_t) {
        gl.glDrawRangeElements(GL_TRIANGLE_FAN, 0, GLuint(fanVertices), fanVertices,
                               GL_UNSIGNED_INT, nullptr);
      });
      if (mask != 0) {
        // The motion's translations, as the rows apply them.
        const bool starts = moves && KaleidoMotions[motionMode].hasStart;
        const double moveX = moves ? double(offset.driftX) + (starts ? offset.startX : 0.0) : 0.0;
        const double moveY = moves ? double(offset.driftY) + (starts ? offset.startY : 0.0) : 0.0;
        const KaleidoView view =
            KaleidoViewOf(s, fill, cell.X, ratio, height, moveX - double(cx), moveY - double(cy));
        forEachCell(offset, [&](int32_t row, int32_t column) {
          if (!view.Sees(double(step) * column, double(step) * row)) return;
          // The fan's vertices after its centre run round its border and back to rim point 0.
          gl.glDrawRangeElements(GL_LINE_STRIP, 1, GLuint(fanVertices - 1), fanVertices - 1,
                                 GL_UNSIGNED_INT, reinterpret_cast<const void*>(sizeof(uint32_t)));
        });
      }
      glPopMatrix();
    }
    DetachSampleMask(gl, mask);
    EndMeshDraw(gl);
    glFlush();
    glDisable(GL_BLEND);
    return code;
  };
  return RunShaderPass(u, KaleidoMeshPassBase, true, slots, slotIndex, program, flags, draw);
}
