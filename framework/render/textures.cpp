/*
 * Turns format codes into GL upload and readback parameters and wraps a slot's texture and
 * framebuffer GL calls. GlCodeOf first maps the host's pixel formats to GL codes, then LayoutOf
 * picks a row of UploadLayouts or ReadbackLayouts. The row's shift turns row bytes into a row
 * length in pixels, and its alignment, formats and type go to glPixelStorei, glTexImage2D or
 * glReadPixels. Every call acts on the current context and its bindings, extension calls go
 * through the slot's function table, and results come from GlStepCode with a base for each step.
 */
#include "framework/render/textures.h"

#include "framework/render/gl_errors.h"
#include "sdk/premiere_types.h"

namespace {

// How one format code is laid out in memory and in the texture. Row length in pixels is the
// signed row bytes shifted right by rowShift.
struct UploadLayout {
  uint32_t code;
  // log2 of the bytes per pixel: 4 for four floats, 3 for four half floats, 2 for four bytes, 0
  // for one byte. For example, a float row of 6400 bytes gives 6400 >> 4 = 400 pixels.
  int rowShift;
  // Single-channel rows use an alignment of 1, so rows of any width need no padding.
  GLint alignment;
  GLint internalFormat;
  GLenum format;
  GLenum type;
};

// The last row is the layout of any code not listed.
constexpr UploadLayout UploadLayouts[] = {
    {GL_FLOAT,          4, 4, GL_RGBA32F,          GL_BGRA,            GL_FLOAT},
    {GL_RGBA32F,        4, 4, GL_RGBA32F,          GL_RGBA,            GL_FLOAT},
    {GL_RGBA,           4, 4, GL_RGBA,             GL_RGBA,            GL_FLOAT},
    {GlFormatDepth,     4, 4, GL_DEPTH_COMPONENT,  GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_RGBA16F,        3, 4, GL_RGBA16F,          GL_RGBA,            GL_HALF_FLOAT},
    {GL_UNSIGNED_BYTE,  2, 4, GL_RGBA,             GL_BGRA,            GL_UNSIGNED_BYTE},
    {GL_RED,            0, 1, GL_R32F,             GL_RED,             GL_UNSIGNED_BYTE},
    {GL_R16F,           0, 1, GL_R16F,             GL_RED,             GL_HALF_FLOAT},
    {GL_R8,             0, 1, GL_R8,               GL_RED,             GL_UNSIGNED_BYTE},
    {0,                 0, 1, GL_RGBA,             GL_BGRA,            GL_UNSIGNED_BYTE},
};

// The same lookup for glReadPixels; setsUnpackRowLength tells whether the read also sets
// GL_UNPACK_ROW_LENGTH.
struct ReadbackLayout {
  uint32_t code;
  int rowShift;
  GLint alignment;
  bool setsUnpackRowLength;
  GLenum format;
  GLenum type;
};

constexpr ReadbackLayout ReadbackLayouts[] = {
    {GL_FLOAT,          4, 4, true,  GL_BGRA, GL_FLOAT},
    {GL_RGBA32F,        4, 4, true,  GL_RGBA, GL_FLOAT},
    {GL_RGBA16F,        3, 4, true,  GL_RGBA, GL_HALF_FLOAT},
    {GL_UNSIGNED_BYTE,  2, 4, true,  GL_BGRA, GL_UNSIGNED_BYTE},
    {GL_RED,            0, 1, false, GL_RED,  GL_UNSIGNED_BYTE},
    {GL_R8,             0, 1, false, GL_RED,  GL_UNSIGNED_BYTE},
    {0,                 0, 1, false, GL_BGRA, GL_UNSIGNED_BYTE},
};

template <typename Layout, size_t N>
const Layout& LayoutOf(const Layout (&table)[N], uint32_t code) {
  // The loop stops one short of the end, so the last row is never matched by its code, only
  // returned as the fallback; an unlisted code therefore gets BGRA bytes.
  for (size_t i = 0; i + 1 < N; ++i)
    if (table[i].code == code) return table[i];
  return table[N - 1];
}

// The host codes become GL codes: float frames are GL_FLOAT, and an 8-bit frame is uploaded as
// bytes but worked on in half-float textures.
uint32_t GlCodeOf(uint32_t formatCode, const void* pixels) {
  if (formatCode == PrPixelFormat_BGRA_4444_32f) return GL_FLOAT;
  // Readback passes its destination as pixels, so an 8-bit frame read into memory uses bytes, and
  // one read with a null destination uses RGBA16F.
  if (formatCode == PrPixelFormat_BGRA_4444_8u) return pixels ? GL_UNSIGNED_BYTE : GL_RGBA16F;
  return formatCode;
}

// GL_NEAREST (0x2600) and GL_LINEAR (0x2601) fail the mask, and the four mipmap filters (0x2700 to
// 0x2703) pass it.
bool IsMipmapFilter(GLenum filter) { return (filter & 0x2700) == 0x2700; }

}  // namespace

