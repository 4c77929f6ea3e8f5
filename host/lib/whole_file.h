// Files written whole or not at all, in one of two ways.
//
// A new file put in place of the name: the bytes go to a new hidden file beside the name,
// ".<name>.XXXXXX" (kTemporaryLetters random letters and digits; made only where no file has
// that name, so runs writing into one folder at once never share one), which reaches the disk
// (fsync) and takes the name only once every write, the flush and the close have worked: a full
// disk, a file-size limit or a crash never leaves part of a file under the name, nor takes the
// file that stood there before. Nor does an interrupt (temporary_slot.h). Nobody but the writer
// can open the hidden file until it is whole: it takes its final permissions and owner just
// before its name. The folder must take the new file: its permissions, and its flags
// (append-only, immutable), which are looked at before a file is made in it.
//
// A file written over is left as writing into it would leave it. The new file is given the
// earlier file's owner and group, all its permission bits (set-user-ID, set-group-ID and sticky
// too, given after the owner, whose change takes the first two away), its access ACL and the other
// extended attributes the process may set, all read at the last look before the rename, so that
// a chmod, a chown or an ACL given meanwhile stands (file_access.h). It takes the name only where
// it is then read back to carry that owner, group and those permissions, and the system lets the
// process replace the earlier file. Where it does not (the writer may not give the file away:
// the file's owner changed during the write, or another user's file was moved onto the name, or
// the writer is root in a user namespace the owner is outside of), the frame is written into the
// earlier file from it, as cp writes into a file, and it is removed: no file changes hands.
// Where the ACL cannot be carried over, the write is refused and the file stays. A new file gets
// what fopen gives one. Other names of a file written over (hard links) keep the earlier file.
//
// The frame written into the file from the start: where a new file is foreseen not to be able to
// take the earlier file's owner and group (MayGiveOwnerAndGroup: the writer is not its owner or
// not in its group, and holds no CAP_CHOWN over it), the frame is made whole in memory and then
// written into the file (write_into.h). The file keeps all it has, its other names too, and
// nothing of its folder is needed; a failure says what it leaves of the file, and gives back the
// room it took past the file's end; an interrupt waits for the copy to end.
//
// Only a regular file that the process could open to write, or nothing, is written: a file it
// may not write ("Permission denied (a file this user may not write, ...)"; root may write any,
// as with cp), or one whose flags bar a change (append-only, immutable), stays; a device, a FIFO
// or a socket at the name, or where its links lead, is refused with its reason ("a device, not a
// file", as NotAFileReason says it) and never opened; so is a folder ("Is a directory"). What
// stands at the name is looked at again just before the rename, or the write into it, by the same
// rules. Where nothing stood then, nothing put there after is replaced; where a file or a link
// stood, the rename replaces what stands there at that moment (in a sticky folder, only its owner
// could have put another thing in its place). A link met at that look is replaced, not followed,
// and is never written through: a frame to be written into a file is refused there.
//
// A symbolic link at the name is written through, as cp, an editor or a shell's ">" write
// through it: the link stays, and the file it names (link after link, a relative one from its
// own folder) is the one written, a temporary made beside it where it is replaced. A link to no
// file yet makes that file (cp refuses to). The Windows build replaces a link at the name like any
// file, and every file: it keeps no owner.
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
// keeps that file's, as they stand just before the rename, or is written into. false, with
// "<path>: <reason>", when the file could not be made, written, flushed to the disk, given what
// the earlier file has, closed or put in place; the temporary file is then removed and an
// earlier file is left as it was, also when `write` throws (the exception goes on to the
// caller). A file written into is left as it was where the failure came before a byte of it
// changed, and the reason says what is left of it where not.
bool WriteWholeFile(const std::string& path, const FileWriter& write, std::string* error);

// The name of a run's file by its index.
using FileNames = std::function<std::string(size_t index)>;

// Looks at the names of the `count` files a run will write (nameOf(0) to nameOf(count - 1)) and
// makes and removes the temporary file WriteWholeFile would make, once in each folder where a
// file is to be put in place: false, with the message WriteWholeFile would give for the first
// name it would refuse, when a name cannot be looked at (too long, say), a link on its way may
// not be followed, its folder takes no file (its permissions or its flags) where one is to be put
// there, or what stands there cannot be written (a folder, a device, a FIFO, a file the process
// may not write or whose flags bar a change, another user's file in a sticky, world-writable
// folder such as /tmp). Files written during long work are tried before the work.
bool CheckWholeFiles(size_t count, const FileNames& nameOf, std::string* error);

}  // namespace host
