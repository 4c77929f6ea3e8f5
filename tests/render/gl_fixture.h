// A GL context of the test's own, current on the test's thread, with a one-slot array whose
// function table is loaded, and a framebuffer bound as a frame's would be.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "framework/render/slot.h"

class GlTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A w x h RGBA32F target of NEAREST filtering, attached to the framebuffer.
  uint32_t FloatTarget(int32_t w, int32_t h);
  // A w x h RGBA32F texture holding `rgba` (rows bottom-up), deleted at tear-down.
  uint32_t FloatTexture(int32_t w, int32_t h, const std::vector<float>& rgba, GLenum filter,
                        GLenum wrap);
  // The same with every texel `colour` (red, green, blue, alpha).
  uint32_t PlainTexture(int32_t w, int32_t h, const std::vector<float>& colour, GLenum filter,
                        GLenum wrap);
  // A w x h depth texture of NEAREST filtering, deleted at tear-down.
  uint32_t DepthTexture(int32_t w, int32_t h, GLenum wrap);
  // The attached target read back as RGBA floats, rows in GL order.
  std::vector<float> ReadRgba(int32_t w, int32_t h);

  GlContextSlot slots[1] = {};
  uint32_t framebuffer = 0;
  std::vector<uint32_t> textures;  // deleted at tear-down

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
};

// w x h texels of distinct values in every texel and channel, rising from 0 to below `scale` in
// memory order, so that any flip, shift or mix-up shows.
std::vector<float> DistinctTexels(int32_t w, int32_t h, float scale = 1.0f);

// Unregisters every fault and replaced GL string of the Win32 subset.
void ResetCompat();
