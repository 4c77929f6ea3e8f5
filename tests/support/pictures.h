// Whole frames as the render tests compare them: every channel of every pixel as a float, and
// the measures the tests hold them to.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/lib/world.h"

namespace testing_support {

// Every channel of a frame in memory order (blue, green, red, alpha), rows without padding; 8-bit
// values are divided by 255.
using Frame = std::vector<float>;
enum Channel { Blue = 0, Green = 1, Red = 2, Alpha = 3 };

Frame Channels(const host::World& world);
// Writes pixel(x, y) (blue, green, red, alpha in 0 to 1) into a world of either format.
void Paint(host::World* world,
           const std::function<std::vector<float>(int32_t x, int32_t y)>& pixel);
// A frame of width x height pixels, every channel 0.
Frame TransparentBlack(int32_t width, int32_t height);

// The largest difference of two frames' channels (of one channel only when `channel` is given);
// infinite when their sizes differ.
float MaxDifference(const Frame& x, const Frame& y, int channel = -1);
// The root mean square of the differences of every channel.
double Rms(const Frame& x, const Frame& y);
float LowestAlpha(const Frame& frame);
float HighestAlpha(const Frame& frame);

// The two pixel formats of the effect-API path.
constexpr PrPixelFormat kEffectApiFormats[] = {PrPixelFormat_BGRA_4444_8u,
                                               PrPixelFormat_BGRA_4444_32f};
// " 8-bit" or " float", for messages.
const char* FormatName(PrPixelFormat format);

}  // namespace testing_support
