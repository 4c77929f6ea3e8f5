// The library that needs another (CMakeLists.txt beside it), copied so that it needs a library
// of another name: the placeholder's bytes overwritten with the name, padded with NULs, so that
// the copy stays a sound ELF file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

// The bytes of a library that needs the library named `needed` (at most as long as the
// placeholder, 43 bytes) for a symbol of version KELDA_NEEDED_1.
inline std::vector<uint8_t> LibraryNeeding(const std::string& needed) {
  std::vector<uint8_t> copy = testing_support::FileBytes(KELDA_NEEDS_A_LIBRARY);
  EXPECT_TRUE(testing_support::OverwritePlaceholder(
      &copy, "libkelda_placeholder_needed_library_name.so", needed))
      << needed << " in place of the placeholder in " << KELDA_NEEDS_A_LIBRARY;
  return copy;
}
