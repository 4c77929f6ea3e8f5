/*
 * Runs two measuring shader passes, each drawing into a single-channel mask texture that is
 * created for one draw and deleted after it. ContentBoundsPass renders a source texture into the
 * mask, reads it back into a row-padded buffer, and splits the bounding-box search over four
 * scanner functions on their own threads. EmptinessQueryPass draws with every write masked off and
 * counts passing samples with occlusion queries. Both hand a draw lambda to RunShaderPass with
 * their own MeasureShaders record, whose tex0 field keeps the sampler location once it has been
 * looked up. BeginMeasureDraw and EndMeasureDraw bracket each draw's GL state.
 */
#include "framework/render/measure_passes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/host/booooost.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "framework_shaders.h"
#include "measure_shaders.h"

namespace {

struct MeasureShaders {
  const char* vertexSource;
  const char* fragmentSource;
  // Cached tex0 uniform location; -1 means not looked up yet, so the first CachedUniform call
  // fills it and later draws reuse it.
  GLint tex0;
};
MeasureShaders ContentBoundsTexts{kFullFrameVert, kContentBoundsFrag, -1};
MeasureShaders EmptinessQueryTexts{kFullFrameVert, kEmptinessQueryFrag, -1};

// The pass's program with the source bound as tex0 on unit 0, into a temporary 8-bit mask
// attached as the target, under the full-frame projection with smooth shading.
void BeginMeasureDraw(const GlFunctionTable& gl, ShaderProgramRecord* program,
                      MeasureShaders& shaders, uint32_t source, int32_t width, int32_t height,
                      uint32_t mask) {
  // The mask goes on the colour attachment before anything else, so the glClear and draw that
  // follow land in it rather than in the previously attached texture.
  AttachTarget(gl, mask);
  gl.glUseProgram(program->program);
  BindSampler(gl, CachedUniform(gl, program->program, shaders.tex0, "tex0"), 0, source);
  // Aspect 1, near plane 1 and far plane 200: under the 90-degree view the full-frame quad at z =
  // -1 fills the viewport.
  SetFullFrameProjection(width, height, 200.0);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_BLEND);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// Colour and depth writes back on; depth, stencil and alpha tests off.
void EndMeasureDraw() {
  // Restores the colour and depth write masks that both passes narrow, so later draws in this
  // context write every channel and depth again.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_ALPHA_TEST);
}

uint32_t MakeMask(GlContextSlot* slots, int32_t slotIndex, int32_t width, int32_t height) {
  uint32_t mask = 0;
  // One byte of red per pixel, no initial data, and nearest filtering so mask values are never
  // blended.
  CreateTexture(slots, slotIndex, &mask, width, height, GL_R8, nullptr, 0, GL_NEAREST, GL_NEAREST,
                GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT);
  return mask;
}

using Scanner = void (*)(const uint8_t*, int32_t, int32_t, int32_t, int32_t*);

// The four scanners in parallel, started and joined in the order top, bottom, left, right. A
// scanner whose thread cannot be started runs on this thread instead.
void ScanBounds(const uint8_t* mask, int32_t stride, int32_t width, int32_t height,
                int32_t* bounds[4]) {
  // Index i of this array matches bounds[i], so the caller's order top, bottom, left, right
  // decides which pointer each scanner writes.
  const Scanner scanners[4] = {FindContentTop, FindContentBottom, FindContentLeft,
                               FindContentRight};
  booooost::thread threads[4];
  for (int i = 0; i < 4; ++i) {
    try {
      // Each thread writes a different int32_t and only reads the mask, so the four need no
      // locking.
      threads[i] = booooost::thread(scanners[i], mask, stride, width, height, bounds[i]);
    } catch (const booooost::thread_resource_error&) {
      scanners[i](mask, stride, width, height, bounds[i]);
    }
  }
  // A slot whose thread threw was never started and stays non-joinable; the check skips it.
  for (booooost::thread& thread : threads)
    if (thread.joinable()) thread.join();
}

}  // namespace

int32_t ContentMaskStride(int32_t width) {
  // Example: width 100 gives ceil(6.25) = 7 blocks of 16, so a stride of 112; width 0 gives 0.
  return int32_t(std::ceil(float(width) * 0.0625f) * 16.0f);
}

void FindContentTop(const uint8_t* mask, int32_t stride, int32_t width, int32_t height,
                    int32_t* top) {
  *top = height;
  // Stops at the first row holding any non-zero byte; with none, the start value height remains.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (mask[ptrdiff_t(y) * stride + x]) {
        *top = y;
        return;
      }
}

void FindContentBottom(const uint8_t* mask, int32_t stride, int32_t width, int32_t height,
                       int32_t* bottom) {
  *bottom = 0;
  // Scans from the last row upward; a hit at row y gives y + 1, so content only in row 0 gives
  // bottom 1.
  for (int32_t y = height - 1; y >= 0; --y)
    for (int32_t x = 0; x < width; ++x)
      if (mask[ptrdiff_t(y) * stride + x]) {
        *bottom = y + 1;
        return;
      }
}

void FindContentLeft(const uint8_t* mask, int32_t stride, int32_t width, int32_t height,
                     int32_t* left) {
  *left = width;
  // Each row is checked only left of the best column so far, and break ends just that row.
  // Example: a hit at x 5 in row 0 limits row 1 to x 0 to 4.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < *left; ++x)
      if (mask[ptrdiff_t(y) * stride + x]) {
        *left = x;
        break;
      }
}

