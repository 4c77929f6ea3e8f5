// A check of an ELF library's file against its length, made before the system's loader maps it.
// Linux build only.
#pragma once

#include <string>

namespace host {

// true when the file at `path` is an ELF file of the kind this process loads (its class, byte
// order and machine, as far as its bytes go) whose ELF header, program header table or loadable
// segments' file bytes do not all lie within its length. The loader maps the segments that the
// headers name without holding them against the file's length, and the first touch of a page
// past the end kills the process by SIGBUS. false for anything else, which the loader loads or
// refuses with its own reason: a file that cannot be read, one with no ELF magic, one of another
// class, byte order or machine, or with program header entries of another size.
bool ElfFileCutShort(const std::string& path);

}  // namespace host
