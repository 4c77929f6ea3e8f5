// A frame written into the file at its name, as cp writes into one: where a new file put in its
// place would change hands (WriteWholeFile decides), the file is written into, and so keeps its
// owner, group, permissions, ACL, extended attributes and other names. Nothing of its folder is
// needed: a file shared with the user in a folder the user may not write is written. Linux build
// only.
#pragma once

#include <string>

namespace host {

// Writes the whole frame that the file open as `from` holds (its every byte, from its start) into
// the file at `target`, where the links of `path` lead. Looks at `target` again by the rules of
// WhyNotWritten and opens the file it finds through that look, waiting for a lease that another
// program holds on it to be given back, as cp waits. Then, with SIGHUP, SIGINT and SIGTERM held
// (HoldingEndingSignals) until the file either is as it was or holds the whole frame, cut to its
// length and flushed: reserves the frame's room in the file where the file system can, so that a
// full disk is met before a byte of it changes; writes the frame into it from its start; cuts it
// to the frame's length; flushes it to the disk. A failure before the whole frame is in gives back
// the room past the file's earlier end, reserved or written there. false, with the reason, where
// it could not; the reason of a failure met after the look says what it leaves of the file:
// "(the file stays as it was)", or, once a byte of it has changed, that it holds part of the frame.
bool WriteIntoFile(const std::string& path, const std::string& target, int from,
                   std::string* reason);

}  // namespace host
