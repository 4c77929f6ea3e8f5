/*
 * Builds each GL test's environment: a 50x50 window with a GL-capable pixel format, a context made
 * current on the calling thread, a function table loaded into slot 0, and a generated framebuffer
 * bound as the draw target. The texture helpers create RGBA32F or depth textures through
 * CreateTexture and record every id, so TearDown can delete them while the context still exists.
 * After that, the framebuffer, context, device context and window are released in reverse order of
 * creation. The compat layer is reset both before and after, so no test inherits another's
 * injected faults or replaced strings.
 */
#include "tests/render/gl_fixture.h"

#include "compat_control.h"
#include "compat_gl_control.h"
#include "framework/render/textures.h"

void ResetCompat() {
  CompatReset();
  CompatGlReset();
}

// Value i of n is scale * i / n. For a 2x1 texture (8 floats, scale 1) the values run 0, 0.125, …,
// 0.875 and never reach scale.
std::vector<float> DistinctTexels(int32_t w, int32_t h, float scale) {
  std::vector<float> v(size_t(w) * h * 4);
  for (size_t i = 0; i < v.size(); ++i) v[i] = scale * float(i) / float(v.size());
  return v;
}

void GlTest::SetUp() {
  ResetCompat();
  window_ = CreateWindowExW(0, L"STATIC", L"test", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                            nullptr);
  dc_ = GetDC(window_);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_SUPPORT_OPENGL;
  // A fatal assertion in SetUp keeps the test body from running without a usable GL pixel format.
  ASSERT_TRUE(SetPixelFormat(dc_, ChoosePixelFormat(dc_, &pfd), &pfd));
  context_ = wglCreateContext(dc_);
  ASSERT_TRUE(context_);
  ASSERT_TRUE(wglMakeCurrent(dc_, context_));
  LoadGlFunctionTable(&slots[0]);
  slots[0].functions.glGenFramebuffersEXT(1, &framebuffer);
  slots[0].functions.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  slots[0].framebuffer = framebuffer;
}

void GlTest::TearDown() {
  // The textures are deleted while the context is still current; the emptiness check avoids a
  // zero-count call.
  if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
  uint32_t renderbuffer = 0;
  // Only the slot's framebuffer is released here; the renderbuffer argument is a local holding 0.
  ReleaseFramebuffer(slots, 0, renderbuffer, slots[0].framebuffer);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context_);
  ReleaseDC(window_, dc_);
  DestroyWindow(window_);
  ResetCompat();
}

uint32_t GlTest::FloatTarget(int32_t w, int32_t h) {
  uint32_t t = 0;
  CreateTexture(slots, 0, &t, w, h, GL_RGBA32F, nullptr, 0, GL_NEAREST, GL_NEAREST,
                GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  textures.push_back(t);
  // Attaching the texture makes it what later draws write and what ReadRgba reads back.
  slots[0].functions.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                               GL_TEXTURE_2D, t, 0);
  return t;
}

uint32_t GlTest::FloatTexture(int32_t w, int32_t h, const std::vector<float>& rgba, GLenum filter,
                              GLenum wrap) {
  uint32_t t = 0;
  // The row pitch is four 4-byte floats per texel, so a 7-texel-wide texture passes 112 bytes.
  CreateTexture(slots, 0, &t, w, h, GL_RGBA32F, rgba.data(), w * 16, filter, filter, wrap, wrap);
  textures.push_back(t);
  return t;
}

uint32_t GlTest::PlainTexture(int32_t w, int32_t h, const std::vector<float>& colour, GLenum filter,
                              GLenum wrap) {
  std::vector<float> rgba;
  // The colour is appended once per texel, so a 2x2 texture with a four-float colour yields 16
  // floats.
  for (int32_t i = 0; i < w * h; ++i) rgba.insert(rgba.end(), colour.begin(), colour.end());
  return FloatTexture(w, h, rgba, filter, wrap);
}

uint32_t GlTest::DepthTexture(int32_t w, int32_t h, GLenum wrap) {
  uint32_t t = 0;
  CreateTexture(slots, 0, &t, w, h, GlFormatDepth, nullptr, 0, GL_NEAREST, GL_NEAREST, wrap, wrap);
  textures.push_back(t);
  return t;
}

std::vector<float> GlTest::ReadRgba(int32_t w, int32_t h) {
  std::vector<float> pixels(size_t(w) * h * 4);
  // This reads from `framebuffer`, so it returns whichever texture FloatTarget last attached.
  ReadTargetPixels(slots, 0, framebuffer, w, h, GL_RGBA32F, pixels.data(), w * 16);
  return pixels;
}
