#include "host/lib/file_access.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// The ranges of ids a user namespace maps, and the ids it shows for those it does not.
constexpr char kUserMap[] = "/proc/self/uid_map", kGroupMap[] = "/proc/self/gid_map";
constexpr char kOverflowUser[] = "/proc/sys/kernel/overflowuid",
               kOverflowGroup[] = "/proc/sys/kernel/overflowgid";

// Whether `id`, as the process sees it, is the id of a user or group mapped into its user
// namespace: within one of the ranges `map` lists ("<first id inside> <first outside> <count>"),
// and, in any namespace but the first (which maps every id: "0 0 4294967295"), not the id in
// `overflow`, which every id from outside it reads as. A map that cannot be read (no /proc) is
// taken for the first namespace's.
bool IsMapped(unsigned long id, const char* map, const char* overflow) {
  FILE* ranges = std::fopen(map, "re");
  if (!ranges) return true;
  unsigned long inside = 0, outside = 0, count = 0;
  bool mapped = false, first = false;
  while (std::fscanf(ranges, "%lu %lu %lu", &inside, &outside, &count) == 3) {
    first = first || (inside == 0 && outside == 0 && count == 4294967295UL);
    mapped = mapped || (id >= inside && id - inside < count);
  }
  std::fclose(ranges);
  if (!mapped || first) return mapped;
  FILE* shown = std::fopen(overflow, "re");
  unsigned long overflowId = 0;
  const bool read = shown && std::fscanf(shown, "%lu", &overflowId) == 1;
  if (shown) std::fclose(shown);
  return !read || id != overflowId;
}

// Whether a file of `owner` and `group` has both mapped into the process's user namespace.
bool OwnerAndGroupMapped(uid_t owner, gid_t group) {
  return IsMapped(owner, kUserMap, kOverflowUser) && IsMapped(group, kGroupMap, kOverflowGroup);
}

}  // namespace

bool HasCapabilityOver(int capability, const struct stat& st) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
  return syscall(SYS_capget, &header, capabilities) == 0 &&
         (capabilities[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability)) != 0 &&
         OwnerAndGroupMapped(st.st_uid, st.st_gid);
}

bool MayGiveOwnerAndGroup(const struct stat& existing) {
  if (HasCapabilityOver(CAP_CHOWN, existing)) return true;
  return existing.st_uid == geteuid() && InGroup(existing.st_gid);
}

bool ReadAccess(int fd, const struct stat& st, bool earlier, Access* access,
                std::string* reason) {
  const std::string file = DescriptorPath(fd);
  *access = Access{};
  access->earlier = earlier;
  access->owner = st.st_uid;
  access->group = st.st_gid;
  access->mode = st.st_mode & 07777;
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
  // The owner before the permissions, whose set-user-ID and set-group-ID bits a change of owner
  // takes away. Neither answer is taken at its word: a file system may refuse a call and show
  // what was asked (a stick that shows every file as one user's), or take it and show another.
  if (access.earlier) (void)fchown(fd, access.owner, access.group);
  (void)fchmod(fd, access.mode);
  return true;
}

bool Carries(int fd, const Access& earlier) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_uid == earlier.owner && st.st_gid == earlier.group &&
         (st.st_mode & 07777) == earlier.mode && OwnerAndGroupMapped(st.st_uid, st.st_gid);
}

}  // namespace host
