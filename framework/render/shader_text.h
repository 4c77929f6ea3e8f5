// Shader texts are kept in the library only in scrambled form: each byte XORed with the key byte
// of its position modulo 8. The build scrambles the .vert/.frag files with this key
// (tools/scramble_shaders.py reads it from here); a pass unscrambles its texts when it builds.
#pragma once

#include <cstddef>
#include <cstdint>

// Every key byte has its high bit set, so no ASCII character of a shader can turn into the NUL
// that ends a stored text.
constexpr uint8_t ShaderTextKey[8] = {0xA7, 0xC3, 0x9E, 0xF1, 0x8B, 0xD5, 0xB2, 0xE9};

// Writes the plain text of `stored` into `out` (capacity bytes, at least one) and ends it with a
// NUL; stops at the stored NUL or when only the NUL's byte is left. Returns the text's length.
size_t UnscrambleShaderText(const char* stored, char* out, size_t capacity);
