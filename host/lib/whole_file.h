// Files written whole or not at all. The bytes go to a new hidden file beside the name,
// ".<name>.XXXXXX" (kTemporaryLetters random letters and digits; made only where no file has
// that name, so runs writing into one folder at once never share one), which takes the name only
// once every write and the close have worked: a full disk or a file-size limit never leaves part
// of a file, nor takes the file that stood under the name before. Nor does an interrupt, once
// the program has asked for that (RemoveTemporaryFilesOnSignals).
//
// A symbolic link at the name is written through, as cp, an editor or a shell's ">" write
// through it: the link stays, and the file it names (link after link, a relative one from its
// own folder) is the one replaced, by a temporary made beside it. A link to no file yet makes
// that file (cp refuses to). A link the system does not follow where fs.protected_symlinks is on,
// as it is by default, is refused with its reason ("Permission denied") whatever the setting
// here: another user's link in a folder both sticky and world-writable, such as /tmp, unless the
// folder is that user's. The Windows build replaces a link at the name like any file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace host {

// The random letters at the end of a temporary file's name.
constexpr size_t kTemporaryLetters = 6;

// Writes the file's bytes into `file`; false, with the reason (for a write the system refused,
// its own: strerror), when it could not.
using FileWriter = std::function<bool(FILE* file, std::string* reason)>;

// Writes the file at `path` through `write`. A new file gets the permissions fopen would give it
// (0666 less the umask); one written over an earlier file keeps that file's. false, with
// "<path>: <reason>", when the file could not be made, written, closed or put in place; the
// temporary file is then removed and an earlier file is left as it was, also when `write`
// throws (the exception goes on to the caller).
bool WriteWholeFile(const std::string& path, const FileWriter& write, std::string* error);

// The name of a run's file by its index.
using FileNames = std::function<std::string(size_t index)>;

// Looks at the names of the `count` files a run will write (nameOf(0) to nameOf(count - 1)) and
// makes and removes the temporary file WriteWholeFile would make, once in each folder the files
// lie in: false, with the message WriteWholeFile would give for the first name it would refuse,
// when a name cannot be looked at (too long, say), a link on its way may not be followed, its
// folder takes no file, or what stands there cannot be replaced (a folder, or another user's file
// in a folder with the sticky bit, such as /tmp). Files written during long work are tried before
// the work.
bool CheckWholeFiles(size_t count, const FileNames& nameOf, std::string* error);

// Where the file's own name starts in `path`: just after the last folder separator ("/", and "\\"
// too on Windows), 0 for a name without a folder.
size_t NameStart(const std::string& path);

// The file that `path` names: `path` itself, or the file the link there names, link after link
// (a relative one from its own folder), also where no file is at the end of the chain (a write
// makes it). false, with the reason, for a chain of links that does not end, a link the system
// does not follow (another user's in a sticky, world-writable folder; named in the reason where
// it is not `path`) or a name that cannot be looked at. On Windows, `path` itself.
bool FollowLinks(const std::string& path, std::string* target, std::string* reason);

// From now on SIGHUP, SIGINT and SIGTERM remove the temporary file being written, if any, and
// then end the process by the signal, as it would have ended without this. A signal the process
// was started with ignored stays ignored, whatever handler a library installs later: it is
// blocked on the calling thread and so on every thread started after, so call this before any
// thread starts. Nothing on Windows.
void RemoveTemporaryFilesOnSignals();

}  // namespace host
