// Files written whole or not at all. The bytes go to a new hidden file beside the name,
// ".<name>.XXXXXX" (six random letters and digits; made only where no file has that name, so
// runs writing into one folder at once never share one), which takes the name only once every
// write and the close have worked: a full disk or a file-size limit never leaves part of a file,
// nor takes the file that stood under the name before.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace host {

// Writes the file's bytes into `file`; false, with the reason (for a write the system refused,
// its own: strerror), when it could not.
using FileWriter = std::function<bool(FILE* file, std::string* reason)>;

// Writes the file at `path` through `write`. A new file gets the permissions fopen would give it
// (0666 less the umask); one written over an earlier file keeps that file's. false, with
// "<path>: <reason>", when the file could not be made, written, closed or put in place; the
// temporary file is then removed and an earlier file is left as it was.
bool WriteWholeFile(const std::string& path, const FileWriter& write, std::string* error);

}  // namespace host
