// A check of a library's file, made before the system's loader opens it. Linux build only.
#pragma once

#include <string>

namespace host {

// false, with the host's reason in *reason, where the loader must not be handed the file at
// `path` or would refuse it in misleading words:
// - no regular file (itself or where a link leads): a folder, a FIFO, whose writer the loader
//   would wait for, a socket, or a device, which it would read without end (NotAFileReason);
//   none of these is opened (OpenToRead);
// - an ELF file built for another machine, of which the loader says only "No such file or
//   directory" (the reason names both machines), whatever its class and byte order: its
//   machine is read in its own byte order;
// - a file cut short: of the kind this process loads (its class, byte order and machine, as far
//   as its bytes go) with its ELF header, program header table or loadable segments' file bytes
//   not all within its length, or shorter than the ELF magic and the start of it. The loader maps
//   the segments that the headers name without holding them against the file's length, and the
//   first touch of a page past the end kills the process by SIGBUS.
// true for anything else, which the loader loads or refuses with its own reason: a file that
// cannot be looked at or opened, one with no ELF magic, one of this machine of another class or
// byte order, or with program header entries of another size. The loader opens the file again
// by its name: what it meets there is its own to refuse.
bool CheckElfFile(const std::string& path, std::string* reason);

}  // namespace host
