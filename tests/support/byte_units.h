// The unit of the tests' memory limits, frame sizes and stacks.
#pragma once

#include <cstdint>

constexpr uint64_t kMiB = uint64_t(1) << 20;
