// What stands at a name the host reads a file from. Linux build only.
#pragma once

#include <sys/stat.h>

#include <string>

namespace host {

// Why what `st` describes (as stat or fstat gave it, through links) is no file that a reader may
// open and read from its start: "Is a directory" for a folder, as the system says it; "a pipe,
// not a file" for a FIFO or a socket, which would hold the reader until a writer comes; "a
// device, not a file" for a device, which may never end (/dev/zero). Empty for a regular file.
std::string NotAFileReason(const struct stat& st);

}  // namespace host
