// CreateTexture's format codes and mipmap rule, ReadTargetPixels' layouts, ReleaseFramebuffer.
#include <cstring>
#include <vector>

#include "framework/render/textures.h"
#include "sdk/premiere_types.h"
#include "tests/render/gl_fixture.h"

namespace {

// Binds the texture to GL_TEXTURE_2D in the current context and reads one level's parameter; a
// level that was never allocated reports width 0, which the mipmap test depends on.
GLint LevelParameter(uint32_t texture, GLint level, GLenum name) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
  return value;
}

// One row: the code given to CreateTexture, whether pixels come with it, and the internal format
// GL must then report.
struct FormatCase {
  uint32_t code;
  bool withData;
  GLint internalFormat;
};

// Host pixel format codes and raw GL enums share one table; the 8-bit code gives GL_RGBA only when
// data is uploaded, GL_RED turns into GL_R32F, and an unknown code falls back to GL_RGBA.
const FormatCase kFormats[] = {
    {PrPixelFormat_BGRA_4444_8u, true, GL_RGBA},  // uploaded as 8-bit BGRA
    {PrPixelFormat_BGRA_4444_8u, false, GL_RGBA16F},  // an 8-bit job works in half float
    {PrPixelFormat_BGRA_4444_32f, true, GL_RGBA32F},
    {PrPixelFormat_BGRA_4444_32f, false, GL_RGBA32F},
    {GL_RGBA16F, false, GL_RGBA16F},
    {GL_RGBA32F, false, GL_RGBA32F},
    {GL_R8, false, GL_R8},
    {GL_R16F, false, GL_R16F},
    {GL_RED, false, GL_R32F},
    {0x12345678, false, GL_RGBA},
};

class TextureFormatTest : public GlTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(TextureFormatTest, CodeSelectsTheInternalFormat) {
  // 4 x 2 texels at 16 bytes each covers the widest format, 32-bit float RGBA.
  std::vector<uint8_t> pixels(4 * 2 * 16, 0);
  uint32_t t = 0;
  EXPECT_EQ(CreateTexture(slots, 0, &t, 4, 2, GetParam().code,
                          GetParam().withData ? pixels.data() : nullptr, 0, GL_NEAREST, GL_NEAREST,
                          GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE),
            0);
  textures.push_back(t);
  EXPECT_EQ(LevelParameter(t, 0, GL_TEXTURE_INTERNAL_FORMAT), GetParam().internalFormat);
  EXPECT_EQ(LevelParameter(t, 0, GL_TEXTURE_WIDTH), 4);
}

INSTANTIATE_TEST_SUITE_P(Codes, TextureFormatTest, testing::ValuesIn(kFormats));

// Mipmaps are made only from pixels: given data, or a bound unpack buffer.
TEST_F(GlTest, MipmapRuleNeedsPixelsAndAMipmapFilter) {
  // 8 x 8 float RGBA texels; 8 * 16 = 128 is one packed row in bytes.
  std::vector<float> pixels(8 * 8 * 4, 0.5f);
  auto levelOneWidth = [&](const void* data, GLenum mag, GLenum min) {
    uint32_t t = 0;
    CreateTexture(slots, 0, &t, 8, 8, PrPixelFormat_BGRA_4444_32f, data, 8 * 16, mag, min,
                  GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    textures.push_back(t);
    return LevelParameter(t, 1, GL_TEXTURE_WIDTH);
  };
  // Level 1 of an 8-wide texture is 4 wide when mipmaps were made and 0 when they were not.
  EXPECT_EQ(levelOneWidth(pixels.data(), GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR), 4);
  EXPECT_EQ(levelOneWidth(nullptr, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR), 0);
  EXPECT_EQ(levelOneWidth(pixels.data(), GL_LINEAR, GL_LINEAR), 0);
  // The rule also looks at the magnification filter.
  EXPECT_EQ(levelOneWidth(pixels.data(), GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR), 4);

  const GlFunctionTable& gl = slots[0].functions;
  uint32_t buffer = 0;
  // A buffer bound to GL_PIXEL_UNPACK_BUFFER turns the null data pointer into offset 0 in that
  // buffer, so the texture does get pixels and its mipmaps are made.
  gl.glGenBuffers(1, &buffer);
  gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
  gl.glBufferData(GL_PIXEL_UNPACK_BUFFER, pixels.size() * sizeof(float), pixels.data(),
                  GL_STREAM_COPY);
  EXPECT_EQ(levelOneWidth(nullptr, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST), 4);
  // Unbind the buffer before deleting it; if it stayed bound, later uploads in this context would
  // read from it.
  gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  gl.glDeleteBuffers(1, &buffer);
}

// A frame with padded rows goes up and comes back with the same code and row bytes: row 0 at row
// 0, the padding untouched.
TEST_F(GlTest, UploadAndReadbackKeepRowOrder) {
  for (const uint32_t code : {PrPixelFormat_BGRA_4444_32f, PrPixelFormat_BGRA_4444_8u}) {
    const int32_t w = 5, h = 3;
    const int32_t bpp = code == PrPixelFormat_BGRA_4444_32f ? 16 : 4;
    // Each row carries two texels of padding: 8-bit gives 5 * 4 + 8 = 28 bytes, 20 of them
    // picture; float gives 80 + 32 = 112.
    const int32_t rowBytes = w * bpp + 2 * bpp;
    std::vector<uint8_t> in(size_t(rowBytes) * h), out(in.size(), 0xEE);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          uint8_t* p = &in[size_t(y) * rowBytes + size_t(x) * bpp];
          if (bpp == 16) {
            // y * 100 + x * 10 + c is at most 243, and dividing by 256 keeps every value exact in
            // float and below 1.
            const float v = float(y * 100 + x * 10 + c) / 256.0f;
            std::memcpy(p + c * 4, &v, 4);
          } else {
            // The largest value is 2 * 60 + 4 * 10 + 3 = 163, so no value wraps, and each channel
            // of a texel differs from the others.
            p[c] = uint8_t(y * 60 + x * 10 + c);
          }
        }
    uint32_t t = 0;
    CreateTexture(slots, 0, &t, w, h, code, in.data(), rowBytes, GL_NEAREST, GL_NEAREST,
                  GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    textures.push_back(t);
    // The texture becomes colour attachment 0 of the bound framebuffer, so the readback returns
    // the pixels just uploaded.
    slots[0].functions.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_TEXTURE_2D, t, 0);
    EXPECT_EQ(ReadTargetPixels(slots, 0, framebuffer, w, h, code, out.data(), rowBytes), 0);
    for (int32_t y = 0; y < h; ++y) {
      const size_t row = size_t(y) * rowBytes;
      // Only the picture bytes of each row are compared; the padding must keep its 0xEE, which
      // shows the readback honours rowBytes in both directions.
      EXPECT_EQ(std::memcmp(&out[row], &in[row], size_t(w) * bpp), 0) << "row " << y;
      for (int32_t b = w * bpp; b < rowBytes; ++b) EXPECT_EQ(out[row + b], 0xEE);
    }
  }
}

