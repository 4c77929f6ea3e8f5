#include "host/lib/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "host/lib/system_message.h"
#else
#include <sys/mman.h>
#include <unistd.h>

#include "host/lib/file_access.h"
#include "host/lib/write_into.h"
#endif

#include <cerrno>
#include <cstring>
#include <random>
#include <set>

#include "host/lib/name_rules.h"
#include "host/lib/printable.h"
#include "host/lib/temporary_slot.h"

namespace host {
namespace {

#if defined(_WIN32)
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
constexpr char kStreamMode[] = "wb";
// Read and write: the only permissions the system keeps.
constexpr int kPrivateMode = _S_IREAD | _S_IWRITE;
#else
// Read too: a frame whose hidden file cannot take the name is copied from it into the file.
constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr char kStreamMode[] = "w+b";
// As fopen creates a file: the umask (or the folder's default ACL) takes bits away from these.
constexpr int kCreateMode = 0666;
// A temporary file until it is whole: nobody but the writer may open it, whatever the umask.
constexpr int kPrivateMode = 0600;
#endif

// Random names tried before giving up: more than one taken is already unlikely.
constexpr int kNameTries = 100;
// Of the name, at most this many bytes go into the temporary's, which must stay within the 255
// bytes a folder's entry holds.
constexpr size_t kNameBytesKept = 240;
static_assert(1 + kNameBytesKept + 1 + kTemporaryLetters <= 255,
              "\".\", the name, \".\" and the letters make an entry of a folder");

// A frame while it is made whole and put at its name: in a hidden file beside the name, closed,
// and removed unless it took its name, however WriteWholeFile is left (a writer may throw), or a
// signal ends the program; or, where it is to be written into the file at the name, in a file of
// memory, which no name reaches and nothing has to remove (MakeInMemory).
struct TemporaryFile {
  std::string name;  // empty in memory, and once it has taken its name
  FILE* stream = nullptr;
  bool known = false;  // to a signal that ends the program (MakingTemporary::Made)

  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (stream) std::fclose(stream);
    Remove();
  }
  // Removes the file, unless it has taken its name; false where the system refuses (a folder
  // made append-only meanwhile), and the file stays, for nobody to remove.
  bool Remove() {
    const bool removed = name.empty() || std::remove(name.c_str()) == 0;
    Gone();
    return removed;
  }
  // The file is gone or has taken its name: nothing is left to remove.
  void Gone() {
    if (known) ForgetTemporary();
    known = false;
    name.clear();
  }
};

// What stands at the name as the write begins, where its links lead.
struct Earlier {
  bool stands = false;
  struct stat st {};
};

// Said where the writer gives no reason of its own.
constexpr char kWriteFailed[] = "the write failed";

// What the host does to put a new file in place of a name, said where a folder refuses that.
constexpr char kWritesBeside[] =
    "the host writes a new file beside the name and renames it over the name";

// The folder `target` lies in, as a message names it: as the user typed it where `target` is
// `path`, and as text where links led there, whose text is bytes from a file.
std::string FolderNamed(const std::string& path, const std::string& target) {
  const std::string folder = FolderOf(target);
  if (folder == ".") return "the current folder";
  return "the folder " + (target == path ? folder : PrintableBytes(folder));
}

// Makes the temporary file beside `target`, where the links of `path` lead, with permissions
// `mode`, open for writing; false, with the reason, when it cannot.
bool CreateTemporary(const std::string& path, const std::string& target, int mode,
                     TemporaryFile* temporary, std::string* reason) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const size_t nameStart = NameStart(target);
  const std::string prefix =
      target.substr(0, nameStart) + "." + target.substr(nameStart, kNameBytesKept) + ".";
  std::random_device random;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string name = prefix;
    for (size_t i = 0; i < kTemporaryLetters; ++i)
      name += kLetters[random() % (sizeof kLetters - 1)];
    int fd = -1, error = 0;
    {
      MakingTemporary making;
      fd = open(name.c_str(), kCreateFlags, mode);
      error = errno;
      if (fd >= 0) temporary->known = making.Made(name);
    }
    if (fd < 0 && error == EEXIST) continue;
    if (fd < 0) {
      *reason = std::strerror(error);
      if (error == EACCES)
        *reason += " (" + FolderNamed(path, target) + " takes no new file from this user, and " +
                   kWritesBeside + ")";
      return false;
    }
    temporary->name = name;
    temporary->stream = fdopen(fd, kStreamMode);
    if (temporary->stream) return true;
    *reason = std::strerror(errno);
    close(fd);
    return false;
  }
  *reason = "no free name for a temporary file beside it (" + std::to_string(kNameTries) +
            " random names tried)";
  return false;
}

