// Stored shader texts: the unscrambled text is the file's text, of exactly its length.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/render/shader_text.h"
#include "framework_shaders.h"

namespace {

// ReadSource reads the file under KELDA_SOURCE_DIR in binary mode, so line endings stay byte for
// byte; a file that cannot be opened gives an empty string, which the caller's ASSERT_FALSE stops
// on.
std::string ReadSource(const char* relative) {
  std::ifstream in(std::string(KELDA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ShaderTextTest, StoredTextsUnscrambleToTheirFiles) {
  const struct {
    const char* stored;
    const char* file;
  } texts[] = {
      {kFullFrameVert, "framework/render/shaders/full_frame.vert"},
      {kInputPrepassFrag, "framework/render/shaders/input_prepass.frag"},
      {kCopyPassFrag, "framework/render/shaders/copy_pass.frag"},
      {kMotionBlurResolveFrag, "framework/render/shaders/motion_blur_resolve.frag"},
  };
  for (const auto& t : texts) {
    const std::string source = ReadSource(t.file);
    ASSERT_FALSE(source.empty()) << t.file;
    // Stored scrambled: the plain text is nowhere in the library.
    EXPECT_NE(std::string(t.stored, 13), source.substr(0, 13)) << t.file;
    // The stored text has the file's exact length and no zero byte inside it, so strlen measures
    // it.
    const size_t length = std::strlen(t.stored);
    EXPECT_EQ(length, source.size()) << t.file;
    // The ten spare bytes start as 0x7f, so the check on buffer[length] shows that the unscrambler
    // wrote the terminator itself.
    std::vector<char> buffer(length + 10, '\x7f');
    EXPECT_EQ(UnscrambleShaderText(t.stored, buffer.data(), buffer.size()), length);
    EXPECT_EQ(std::string(buffer.data()), source) << t.file;
    EXPECT_EQ(buffer[length], 0);
  }
}

TEST(ShaderTextTest, UnscrambleStopsAtTheCapacity) {
  char out[6];
  // A capacity of 6 holds 5 characters and the terminator, so the return is 5 and out holds the
  // file's first five characters.
  EXPECT_EQ(UnscrambleShaderText(kCopyPassFrag, out, sizeof out), 5u);
  EXPECT_STREQ(out, "#vers");
}

}  // namespace
