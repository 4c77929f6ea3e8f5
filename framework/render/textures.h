// Texture creation, readback and the release of a frame's framebuffer.
//
// One 32-bit format code selects the pixel layout both ways: a host pixel format ('bgra',
// 'BGra') or a GL enumerant, so that a worker passes its job's pixel format (effect-API path) or
// its GL internal format (GPU path) as it is. No function here flips rows: memory row 0 is
// texture row 0, and reads back into memory row 0.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

// GL_DEPTH as a format code: a depth texture.
constexpr uint32_t GlFormatDepth = 0x1801;

// Creates and binds one 2D texture from `data` (null: from the bound pixel-unpack buffer at
// offset 0, or empty when none is bound). rowBytes 0 packs rows by the width. Mipmaps are made
// here only when a filter is a mipmap filter and pixels were given. Returns 0, or
// TextureNotMadeBase + the GL error's digit when GL reports an error by then (gl_errors.h): it
// refused the texture or its mipmaps (no memory for them), or a draw since the frame's last
// question failed. The texture id is set either way.
int32_t CreateTexture(GlContextSlot* slots, int32_t slotIndex, uint32_t* texture, int32_t width,
                      int32_t height, uint32_t formatCode, const void* data, int32_t rowBytes,
                      GLenum magFilter, GLenum minFilter, GLenum wrapS, GLenum wrapT);

// Whether GL can hold a width x height texture of the format code's empty layout (the format
// the frame's textures are made in). Asked with a proxy texture, which allocates nothing.
bool TextureFits(uint32_t formatCode, int32_t width, int32_t height);

// Binds `texture` and generates its mipmaps from what was drawn into level 0. Returns 0, or
// TextureNotMadeBase + the GL error's digit when GL could not make them.
RenderErrorCode GenerateTextureMipmaps(GlContextSlot* slots, int32_t slotIndex, uint32_t texture);

// Reads colour attachment 0 of `framebuffer` into `destination` (null: the bound pixel-pack
// buffer at offset 0). Leaves the framebuffer bound. Returns 0, or ReadbackFailedBase + the GL
// error's digit when GL reports an error by then: the read, or a draw before it, failed.
int32_t ReadTargetPixels(GlContextSlot* slots, int32_t slotIndex, uint32_t framebuffer,
                         int32_t width, int32_t height, uint32_t formatCode, void* destination,
                         int32_t rowBytes);

// Unbinds and deletes a frame's framebuffer and, with it, the renderbuffer; zeroes each id it
// deletes. Does nothing when the framebuffer id is 0. Returns 0.
int32_t ReleaseFramebuffer(GlContextSlot* slots, int32_t slotIndex, uint32_t& renderbuffer,
                           uint32_t& framebuffer);
