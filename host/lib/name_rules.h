// What the host may follow and replace at a name it writes or loads from. It follows links by
// hand (to write beside the file a link names, or to find a plug-in's PiPL), and so applies the
// protections Linux gives a folder both sticky and world-writable, such as /tmp, where
// fs.protected_symlinks and fs.protected_regular are on (the major distributions' default),
// whatever the machine's setting and for root too: another user's link there is not followed,
// and another user's file there is not written, unless the folder is that user's.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace host {

// Where the file's own name starts in `path`: just after the last folder separator ("/", and "\\"
// too on Windows), 0 for a name without a folder.
size_t NameStart(const std::string& path);

// The folder `path` lies in, as a path: "." for a name without a folder.
std::string FolderOf(const std::string& path);

// The file that `path` names: `path` itself, or the file the link there names, link after link
// (a relative one from its own folder), also where no file is at the end of the chain (a write
// makes it). false, with the reason, for a chain of links that does not end, a link the system
// does not follow (another user's in a sticky, world-writable folder; named in the reason where
// it is not `path`) or a name that cannot be looked at. On Windows, `path` itself.
bool FollowLinks(const std::string& path, std::string* target, std::string* reason);

#if !defined(_WIN32)
// Whether `folder` is both sticky and world-writable, such as /tmp, where anyone may put an
// entry, with its owner in *owner where it is given; false where it cannot be looked at.
bool IsSharedFolder(const std::string& folder, uid_t* owner = nullptr);

// Whether `existing`, what lstat says of an entry of `folder`, is another user's in a folder
// both sticky and world-writable: anyone may put an entry there, so that no link or file there of
// a user other than the process's own or the folder's owner is followed, written or loaded.
bool IsOthersInSharedFolder(const std::string& folder, const struct stat& existing);

// How the messages name what IsOthersInSharedFolder finds: "another user's <what> in a sticky,
// world-writable folder"; without `what`, "another user's, in a sticky, world-writable folder",
// said of the entry named before it.
std::string OthersInSharedFolder(const std::string& what);

// The flag of the file or folder at `path` (where a link there leads) that keeps the system from
// changing it as it otherwise would (chattr +i, +a): "immutable", "append-only", or null for
// neither, or where the flags cannot be read.
const char* BarringFlag(const std::string& path);

// Why no frame may be written at `existing` (what lstat says of `target`, where the links of
// `path` lead), neither into it nor by a new file in its place; empty where it may. Refused: a
// folder ("Is a directory"); a device, a FIFO or a socket, none of which is written or replaced
// ("a device, not a file: the host writes only regular files"); another user's file in a sticky,
// world-writable folder ("Permission denied (...)"); a file whose flags bar a change, immutable
// or append-only ("Operation not permitted (...)"); a file the process could not open to write
// ("Permission denied (...)", or the system's reason, such as "Read-only file system"); and a link
// ("a link was put there while the frame was made, ..."), which is met only where it was put
// after the links were followed, and which only a new file may replace.
std::string WhyNotWritten(const std::string& path, const std::string& target,
                          const struct stat& existing);

// Whether the system lets the process replace `existing`, a file in `folder`, by a rename: in a
// folder with the sticky bit (as /tmp), only the file's owner, the folder's owner, or a process
// with CAP_FOWNER over the file may.
bool MayReplaceIn(const std::string& folder, const struct stat& existing);
#endif

}  // namespace host
