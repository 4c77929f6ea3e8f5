// The library that needs another (CMakeLists.txt beside it), copied so that it needs a library
// of another name: the placeholder's bytes overwritten with the name, padded with NULs, so that
// the copy stays a sound ELF file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

// The bytes of a library that needs the library named `needed` (at most as long as the
// placeholder, 43 bytes) for a symbol of version KELDA_NEEDED_1.
inline std::vector<uint8_t> LibraryNeeding(const std::string& needed) {
  const std::string placeholder = "libkelda_placeholder_needed_library_name.so";
  std::vector<uint8_t> copy = testing_support::FileBytes(KELDA_NEEDS_A_LIBRARY);
  EXPECT_LE(needed.size(), placeholder.size()) << needed;
  std::string padded = needed;
  padded.resize(placeholder.size(), '\0');
  size_t replaced = 0;
  for (auto at = copy.begin();
       (at = std::search(at, copy.end(), placeholder.begin(), placeholder.end())) != copy.end();
       ++replaced)
    at = std::copy(padded.begin(), padded.end(), at);
  EXPECT_GT(replaced, 0u) << "no placeholder in " << KELDA_NEEDS_A_LIBRARY;
  return copy;
}
