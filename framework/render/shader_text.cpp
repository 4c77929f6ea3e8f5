/*
 * Turns a stored shader text back into plain text, cutting it to fit the buffer.
 */
#include "framework/render/shader_text.h"

size_t UnscrambleShaderText(const char* stored, char* out, size_t capacity) {
  size_t i = 0;
  for (; i + 1 < capacity && stored[i] != 0; ++i)
    out[i] = char(uint8_t(stored[i]) ^ ShaderTextKey[i % 8]);
  out[i] = 0;
  return i;
}
