#include "effects/page_peel/page_peel_mesh.h"

#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "page_peel_shaders.h"

namespace {

// The page lies this far in front of the eye; scaled by (4, 4, 1) its +-4 units then fill the
// 90-degree view.
constexpr float PageDepth = -16.0f;

struct PagePeelMeshShaders {
  const char* vertexSource;
  const char* fragmentSource;
  // Uniform locations, in the order they are cached.
  GLint timev, myratio, desaturate, backcolor, backcoloramount, renderface, vAngle, circumference,
      lightingEffect, tex0;
};
PagePeelMeshShaders PagePeelMeshTexts{kPagePeelMeshVert, kPagePeelMeshFrag, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1};

// The page's vertex and index arrays; every frame runs under RenderMutex, so one builder at a
// time fills them.
MeshVertex PageVertices[PagePeelMeshVertexCapacity];
uint32_t PageIndices[PagePeelMeshVertexCapacity];

// The page lies at PageDepth; its colour is the grid point's place on the page, (i / columns,
// j / rows), opaque.
void PlaceOnPage(MeshVertex& v, int32_t i, int32_t j, int32_t rows, int32_t columns, bool) {
  v.position[2] = PageDepth;
  v.colour[0] = float(double(i) / columns);
  v.colour[1] = float(double(j) / rows);
  v.colour[3] = 1.0f;
}

}  // namespace

int32_t PagePeelBuildMesh(GlContextSlot* slots, int32_t slotIndex, int32_t width, int32_t height,
                          float pixelAspect, float angle, int32_t rows, int32_t columns,
                          uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  return BuildRotatedGrid(slots, slotIndex, width, height, pixelAspect, angle, rows, columns,
                          PageVertices, PageIndices, PagePeelMeshVertexCapacity, PlaceOnPage,
                          vertexBuffer, indexBuffer);
}

PagePeelSampleWindow PagePeelWindowOf(float progress, float blurAmount) {
  const float k = float(double(blurAmount) * 0.03);
  return {k, float((1.0 + 2.0 * double(k)) * double(progress) - double(k))};
}

PagePeelSample PagePeelSampleAt(const PagePeelSampleWindow& window, int32_t i,
                                int32_t sampleCount, float angle, float animationAngle) {
  double x = double(window.t0) + (double(float(i)) + 0.5) * double(window.k) / sampleCount;
  if (x > 1.0) x = 1.0;
  if (x < 0.0) x = 0.0;
  const float timev = float(x);
  return {timev, float(double(timev) * double(animationAngle) + double(angle))};
}

RenderErrorCode PagePeelMeshPass(GlContextSlot* slots, int32_t slotIndex,
                                 ShaderProgramRecord* program, uint32_t flags,
                                 uint32_t frontTexture, uint32_t underlayTexture,
                                 uint32_t depthTexture, uint32_t target, int32_t width,
                                 int32_t height, float pixelAspect, int32_t sampleCount,
                                 float blurAmount, int32_t rows, int32_t columns, float progress,
                                 uint32_t* vertexBuffer, uint32_t* indexBuffer, float angle,
                                 float animationAngle, float radius, float colorize,
                                 float lighting, float backRed, float backGreen, float backBlue,
                                 float desaturate, int32_t renderFace) {
  PagePeelMeshShaders& u = PagePeelMeshTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    const bool front = renderFace == PagePeelFrontRun;
    AttachTarget(gl, target);
    if (front)
      gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                   depthTexture, 0);
    gl.glUseProgram(prog);

    const float ratio = float(width) * pixelAspect / float(height);
    const GLint timev = CachedUniform(gl, prog, u.timev, "timev");
    gl.glUniform1f(CachedUniform(gl, prog, u.myratio, "myratio"), ratio);
    gl.glUniform1f(CachedUniform(gl, prog, u.desaturate, "desaturate"), desaturate);
    gl.glUniform3f(CachedUniform(gl, prog, u.backcolor, "backcolor"), backRed, backGreen,
                   backBlue);
    gl.glUniform1f(CachedUniform(gl, prog, u.backcoloramount, "backcoloramount"), colorize);
    gl.glUniform1f(CachedUniform(gl, prog, u.renderface, "renderface"), float(renderFace));
    const GLint vAngle = CachedUniform(gl, prog, u.vAngle, "V_angle");
    gl.glUniform1f(CachedUniform(gl, prog, u.circumference, "Circumference"),
                   float(2.0 * double(radius)));
    // Only the turned-over side is lit; the front keeps the clip's own colours.
    gl.glUniform1f(CachedUniform(gl, prog, u.lightingEffect, "LightingEffect"),
                   front ? 0.0f : lighting);
    BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, frontTexture);

    SetPerspectiveView(width, height, ratio, 0.15, 900.0);
    glShadeModel(GL_SMOOTH);

    // The page at rest presents back faces (its strips wind clockwise on screen), so the front
    // run keeps back faces and the back run keeps only what has turned over.
    if (front) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LESS);
    }
    glEnable(GL_CULL_FACE);
    glCullFace(front ? GL_FRONT : GL_BACK);
    // Every sample adds to what the target already holds.
    EnableAdditiveBlending(gl);

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScalef(4.0f, 4.0f, 1.0f);

    const PagePeelSampleWindow window = PagePeelWindowOf(progress, blurAmount);
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);
    for (int32_t i = 0; i < sampleCount; ++i) {
      if (front) glClear(GL_DEPTH_BUFFER_BIT);
      const PagePeelSample s = PagePeelSampleAt(window, i, sampleCount, angle, animationAngle);
      gl.glUniform1f(timev, s.timev);
      gl.glUniform1f(vAngle, s.vAngle);
      glBindTexture(GL_TEXTURE_2D, frontTexture);
      for (int32_t r = 0; r < rows; ++r) DrawMeshRow(gl, rows, columns, r);
      if (front) {
        // The same page at rest, showing the underlay: the depth test LESS keeps it out wherever
        // the page's surface lies at the same depth or nearer.
        gl.glUniform1f(timev, 0.0f);
        gl.glUniform1f(vAngle, 0.0f);
        glBindTexture(GL_TEXTURE_2D, underlayTexture);
        for (int32_t r = 0; r < rows; ++r) DrawMeshRow(gl, rows, columns, r);
      }
    }
    EndMeshDraw(gl);
    glFlush();
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    if (front)
      gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0,
                                   0);
  };
  return RunShaderPass(u, PagePeelMeshPassBase, false, slots, slotIndex, program, flags, draw);
}