TEST_F(GlTest, RowBytesZeroPacksRowsByTheWidth) {
  // Floats 0 to 23 in order; with row bytes 0, row 1 starts at float 12, byte 3 * 16 = 48.
  const float pixels[3 * 2 * 4] = {0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f,
                                   12.f, 13.f, 14.f, 15.f, 16.f, 17.f, 18.f, 19.f, 20.f, 21.f,
                                   22.f, 23.f};
  uint32_t t = 0;
  CreateTexture(slots, 0, &t, 3, 2, GL_RGBA32F, pixels, 0, GL_NEAREST, GL_NEAREST,
                GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  textures.push_back(t);
  slots[0].functions.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                               GL_TEXTURE_2D, t, 0);
  EXPECT_EQ(ReadRgba(3, 2), std::vector<float>(pixels, pixels + 24));
}

// GL_RED reads one byte per texel at alignment 1 and leaves the unpack row length alone.
TEST_F(GlTest, RedReadbackPacksBytesAtRowBytes) {
  const uint8_t mask[4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint32_t t = 0;
  CreateTexture(slots, 0, &t, 4, 3, GL_R8, mask, 4, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE,
                GL_CLAMP_TO_EDGE);
  textures.push_back(t);
  slots[0].functions.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                               GL_TEXTURE_2D, t, 0);
  // This unpack setting is unrelated to the readback: the readback must not depend on it and must
  // leave it as it was.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
  std::vector<uint8_t> out(5 * 3, 0xEE);
  // Rows of 4 bytes land 5 bytes apart, so the fifth byte of each row stays 0xEE, as the expected
  // vector shows.
  ReadTargetPixels(slots, 0, framebuffer, 4, 3, GL_RED, out.data(), 5);
  const std::vector<uint8_t> expected = {1, 2, 3, 4, 0xEE, 5, 6, 7, 8, 0xEE, 9, 10, 11, 12, 0xEE};
  EXPECT_EQ(out, expected);
  GLint unpackRowLength = 0;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
  EXPECT_EQ(unpackRowLength, 7);
}

TEST_F(GlTest, ReleaseFramebufferNeedsAFramebuffer) {
  const GlFunctionTable& gl = slots[0].functions;
  uint32_t renderbuffer = 0, none = 0;
  gl.glGenRenderbuffersEXT(1, &renderbuffer);
  gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
  // With framebuffer 0 nothing is released: the result is 0 and the renderbuffer and its id stay.
  EXPECT_EQ(ReleaseFramebuffer(slots, 0, renderbuffer, none), 0);
  EXPECT_NE(renderbuffer, 0u);
  EXPECT_TRUE(gl.glIsRenderbufferEXT(renderbuffer));

  uint32_t fb = 0;
  gl.glGenFramebuffersEXT(1, &fb);
  gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
  const uint32_t deleted = fb, kept = renderbuffer;
  uint32_t noRenderbuffer = 0;
  // Releasing the framebuffer alone deletes it and zeroes the caller's id, while the renderbuffer
  // id was not passed and survives.
  ReleaseFramebuffer(slots, 0, noRenderbuffer, fb);
  EXPECT_EQ(fb, 0u);
  EXPECT_FALSE(gl.glIsFramebufferEXT(deleted));
  EXPECT_TRUE(gl.glIsRenderbufferEXT(kept));

  gl.glGenFramebuffersEXT(1, &fb);
  // With both ids given, the renderbuffer is deleted as well and its id zeroed.
  ReleaseFramebuffer(slots, 0, renderbuffer, fb);
  EXPECT_EQ(renderbuffer, 0u);
  EXPECT_FALSE(gl.glIsRenderbufferEXT(kept));
}

}  // namespace
