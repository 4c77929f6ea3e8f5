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

// Unregisters every fault and replaced GL string of the Win32 subset.
void ResetCompat();
