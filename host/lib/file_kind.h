// What stands at a name the host reads a file from, and the one open by which it is read.
// Linux build only.
#pragma once

#include <sys/stat.h>

#include <string>

namespace host {

// Why what `st` describes (as stat or fstat gave it, through links) is no file that a reader may
// open and read from its start: "Is a directory" for a folder, as the system says it; "a pipe,
// not a file" for a FIFO, which would hold the reader until a writer comes; "a socket, not a
// file" for a socket, which no open reaches; "a device, not a file" for a device, which may never
// end (/dev/zero). Empty for a regular file.
std::string NotAFileReason(const struct stat& st);

// Opens the regular file at `path` to read it, links followed: looks at what stands at the name
// (stat), so that no folder, FIFO, socket or device is ever opened; opens it without waiting for a
// writer and without making a terminal the process's own, should another file have taken the
// name meanwhile; and looks at what was opened (fstat). Every size and byte a reader takes comes
// from the descriptor returned: a second open of the name may meet another file. *st is what
// the last look saw: where the file was opened, the descriptor's. -1 where the file was not
// opened: with NotAFileReason's reason in *notAFile where either look found no regular file,
// else with *notAFile empty and errno the system's reason.
int OpenToRead(const std::string& path, struct stat* st, std::string* notAFile);

}  // namespace host