int32_t CreateTexture(GlContextSlot* slots, int32_t slotIndex, uint32_t* texture, int32_t width,
                      int32_t height, uint32_t formatCode, const void* data, int32_t rowBytes,
                      GLenum magFilter, GLenum minFilter, GLenum wrapS, GLenum wrapT) {
  const UploadLayout& layout = LayoutOf(UploadLayouts, GlCodeOf(formatCode, data));
  // A rowBytes of 0 gives a row length of 0, which GL reads as rows exactly width pixels long.
  const GLint rowLength = rowBytes >> layout.rowShift;
  glPixelStorei(GL_UNPACK_ALIGNMENT, layout.alignment);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);

  // The new name is written through texture and stays bound to GL_TEXTURE_2D after this call.
  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrapT));
  glTexImage2D(GL_TEXTURE_2D, 0, layout.internalFormat, width, height, 0, layout.format,
               layout.type, data);

  if (IsMipmapFilter(minFilter) || IsMipmapFilter(magFilter)) {
    GLint unpackBuffer = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    // Mipmaps are generated only when level 0 received contents, either from memory or from a
    // bound unpack buffer, where data is an offset and may be 0; GenerateTextureMipmaps can make
    // them later.
    if (data || unpackBuffer != 0) slots[slotIndex].functions.glGenerateMipmapEXT(GL_TEXTURE_2D);
  }
  return GlStepCode(TextureNotMadeBase);
}

bool TextureFits(uint32_t formatCode, int32_t width, int32_t height) {
  // Passing null pixels makes an 8-bit frame count as RGBA16F, the format of its working textures.
  const UploadLayout& layout = LayoutOf(UploadLayouts, GlCodeOf(formatCode, nullptr));
  glTexImage2D(GL_PROXY_TEXTURE_2D, 0, layout.internalFormat, width, height, 0, layout.format,
               layout.type, nullptr);
  GLint proxyWidth = 0;
  glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
  // A proxy allocates nothing; GL reports a width of 0 when it could not hold the texture.
  return proxyWidth != 0;
}

// For a texture whose level 0 was filled after creation; the texture stays bound afterwards.
RenderErrorCode GenerateTextureMipmaps(GlContextSlot* slots, int32_t slotIndex, uint32_t texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  slots[slotIndex].functions.glGenerateMipmapEXT(GL_TEXTURE_2D);
  return GlStepCode(TextureNotMadeBase);
}

int32_t ReadTargetPixels(GlContextSlot* slots, int32_t slotIndex, uint32_t framebuffer,
                         int32_t width, int32_t height, uint32_t formatCode, void* destination,
                         int32_t rowBytes) {
  const GlFunctionTable& gl = slots[slotIndex].functions;
  const ReadbackLayout& layout = LayoutOf(ReadbackLayouts, GlCodeOf(formatCode, destination));
  // Reads colour attachment 0 of the given framebuffer, which stays bound afterwards.
  gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
  const GLint rowLength = rowBytes >> layout.rowShift;
  glPixelStorei(GL_PACK_ALIGNMENT, layout.alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  if (layout.setsUnpackRowLength) glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glReadPixels(0, 0, width, height, layout.format, layout.type, destination);
  return GlStepCode(ReadbackFailedBase);
}

int32_t ReleaseFramebuffer(GlContextSlot* slots, int32_t slotIndex, uint32_t& renderbuffer,
                           uint32_t& framebuffer) {
  // With no framebuffer nothing is done, and the renderbuffer is left as it is; the result is
  // always 0.
  if (framebuffer == 0) return 0;
  const GlFunctionTable& gl = slots[slotIndex].functions;
  // Both are unbound before deletion, so no deleted name stays bound in this context.
  gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  gl.glDeleteFramebuffersEXT(1, &framebuffer);
  framebuffer = 0;
  if (renderbuffer != 0) {
    gl.glDeleteRenderbuffersEXT(1, &renderbuffer);
    renderbuffer = 0;
  }
  return 0;
}