// Has `write` write the frame into `frame`, and what the stream still holds reach the file: a
// full disk or a file-size limit may show only there. false, with the reason, where it could not.
bool Fill(TemporaryFile* frame, const FileWriter& write, std::string* reason) {
  if (!write(frame->stream, reason)) return false;
  if (std::fflush(frame->stream) == 0) return true;
  *reason = std::strerror(errno);
  return false;
}

// Has the bytes of the hidden file `frame` reach the disk before its name does, so that a crash
// or a power cut never leaves the name to an empty or partial file; false, with the reason, where
// the flush fails: the hidden file is then removed, and what stands at `target` stays.
bool FlushToDisk(TemporaryFile* frame, const std::string& target, std::string* reason) {
#if defined(_WIN32)
  if (_commit(_fileno(frame->stream)) == 0) return true;
  const int error = errno;
  const bool stands = GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  if (fsync(fileno(frame->stream)) == 0) return true;
  const int error = errno;
  struct stat st;
  const bool stands = lstat(target.c_str(), &st) == 0;
#endif
  *reason = std::string(std::strerror(error)) + " (the flush to the disk failed, and " +
            (stands ? "the file stays as it was" : "nothing was put at the name") + ")";
  return false;
}

#if defined(_WIN32)
// The Windows build keeps neither owner nor permissions: a new file takes the folder's, and every
// file is replaced.
struct Access {};

