// A check of a library's file, made before the system's loader opens it. Linux build only.
#pragma once

#include <string>

namespace host {

// false, with the host's reason in *reason, where the loader must not be handed the file at
// `path` or would refuse it in misleading words:
// - no regular file (itself or where a link leads): a folder, a FIFO, whose writer the loader
//   would wait for, or a device, which it would read without end (NotAFileReason);
// - an ELF file of this process's class and byte order built for another machine, of which the
//   loader says only "No such file or directory" (the reason names both machines);
// - a file cut short: of the kind this process loads (its class, byte order and machine, as far
//   as its bytes go) with its ELF header, program header table or loadable segments' file bytes
//   not all within its length, or shorter than the ELF magic and the start of it. The loader maps
//   the segments that the headers name without holding them against the file's length, and the
//   first touch of a page past the end kills the process by SIGBUS.
// true for anything else, which the loader loads or refuses with its own reason: a file that
// cannot be opened, one with no ELF magic, one of another class or byte order, or with program
// header entries of another size. The file is opened without waiting for a writer, so a FIFO at
// the name never holds the check.
bool CheckElfFile(const std::string& path, std::string* reason);

}  // namespace host
