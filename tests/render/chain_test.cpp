// Colours that a chain brings into its textures itself follow the frame's channel order: red goes
// into texture red on the effect-API path, into texture blue on the GPU path.
#include <gtest/gtest.h>

#include <array>

#include "framework/render/chain.h"

namespace {

ChainFrame FrameOf(ChannelOrder channels) {
  ChainFrame frame{};
  frame.channels = channels;
  return frame;
}

TEST(TextureColorTest, WordsFollowTheFramesChannelOrder) {
  struct Case {
    ChannelOrder channels;
    int32_t word, inTextures;
  };
  for (const Case c : {Case{ChannelOrder::RedInRed, 0xFF8001, 0xFF8001},
                       Case{ChannelOrder::BlueInRed, 0xFF8001, 0x0180FF},
                       Case{ChannelOrder::BlueInRed, 0x123456, 0x563412}})
    EXPECT_EQ(TextureColorWord(FrameOf(c.channels), c.word), c.inTextures) << std::hex << c.word;
}

TEST(TextureColorTest, ChannelsFollowTheFramesChannelOrder) {
  EXPECT_EQ(TextureChannels(FrameOf(ChannelOrder::RedInRed), 1.0f, 0.5f, 0.25f),
            (std::array<float, 3>{1.0f, 0.5f, 0.25f}));
  EXPECT_EQ(TextureChannels(FrameOf(ChannelOrder::BlueInRed), 1.0f, 0.5f, 0.25f),
            (std::array<float, 3>{0.25f, 0.5f, 1.0f}));
}

}  // namespace