// The file a write of `path` replaces, checked to take a file; false, with the reason MoveFileEx
// would give, where no file can be put in place of what stands there: a folder.
bool FindTarget(const std::string& path, std::string* target, Earlier* earlier,
                std::string* reason) {
  if (!FollowLinks(path, target, reason)) return false;
  const DWORD attributes = GetFileAttributesA(target->c_str());
  earlier->stands = attributes != INVALID_FILE_ATTRIBUTES;
  if (!earlier->stands || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  *reason = SystemMessage(ERROR_ACCESS_DENIED, *target);
  return false;
}

bool ForeseenInto(const Earlier&) { return false; }

bool FolderTakesFiles(const std::string&, const std::string&, std::string*) { return true; }

bool MakeInMemory(TemporaryFile*, std::string*) { return false; }

bool AccessOfNewFile(const std::string&, const std::string&, Access*, std::string*) {
  return true;
}

// Closes the hidden file and moves it over `target`, replacing a file of that name in one step.
bool PutFrame(const std::string&, const std::string& target, const Access&, TemporaryFile* frame,
              std::string* reason) {
  const bool closed = std::fclose(frame->stream) == 0;
  frame->stream = nullptr;
  if (!closed) {
    *reason = std::strerror(errno);
    return false;
  }
  if (MoveFileExA(frame->name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    frame->Gone();
    return true;
  }
  const DWORD code = GetLastError();
  *reason = SystemMessage(code, target);
  if (reason->empty()) *reason = "error " + std::to_string(code);
  return false;
}

#else
// The file a write of `path` replaces or writes into, its links followed, and what stands there;
// false, with the reason, where it cannot be written.
bool FindTarget(const std::string& path, std::string* target, Earlier* earlier,
                std::string* reason) {
  if (!FollowLinks(path, target, reason)) return false;
  // FollowLinks has looked at the name: nothing there is the only failure left to meet here.
  earlier->stands = lstat(target->c_str(), &earlier->st) == 0;
  if (earlier->stands) *reason = WhyNotWritten(path, *target, earlier->st);
  return reason->empty();
}

// Whether the frame is foreseen to be written into the file that stands at the name, and so is
// made in memory: where a new file could not be given its owner and group (MayGiveOwnerAndGroup),
// so that one put in its place would change hands. Elsewhere it is made in a hidden file beside
// the name, and still written into the file where the new one turns out not to carry all the
// file has (PutFrame).
bool ForeseenInto(const Earlier& earlier) {
  return earlier.stands && !MayGiveOwnerAndGroup(earlier.st);
}

// What the folder `target` lies in (where the links of `path` lead) refuses by its `flag`
// (BarringFlag), which lets no file be put in place there as the host puts one; `meanwhile`: the
// flag was set while the frame was written. The caller closes the bracket.
std::string FlaggedFolder(const std::string& path, const std::string& target, const char* flag,
                          bool meanwhile) {
  return std::string(std::strerror(EPERM)) + " (" + FolderNamed(path, target) +
         (meanwhile ? " was made " : " is ") + flag +
         (meanwhile ? " while the frame was written" : "") + ": the system lets no file there be " +
         (flag[0] == 'i' ? "made, renamed or removed" : "renamed or removed");
}

// false, with the reason, where the flags of the folder `target` lies in let no file be put in
// place there as the host puts one; true where they do, or cannot be read. They are read without
// making a file: a file made in an append-only folder could not be removed again.
bool FolderTakesFiles(const std::string& path, const std::string& target, std::string* reason) {
  const char* flag = BarringFlag(FolderOf(target));
  if (!flag) return true;
  // An append-only folder takes new files: what it refuses is what the host does next.
  *reason = FlaggedFolder(path, target, flag, false) +
            (flag[0] == 'a' ? std::string(", and ") + kWritesBeside : "") + ")";
  return false;
}

// Makes `frame` a file of the kernel's own memory, with real seeks (the EXR writer needs them),
// which the file-size limit binds as it binds a file on the disk; false, with the reason, where
// it cannot be made.
bool MakeInMemory(TemporaryFile* frame, std::string* reason) {
  const int fd = memfd_create("kelda-frame", MFD_CLOEXEC);
  frame->stream = fd >= 0 ? fdopen(fd, kStreamMode) : nullptr;
  if (frame->stream) return true;
  *reason = std::strerror(errno);
  if (fd >= 0) close(fd);
  return false;
}

// The access fopen gives a new file at `target`, measured on an empty file made there as fopen
// makes one, and removed at once. So the umask, or the folder's default ACL in its place, and
// whatever the file system imposes count as they do for fopen, with nothing worked out by hand;
// the file holds no byte for anyone to read. Measured before the file a write makes exists, so
// that a signal always finds the one file made at a time.
bool AccessOfNewFile(const std::string& path, const std::string& target, Access* access,
                     std::string* reason) {
  TemporaryFile probe;
  if (!CreateTemporary(path, target, kCreateMode, &probe, reason)) return false;
  struct stat st;
  if (fstat(fileno(probe.stream), &st) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  return ReadAccess(fileno(probe.stream), st, false, access, reason);
}

// What the last look before the rename finds at the name.
struct LastLook {
  bool vacant = false;  // nothing stands there
  struct stat st {};    // else what does
  // A file's, read now, so that a chmod, a chown or an ACL given during the write stands; else
  // (nothing, or a link, which is replaced and lends nothing) a new file's.
  Access access;
};

// The last look at `target` before the rename, by the rules of the first; false, with the
// reason, where what stands there now may be neither replaced nor written into. A link stands
// only where it was put after the links were followed, and is replaced, not followed.
bool LookLast(const std::string& path, const std::string& target, const Access& newFile,
              LastLook* last, std::string* reason) {
  last->access = newFile;
  const int fd = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  last->vacant = fd < 0 && errno == ENOENT;
  if (fd < 0) {
    if (!last->vacant) *reason = std::strerror(errno);
    return last->vacant;
  }
  if (fstat(fd, &last->st) != 0) {
    *reason = std::strerror(errno);
  } else if (!S_ISLNK(last->st.st_mode)) {
    *reason = WhyNotWritten(path, target, last->st);
    if (reason->empty()) ReadAccess(fd, last->st, true, &last->access, reason);
  }
  close(fd);
  return reason->empty();
}

// Renames `from` to `to` unless a file has taken `to` meanwhile (EEXIST). A file system that
// cannot rename so renames plainly: the look just before stands for it there.
int RenameOverNothing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  return std::rename(from.c_str(), to.c_str());
}

// Why the rename of the temporary over `target` failed with `error`. A folder flagged meanwhile
// lets the temporary be removed no more than renamed: it is named where it stays.
std::string WhyNotRenamed(int error, bool vacant, TemporaryFile* temporary,
                          const std::string& path, const std::string& target) {
  const std::string reason = std::strerror(error);
  if (vacant && error == EEXIST) return reason + " (a file was put there while this one was written)";
  const char* flag = error == EPERM ? BarringFlag(FolderOf(target)) : nullptr;
  if (!flag) return reason;
  const std::string name = temporary->name;
  const bool removed = temporary->Remove();
  return FlaggedFolder(path, target, flag, true) +
         (removed ? ")"
                  : ", and the hidden file " + (target == path ? name : PrintableBytes(name)) +
                        " that holds the frame is left there)");
}

// Puts the whole frame at `target` (where the links of `path` lead): the one place that decides
// how. A frame in memory is written into the file there. A hidden file takes the name where the
// last look finds nothing there, or a link; where it finds a file, only once the new file,
// given what that file has, carries it (its owner, group and permission bits, read back from the
// new file: Carries) and the system lets the process replace that file in its folder. Where not,
// the file would change hands, or could not be replaced: the frame is written into it from the
// hidden file, as cp writes into a file, and the hidden file is removed.
bool PutFrame(const std::string& path, const std::string& target, const Access& newFile,
              TemporaryFile* frame, std::string* reason) {
  const int fd = fileno(frame->stream);
  if (frame->name.empty()) return WriteIntoFile(path, target, fd, reason);
  LastLook last;
  if (!LookLast(path, target, newFile, &last, reason) || !GiveAccess(fd, last.access, reason))
    return false;
  if (last.access.earlier &&
      (!Carries(fd, last.access) || !MayReplaceIn(FolderOf(target), last.st)))
    return WriteIntoFile(path, target, fd, reason);
  const bool closed = std::fclose(frame->stream) == 0;
  frame->stream = nullptr;
  if (!closed) {
    *reason = std::strerror(errno);
    return false;
  }
  // Where nothing stood at the last look, nothing put there since is replaced. Where a file or
  // a link stood, the rename replaces what stands there then: in a sticky folder, only its owner
  // could have put another thing in its place.
  const std::string& name = frame->name;
  if ((last.vacant ? RenameOverNothing(name, target) : std::rename(name.c_str(), target.c_str())) ==
      0) {
    frame->Gone();
    return true;
  }
  *reason = WhyNotRenamed(errno, last.vacant, frame, path, target);
  return false;
}
#endif

// Makes the frame whole through `write`: in memory where it is foreseen to be written into the
// file at the name, which a failure then leaves as it was, as its reason says; else in a hidden
// file beside the name, once the folder is seen to take one, flushed to the disk, with *newFile
// the access a new file gets there.
bool MakeFrame(const std::string& path, const std::string& target, const Earlier& earlier,
               const FileWriter& write, Access* newFile, TemporaryFile* frame,
               std::string* reason) {
  if (ForeseenInto(earlier)) {
    if (MakeInMemory(frame, reason) && Fill(frame, write, reason)) return true;
    // A file-size limit, say, which the file of memory meets as the file would.
    *reason = (reason->empty() ? kWriteFailed : *reason) + " (the file stays as it was)";
    return false;
  }
  return FolderTakesFiles(path, target, reason) &&
         AccessOfNewFile(path, target, newFile, reason) &&
         CreateTemporary(path, target, kPrivateMode, frame, reason) &&
         Fill(frame, write, reason) && FlushToDisk(frame, target, reason);
}

}  // namespace

bool WriteWholeFile(const std::string& path, const FileWriter& write, std::string* error) {
  std::string target, reason;
  Earlier earlier;
  Access newFile;
  TemporaryFile frame;
  if (FindTarget(path, &target, &earlier, &reason) &&
      MakeFrame(path, target, earlier, write, &newFile, &frame, &reason) &&
      PutFrame(path, target, newFile, &frame, &reason))
    return true;
  // Every step but the writer says why it failed.
  if (reason.empty()) reason = kWriteFailed;
  *error = path + ": " + reason;
  return false;
}

bool CheckWholeFiles(size_t count, const FileNames& nameOf, std::string* error) {
  // A name costs a system call or two; the folder, which its flags or its permissions may make
  // refuse a new file, is tried once, so that a long run starts as soon as a short one. A file
  // foreseen to be written into needs nothing of its folder.
  std::set<std::string> foldersTried;
  for (size_t index = 0; index < count; ++index) {
    const std::string path = nameOf(index);
    std::string target, reason;
    Earlier earlier;
    if (FindTarget(path, &target, &earlier, &reason)) {
      if (ForeseenInto(earlier) || !foldersTried.insert(FolderOf(target)).second) continue;
      TemporaryFile temporary;
      if (FolderTakesFiles(path, target, &reason) &&
          CreateTemporary(path, target, kPrivateMode, &temporary, &reason))
        continue;
    }
    *error = path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace host
