// A frame written into the file at its name, as cp writes into one: where a new file put in its
// place would change hands (MayGiveOwnerAndGroup: the writer is not root, and not the file's
// owner or not in its group), the file is written into, and so keeps its owner, group,
// permissions, ACL, extended attributes and other names. Nothing of its folder is needed: a file
// shared with the user in a folder the user may not write is written. Linux build only.
#pragma once

#include <string>

#include "host/lib/whole_file.h"

namespace host {

// Makes the file whole in memory first through `write` (a file of the kernel's own, which no
// name reaches and nothing has to remove), so that only the copy into the file can fail. Then
// looks at `target` (where the links of `path` lead) again by the rules of WhyNotWritten, opens
// the file it finds through that look, reserves its new length there where the file system can
// (so that a full disk is met before a byte of the file changes), writes the bytes into it from
// its start, cuts it to their length and flushes it to the disk. false, with the reason, where
// it could not; a failure of the system's met after the look says what it leaves of the file:
// "(the file stays as it was)", or, once a byte of it has changed, that it holds part of the frame.
bool WriteIntoFile(const std::string& path, const std::string& target, const FileWriter& write,
                   std::string* reason);

}  // namespace host
