#include "host/lib/name_rules.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/capability.h>
#include <unistd.h>

#include <climits>

#include "host/lib/file_access.h"
#include "host/lib/file_kind.h"
#endif

#include <cerrno>
#include <cstring>

#include "host/lib/printable.h"

namespace host {
namespace {

#if defined(_WIN32)
const char kPathSeparators[] = "/\\";
#else
const char kPathSeparators[] = "/";
// Links followed from the name before giving up, as the system itself does (Linux's
// MAXSYMLINKS): a chain longer than that is taken for a loop.
constexpr int kMostLinks = 40;
#endif

}  // namespace

size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string FolderOf(const std::string& path) {
  const size_t nameStart = NameStart(path);
  return nameStart == 0 ? "." : nameStart == 1 ? "/" : path.substr(0, nameStart - 1);
}

#if !defined(_WIN32)
bool IsSharedFolder(const std::string& folder, uid_t* owner) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || (st.st_mode & kShared) != kShared) return false;
  if (owner) *owner = st.st_uid;
  return true;
}

// The rule Linux applies to links and files in such a folder: only what is the process's own or
// the folder owner's, so that no other user can point a write at the process's files, nor have it
// write into or load a file they planted there. The settings themselves are not read: following
// links and replacing files by hand, the host is never laxer than the system.
bool IsOthersInSharedFolder(const std::string& folder, const struct stat& existing) {
  uid_t owner = 0;
  if (!IsSharedFolder(folder, &owner)) return false;
  return existing.st_uid != geteuid() && existing.st_uid != owner;
}

std::string OthersInSharedFolder(const std::string& what) {
  return "another user's" + (what.empty() ? "," : " " + what) +
         " in a sticky, world-writable folder";
}

const char* BarringFlag(const std::string& path) {
  struct statx st;
  if (statx(AT_FDCWD, path.c_str(), 0, 0, &st) != 0) return nullptr;
  const auto has = [&st](uint64_t flag) {
    return (st.stx_attributes_mask & flag) && (st.stx_attributes & flag);
  };
  return has(STATX_ATTR_IMMUTABLE) ? "immutable" : has(STATX_ATTR_APPEND) ? "append-only" : nullptr;
}

std::string WhyNotWritten(const std::string& path, const std::string& target,
                          const struct stat& existing) {
  if (S_ISDIR(existing.st_mode)) return std::strerror(EISDIR);
  if (S_ISLNK(existing.st_mode))
    return "a link was put there while the frame was made, and the host follows no link it meets "
           "after the links it looked at";
  // A program writes into a device, a FIFO or a socket, and they stay; none is replaced by a
  // file, nor opened to be written.
  if (!S_ISREG(existing.st_mode))
    return NotAFileReason(existing) + ": the host writes only regular files";
  // Further along a chain of links, the refused file is named, as text: the user gave only the
  // first, and the rest is the links' text, bytes from a file.
  const std::string leadsTo = target == path ? "" : "it leads to " + PrintableBytes(target) + ", ";
  if (IsOthersInSharedFolder(FolderOf(target), existing))
    return std::string(std::strerror(EACCES)) + " (" + leadsTo + OthersInSharedFolder("file") +
           ", which the system does not let others write)";
  // Neither written into nor replaced, by root either, until the flag is taken off (chattr).
  if (const char* flag = BarringFlag(target)) {
    const std::string subject = target == path ? "the file is " : leadsTo + "which is ";
    return std::string(std::strerror(EPERM)) + " (" + subject + flag +
           (flag[0] == 'i' ? ": the system lets it be neither written, replaced nor removed)"
                           : ": the system lets bytes only be added at its end, and the file be "
                             "neither written over, replaced nor removed)");
  }
  // Writing into the file is what a new one stands for: a file the process could not open to
  // write (another user's, or its own made read-only) stays, as it would for cp. Root may write
  // any, as it may with cp. The name was seen to be a regular file, so the check does not ask
  // for links to be left alone: with that flag, a kernel without faccessat2 (before 5.8) has the
  // C library answer from the permission bits alone, blind to an ACL that lets the user write.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) return "";
  const int error = errno;
  if (error != EACCES) return std::strerror(error);
  return std::string(std::strerror(error)) + " (" + leadsTo +
         "a file this user may not write, which the host neither writes into nor replaces)";
}

bool MayReplaceIn(const std::string& folder, const struct stat& existing) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !(st.st_mode & S_ISVTX)) return true;
  const uid_t user = geteuid();
  return existing.st_uid == user || st.st_uid == user || HasCapabilityOver(CAP_FOWNER, existing);
}
#endif

bool FollowLinks(const std::string& path, std::string* target, std::string* reason) {
  *target = path;
#if !defined(_WIN32)
  for (int links = 0;; ++links) {
    struct stat st;
    // Nothing there (a link to no file makes it), or not a link: the file to replace. A name
    // that cannot be looked at (too long, in a folder that cannot be searched) cannot be
    // written either.
    if (lstat(target->c_str(), &st) != 0) {
      if (errno == ENOENT) return true;
      *reason = std::strerror(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) return true;
    if (links == kMostLinks) {
      *reason = std::strerror(ELOOP);
      return false;
    }
    if (IsOthersInSharedFolder(FolderOf(*target), st)) {
      // Further along a chain, the refused link is named, as text: the user gave only the first,
      // and the rest is the links' text, bytes from a file.
      *reason = std::string(std::strerror(EACCES)) + " (" +
                (links == 0 ? "" : "it leads to " + PrintableBytes(*target) + ", ") +
                OthersInSharedFolder("link") + ", which the system does not follow)";
      return false;
    }
    // What a link holds is shorter than PATH_MAX, so it is never cut.
    char held[PATH_MAX];
    const ssize_t length = readlink(target->c_str(), held, sizeof held);
    if (length < 0) {
      *reason = std::strerror(errno);
      return false;
    }
    const std::string named(held, size_t(length));
    // A relative link names a file from the link's own folder.
    const size_t slash = target->rfind('/');
    *target = named[0] == '/' || slash == std::string::npos ? named
                                                            : target->substr(0, slash + 1) + named;
  }
#else
  (void)reason;
  return true;
#endif
}

}  // namespace host
