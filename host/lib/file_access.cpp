#include "host/lib/file_access.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/lib/file_kind.h"

namespace host {
namespace {

// The access ACL, which the system keeps among a file's extended attributes.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// Whether `group` is one the process belongs to: its own, or one of its supplementary groups.
bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The extended attribute `name` of `file` into *value: false, with errno, where it cannot be
// read (ENODATA where the file has none of that name).
bool ReadAttribute(const std::string& file, const char* name, std::string* value) {
  for (;;) {
    const ssize_t size = getxattr(file.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value->resize(size_t(size));
    const ssize_t got = getxattr(file.c_str(), name, &(*value)[0], value->size());
    if (got >= 0) {
      value->resize(size_t(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew since it was measured
  }
}

}  // namespace

bool HasCapability(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
  return syscall(SYS_capget, &header, capabilities) == 0 &&
         (capabilities[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability)) != 0;
}

bool MayGiveOwnerAndGroup(const struct stat& existing) {
  if (HasCapability(CAP_CHOWN)) return true;
  return existing.st_uid == geteuid() && InGroup(existing.st_gid);
}

bool ReadAccess(int fd, const struct stat& st, bool earlier, Access* access,
                std::string* reason) {
  const std::string file = DescriptorPath(fd);
  *access = Access{};
  access->earlier = earlier;
  access->owner = st.st_uid;
  access->group = st.st_gid;
  access->mode = st.st_mode & 0777;
  access->hasAcl = ReadAttribute(file, kAccessAcl, &access->acl);
  if (!access->hasAcl && errno != ENODATA && errno != ENOTSUP) {
    // The file is read through its descriptor's entry in /proc, which only a missing /proc lacks.
    *reason = errno == ENOENT
                  ? "its ACL cannot be read without the system's /proc mounted"
                  : std::string("its ACL cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  std::string names(256, '\0');
  ssize_t length;
  while ((length = listxattr(file.c_str(), &names[0], names.size())) < 0 && errno == ERANGE)
    names.resize(names.size() * 4);
  for (size_t at = 0; length > 0 && at < size_t(length); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value;
    if (name != kAccessAcl && ReadAttribute(file, name.c_str(), &value))
      access->attributes.emplace_back(name, value);
  }
  return true;
}

bool GiveAccess(int fd, const Access& access, std::string* reason) {
  // The ACL first, while the file is the process's own: without it, the new file would let in
  // whom the earlier one shut out. A file made in a folder with a default ACL has one of its own,
  // which an earlier file without one does not give.
  if (access.hasAcl && fsetxattr(fd, kAccessAcl, access.acl.data(), access.acl.size(), 0) != 0) {
    *reason = std::string(std::strerror(errno)) + " (the new file could not be given the ACL of " +
              (access.earlier ? "the file written over" : "a new file there") + ")";
    return false;
  }
  // Only an ACL the new file has is taken away: a file system that shows the new file as
  // another's (a FUSE stick mounted for all users shows it as root's) refuses even the removal of
  // an ACL that is not there.
  if (!access.hasAcl && fgetxattr(fd, kAccessAcl, nullptr, 0) >= 0 &&
      fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
    *reason = std::string(std::strerror(errno)) +
              " (the new file could not be rid of the ACL the folder gives it)";
    return false;
  }
  for (const auto& attribute : access.attributes)
    (void)fsetxattr(fd, attribute.first.c_str(), attribute.second.data(), attribute.second.size(),
                    0);
  // The owner before the permissions, which a change of owner may take bits from. Root may give
  // the file to anyone; another user keeps the group where it belongs to it.
  if (access.earlier && fchown(fd, access.owner, access.group) != 0)
    (void)fchown(fd, uid_t(-1), access.group);
  // A file system without permissions refuses, and nothing is lost.
  (void)fchmod(fd, access.mode);
  return true;
}

}  // namespace host
