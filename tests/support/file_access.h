// What a file keeps of its own besides its bytes: its owner, group, permissions, access ACL, the
// user's own extended attributes and its count of names, read and set as the tests of written
// files need them. ACLs are written as getfacl's short
// form writes them ("user::rw-,user:65533:r--,group::r--,mask::r--,other::---"), in the order
// the system keeps them (owner, named users, group, named groups, mask, other).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

namespace testing_support {

namespace acl_detail {

// The attribute the system keeps an ACL in: its version, then 8 bytes an entry.
constexpr uint32_t kVersion = 2;
constexpr uint32_t kNoId = 0xFFFFFFFF;
constexpr struct {
  uint16_t tag;
  const char* name;
  bool named;  // carries a user's or a group's number
} kTags[] = {{0x01, "user", false},  {0x02, "user", true}, {0x04, "group", false},
             {0x08, "group", true},  {0x10, "mask", false}, {0x20, "other", false}};

inline void Append(std::string* bytes, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes->push_back(char((value >> (8 * i)) & 0xFF));
}

inline uint32_t Read(const std::string& bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
  return value;
}

}  // namespace acl_detail

// The attribute's bytes for `text`; empty where the text names no ACL entry it knows.
inline std::string AclBytes(const std::string& text) {
  using namespace acl_detail;
  std::string bytes;
  Append(&bytes, kVersion, 4);
  std::istringstream entries(text);
  for (std::string entry; std::getline(entries, entry, ',');) {
    const size_t first = entry.find(':'), second = entry.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) return "";
    const std::string kind = entry.substr(0, first), id = entry.substr(first + 1, second - first - 1),
                      rwx = entry.substr(second + 1);
    uint16_t tag = 0;
    for (const auto& t : kTags)
      if (kind == t.name && t.named == !id.empty()) tag = t.tag;
    if (tag == 0 || rwx.size() != 3) return "";
    const uint16_t permissions = (rwx[0] == 'r' ? 4 : 0) | (rwx[1] == 'w' ? 2 : 0) |
                                 (rwx[2] == 'x' ? 1 : 0);
    Append(&bytes, tag, 2);
    Append(&bytes, permissions, 2);
    Append(&bytes, id.empty() ? kNoId : uint32_t(std::stoul(id)), 4);
  }
  return bytes;
}

// The ACL of the file at `path`, as text; `defaultAcl`, a folder's default ACL. Empty where it
// has none.
inline std::string AclOf(const std::string& path, bool defaultAcl = false) {
  using namespace acl_detail;
  char held[1024];
  const ssize_t size = getxattr(path.c_str(),
                                defaultAcl ? "system.posix_acl_default" : "system.posix_acl_access",
                                held, sizeof held);
  if (size < 4) return "";
  const std::string bytes(held, size_t(size));
  std::string text;
  for (size_t at = 4; at + 8 <= bytes.size(); at += 8) {
    const uint32_t tag = Read(bytes, at, 2), permissions = Read(bytes, at + 2, 2),
                   id = Read(bytes, at + 4, 4);
    for (const auto& t : kTags) {
      if (t.tag != tag) continue;
      text += std::string(text.empty() ? "" : ",") + t.name + ":" +
              (t.named ? std::to_string(id) : "") + ":" + (permissions & 4 ? "r" : "-") +
              (permissions & 2 ? "w" : "-") + (permissions & 1 ? "x" : "-");
    }
  }
  return text;
}

// Sets the ACL of the file at `path` (`defaultAcl`: a folder's default ACL) from `text`; false
// where the system refuses it.
inline bool SetAcl(const std::string& path, const std::string& text, bool defaultAcl = false) {
  const std::string bytes = AclBytes(text);
  return !bytes.empty() &&
         setxattr(path.c_str(),
                  defaultAcl ? "system.posix_acl_default" : "system.posix_acl_access",
                  bytes.data(), bytes.size(), 0) == 0;
}

// The user's own extended attributes of the file at `path` ("user.*"), as "name=value" lines in
// the order the system lists them.
inline std::string UserAttributesOf(const std::string& path) {
  char names[4096];
  const ssize_t length = listxattr(path.c_str(), names, sizeof names);
  std::string text;
  for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names + at)) + 1) {
    const std::string name = names + at;
    char value[1024];
    const ssize_t size = getxattr(path.c_str(), name.c_str(), value, sizeof value);
    if (name.rfind("user.", 0) == 0 && size >= 0)
      text += name + "=" + std::string(value, size_t(size)) + "\n";
  }
  return text;
}

// A file's owner, group, permissions, access ACL, user's attributes and count of names (hard
// links), as they are compared between two files.
struct FileAccess {
  bool exists = false;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::string acl;
  std::string attributes;
  nlink_t links = 0;

  bool operator==(const FileAccess& other) const {
    return exists == other.exists && owner == other.owner && group == other.group &&
           mode == other.mode && acl == other.acl && attributes == other.attributes &&
           links == other.links;
  }
};

inline FileAccess AccessOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {};
  return {true, st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), AclOf(path),
          UserAttributesOf(path), st.st_nlink};
}

inline std::ostream& operator<<(std::ostream& out, const FileAccess& access) {
  if (!access.exists) return out << "no file";
  return out << "owner " << access.owner << ", group " << access.group << ", mode " << std::oct
             << access.mode << std::dec << ", ACL \"" << access.acl << "\", attributes \""
             << access.attributes << "\", " << access.links << " name(s)";
}

// A flag of a file's or a folder's (FS_APPEND_FL, FS_IMMUTABLE_FL, as chattr sets them) for as
// long as this lives: taken off again before it is removed, which the flag would refuse.
struct FileFlag {
  int fd;
  int before = 0;  // the flags it had
  bool set = false;
  FileFlag(const std::string& path, int flag) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (ioctl(fd, FS_IOC_GETFLAGS, &before) != 0) return;
    int flags = before | flag;
    set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  FileFlag(const FileFlag&) = delete;
  FileFlag& operator=(const FileFlag&) = delete;
  ~FileFlag() {
    if (set) ioctl(fd, FS_IOC_SETFLAGS, &before);
    if (fd >= 0) close(fd);
  }
};

}  // namespace testing_support
