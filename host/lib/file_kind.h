// What stands at a name the host reads a file from, and the one open by which it is read.
// Linux build only.
#pragma once

#include <sys/stat.h>

#include <string>

namespace host {

// Why what `st` describes (as fstat gave it, through links) is no file that a reader may open
// and read from its start: "Is a directory" for a folder, as the system says it; "a pipe, not a
// file" for a FIFO, which would hold the reader until a writer comes; "a socket, not a file" for
// a socket, which no open reaches; "a device, not a file" for a device, which may never end
// (/dev/zero). Empty for a regular file.
std::string NotAFileReason(const struct stat& st);

// The name by which the file open as `fd`, an O_PATH descriptor too, is reached again without
// the name it was opened by, whatever stands there by then: its entry in /proc/self/fd.
std::string DescriptorPath(int fd);

// Opens the regular file that `look`, a descriptor that only looks (O_PATH), shows as `st`, with
// `flags` (O_RDONLY, O_WRONLY), through the descriptor itself (/proc/self/fd), never by a name,
// which another program may have given to another file meanwhile. Where a lease is held on the
// file, the open waits, as cp's does, for its holder to give it back: at most the system's
// lease-break-time, after which the system takes it back. -1 where it was not opened: with the
// host's reason in *reason where /proc is not the system's (not mounted, say), else with errno
// the system's reason.
int ReopenLooked(int look, const struct stat& st, int flags, std::string* reason);

// Opens the regular file at `path` to read it, links followed, and never opens anything else:
// the name is opened once, by a descriptor that only looks (O_PATH), so that no folder, FIFO,
// socket or device is ever opened, not even one put at the name a moment before (opening a
// device may act on it: a tape rewinds, a terminal is made); what that descriptor shows (fstat)
// is then opened for reading through the descriptor itself (ReopenLooked, whose open waits for a
// lease's holder), never through the name again, which another program may have given to
// another file meanwhile. Every size and byte a reader takes comes from the descriptor returned.
// *st is what the look saw. -1 where the file was not opened: with the host's reason in *reason
// where the look found no regular file (NotAFileReason), or where /proc is not the system's (not
// mounted, say), without which the file looked at cannot be reopened (the name is never opened
// instead); else with *reason empty and errno the system's reason.
int OpenToRead(const std::string& path, struct stat* st, std::string* reason);

}  // namespace host
