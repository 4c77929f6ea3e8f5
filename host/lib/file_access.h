// What a file keeps of its own when it is written into, and so what a new file put in its place
// must be given: its owner and group, its permissions, its access ACL and its other extended
// attributes. Linux build only: the Windows build keeps none of these.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace host {

// A file's access, as read from it (ReadAccess) and given to another (GiveAccess).
struct Access {
  bool earlier = false;  // read from a file written over: its owner and group are kept
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  bool hasAcl = false;
  std::string acl;
  std::vector<std::pair<std::string, std::string>> attributes;  // the ACL not among them
};

// Whether the process holds `capability` (CAP_CHOWN, CAP_FOWNER, ...) over the file `st`
// describes, as the kernel counts it: in its effective set, and the file's owner and group both
// mapped into the process's user namespace. Root in a user namespace (a rootless container) holds
// none over a file of a user outside it.
bool HasCapabilityOver(int capability, const struct stat& st);

// Whether a new file the process makes could be given the owner and group of the file `existing`
// describes: by a process with CAP_CHOWN over it, or by the file's owner where the group is one of
// its own. A forecast, made as a write begins: what decides is what the new file carries once
// they are given to it (Carries).
bool MayGiveOwnerAndGroup(const struct stat& existing);

// The access of the file open as `fd` (as fstat gave it: `st`; an O_PATH descriptor too) into
// *access; false, with the reason, where its ACL cannot be read: a new file would give what it
// withholds. Its other extended attributes are kept where they can be read.
bool ReadAccess(int fd, const struct stat& st, bool earlier, Access* access, std::string* reason);

// Gives the file open as `fd`, the process's own new file, the `access` it is to have; false,
// with the reason, where its ACL cannot be given or taken away. The ACL first, while the file is
// the process's own; what the process may not set (a security label, say) is left out. Its owner,
// group and permissions are asked for, and what the system made of them is for Carries to read.
bool GiveAccess(int fd, const Access& access, std::string* reason);

// Whether the file open as `fd` carries the owner, group and permission bits of `earlier`, as
// fstat reads them back from it: a refused chown, a set-group-ID bit the system took away, or an
// owner outside the process's user namespace (which the system shows as the overflow user there)
// is a file that would change hands.
bool Carries(int fd, const Access& earlier);

}  // namespace host
