// Files written whole or not at all. The bytes go to a new hidden file beside the name,
// ".<name>.XXXXXX" (kTemporaryLetters random letters and digits; made only where no file has
// that name, so runs writing into one folder at once never share one), which takes the name only
// once every write and the close have worked: a full disk or a file-size limit never leaves part
// of a file, nor takes the file that stood under the name before. Nor does an interrupt, once
// the program has asked for that (RemoveTemporaryFilesOnSignals). Nobody but the writer can open
// the hidden file until it is whole: it takes its final permissions and owner just before its
// name.
//
// Only a regular file, or nothing, is replaced: a device, a FIFO or a socket at the name, or
// where its links lead, is refused with its reason ("a device, not a file", as NotAFileReason
// says it) and never opened; so is a folder ("Is a directory"). What stands there is looked at
// again once the file is written, just before the rename, by the same rules; where nothing
// stood then, nothing put there after is replaced. A link put there during the write is
// replaced, not followed. The owner and permissions the file takes come only from a regular
// file that stood there as the write began.
//
// A symbolic link at the name is written through, as cp, an editor or a shell's ">" write
// through it: the link stays, and the file it names (link after link, a relative one from its
// own folder) is the one replaced, by a temporary made beside it. A link to no file yet makes
// that file (cp refuses to). The Windows build replaces a link at the name like any file.
//
// In a folder both sticky and world-writable, such as /tmp, the host keeps to the rules Linux
// applies there where fs.protected_symlinks and fs.protected_regular are on, as they are by
// default, whatever the setting here: another user's link there is not followed, and another
// user's file there is not written, unless the folder is that user's; both are refused with the
// system's reason ("Permission denied") and what it stands for. A link that stands for a folder
// on the way to the name is the system's to follow, by its own setting.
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
// (0666 less the umask, or as the folder's default ACL gives); one written over an earlier file
// keeps that file's, and its owner and group where the process may give them. false, with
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
// folder takes no file, or what stands there cannot be replaced (a folder, a device, a FIFO, or
// another user's file in a folder with the sticky bit, such as /tmp). Files written during long
// work are tried before the work.
bool CheckWholeFiles(size_t count, const FileNames& nameOf, std::string* error);

// From now on SIGHUP, SIGINT and SIGTERM remove the temporary file being written, if any, and
// then end the process by the signal, as it would have ended without this. A signal the process
// was started with ignored stays ignored, whatever handler a library installs later: it is
// blocked on the calling thread and so on every thread started after, so call this before any
// thread starts. Nothing on Windows.
void RemoveTemporaryFilesOnSignals();

}  // namespace host
