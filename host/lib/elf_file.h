// A check of a library's file, made before the system's loader is handed it. Linux build only.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// false, with the host's reason in *reason, where the loader must not be handed the library
// file open as `fd` (a regular file of `length` bytes, as fstat gave it: OpenToRead has refused
// anything else), or would refuse it in misleading words:
// - an ELF file built for another machine, of which the loader says only "No such file or
//   directory" (the reason names both machines), whatever its class and byte order: its
//   machine is read in its own byte order;
// - a file cut short: of the kind this process loads (its class, byte order and machine, as far
//   as its bytes go) with its ELF header, program header table or loadable segments' file bytes
//   not all within its length, or shorter than the ELF magic and the start of it. The loader maps
//   the segments that the headers name without holding them against the file's length, and the
//   first touch of a page past the end kills the process by SIGBUS;
// - a file damaged where the loader reads what it needs by address, said as cut short too: its
//   dynamic section, or the string table that holds its library search path, not all within the
//   file bytes of one loadable segment (the loader would read what is no part of the file, or
//   fault), or a search path that the string table does not hold whole (past its end, or
//   without the NUL that ends it).
// true for anything else, which the loader loads or refuses with its own reason: a file that
// cannot be read, one with no ELF magic, one of this machine of another class or byte order, or
// with program header entries of another size; *namesOrigin then says whether a library search
// path of the file (RUNPATH, RPATH) names $ORIGIN as the loader reads one ("$ORIGIN" or
// "${ORIGIN}", not "$ORIGINAL"), which has the loader look for the libraries it needs in the
// file's own folder. Only `fd` is read, by offset (pread): the file checked is the one looked at
// (OpenToRead), whatever stands at its name by then.
bool CheckElfFile(int fd, uint64_t length, bool* namesOrigin, std::string* reason);

}  // namespace host