void FindContentRight(const uint8_t* mask, int32_t stride, int32_t width, int32_t height,
                      int32_t* right) {
  *right = 0;
  // With no width there are no columns to scan, so right stays 0.
  if (width < 1) return;
  // Each row is scanned from the right edge down to the best bound so far, so a row after a hit
  // costs at most width - right reads.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = width - 1; x >= *right; --x)
      if (mask[ptrdiff_t(y) * stride + x]) {
        *right = x + 1;
        break;
      }
}

RenderErrorCode ContentBoundsPass(GlContextSlot* slots, int32_t slotIndex,
                                  ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                  int32_t width, int32_t height, uint32_t framebuffer,
                                  uint8_t* empty, int32_t* top, int32_t* bottom, int32_t* left,
                                  int32_t* right) {
  MeasureShaders& shaders = ContentBoundsTexts;
  // The second argument, a program id, is not read; the draw uses program->program.
  const auto draw = [&](const GlFunctionTable& gl, uint32_t) {
    uint32_t maskTexture = MakeMask(slots, slotIndex, width, height);
    BeginMeasureDraw(gl, program, shaders, source, width, height, maskTexture);
    // Clears the mask to zero, so texels the quad does not write read back as no content.
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_ALPHA_TEST);
    // Only red, the mask's one channel, is written.
    glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
    DrawFullFrameQuad();
    glFlush();
    EndMeasureDraw();

    // The readback uses the padded stride. A non-positive height gives rows = 0.
    const int32_t stride = ContentMaskStride(width);
    const size_t rows = height > 0 ? size_t(height) : 0;
    // The extra byte keeps the requested size non-zero when rows or stride is 0.
    auto* mask = static_cast<uint8_t*>(std::malloc(size_t(stride) * rows + 1));
    if (mask) {
      // The bytes past the width are never drawn: they read as no content. A mask narrower
      // than 16 bytes (no width at all) has no such tail.
      if (stride >= 16)
        for (size_t y = 0; y < rows; ++y) std::memset(mask + (y + 1) * size_t(stride) - 16, 0, 16);
      // Reads the red channel of width x height pixels into the buffer, with rows placed stride
      // bytes apart.
      ReadTargetPixels(slots, slotIndex, framebuffer, width, height, GL_RED, mask, stride);
      bool isEmpty = false;
      if (top && bottom && left && right) {
        int32_t* bounds[4] = {top, bottom, left, right};
        ScanBounds(mask, stride, width, height, bounds);
        // No content leaves top = height, bottom = 0, left = width and right = 0. For example,
        // 1080 > 0 and 1920 > 0, so either test marks the mask empty. Any hit gives bottom > top
        // and right > left.
        isEmpty = *bottom < *top || *left > *right;
      }
      if (empty) *empty = isEmpty ? 1 : 0;
      std::free(mask);
    }
    // The mask texture lives only for this draw.
    glDeleteTextures(1, &maskTexture);
  };
  return RunShaderPass(shaders, ContentBoundsPassBase, false, slots, slotIndex, program, flags,
                       draw);
}

RenderErrorCode EmptinessQueryPass(GlContextSlot* slots, int32_t slotIndex,
                                   ShaderProgramRecord* program, uint32_t flags,
                                   uint32_t textureA, uint32_t textureB, int32_t width,
                                   int32_t height, int32_t, uint8_t* aEmpty, uint8_t* bEmpty) {
  MeasureShaders& shaders = EmptinessQueryTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t) {
    uint32_t maskTexture = MakeMask(slots, slotIndex, width, height);
    BeginMeasureDraw(gl, program, shaders, textureA, width, height, maskTexture);
    // Colour and depth writes are masked off below: the queries only count samples, and nothing
    // lands in the mask.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_ALPHA_TEST);
    // Only fragments with alpha above 0 survive to be counted by GL_SAMPLES_PASSED.
    glAlphaFunc(GL_GREATER, 0.0f);
    GLuint queries[2] = {0, 0};
    // Both query ids are generated even when a texture id is 0; the skipped query is never begun
    // or read.
    gl.glGenQueries(2, queries);
    const uint32_t textures[2] = {textureA, textureB};
    for (int i = 0; i < 2; ++i) {
      if (!textures[i]) continue;
      // Rebinds on unit 0, which BeginMeasureDraw left active with tex0 pointing at it.
      glBindTexture(GL_TEXTURE_2D, textures[i]);
      gl.glBeginQuery(GL_SAMPLES_PASSED, queries[i]);
      DrawFullFrameQuad();
      gl.glEndQuery(GL_SAMPLES_PASSED);
    }
    glFlush();
    GLuint counts[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      if (!textures[i]) continue;
      // Spins until GL reports the result ready; the glFlush above has already submitted the
      // draws.
      GLint available = 0;
      while (!available) gl.glGetQueryObjectiv(queries[i], GL_QUERY_RESULT_AVAILABLE, &available);
      gl.glGetQueryObjectuiv(queries[i], GL_QUERY_RESULT, &counts[i]);
    }
    gl.glDeleteQueries(2, queries);
    EndMeasureDraw();
    if (aEmpty) *aEmpty = counts[0] == 0;
    if (bEmpty) *bEmpty = counts[1] == 0;
    glDeleteTextures(1, &maskTexture);
  };
  return RunShaderPass(shaders, EmptinessQueryPassBase, false, slots, slotIndex, program, flags,
                       draw);
}
