// What the host checks in a frame file's header before it takes any memory for the picture: a
// damaged or hostile header must not make the host allocate what it claims.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The longest side of a frame the host reads from a file.
constexpr uint64_t kMaxFrameSide = 16384;

// The tighter of the limits the process's memory runs under, as a message names it, with its
// size: the address-space limit (a shell's `ulimit -v`) or the data-size limit (`ulimit -d`,
// which on Linux bounds the heap and private writable mappings, where frames are made); "" where
// neither is set.
std::string MemoryLimitName();
// The memory the process's frames must fit in, as a message names it: MemoryLimitName(), or
// "this machine's memory" where no limit is set.
std::string MemoryBoundName();

// false, with a message naming `path`, for a claimed width x height that is empty, has a side
// longer than kMaxFrameSide, or needs at least `leastFileBytes` of file (what the picture cannot
// be stored in fewer bytes than) where the file holds fewer: `fileBytes`, the length of the file
// being read, as its own descriptor gives it.
bool CheckClaimedFrame(const std::string& path, uint64_t width, uint64_t height,
                       uint64_t leastFileBytes, uint64_t fileBytes, std::string* error);

}  // namespace host
