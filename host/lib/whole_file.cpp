#include "host/lib/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "host/lib/system_message.h"
#else
#include <unistd.h>

#include "host/lib/file_access.h"
#include "host/lib/file_kind.h"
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
// Read and write: the only permissions the system keeps.
constexpr int kPrivateMode = _S_IREAD | _S_IWRITE;
#else
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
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

// The temporary file while it is written: closed, and removed unless it took its name, however
// WriteWholeFile is left (a writer may throw), or a signal ends the program.
struct TemporaryFile {
  std::string name;  // empty once it has taken its name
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

// What the host does to put a new file in place of a name, said where a folder refuses that.
constexpr char kWritesBeside[] =
    "the host writes a new file beside the name and renames it over the name";

// Said after the system's reason where the flush of the hidden file to the disk failed.
constexpr char kNotFlushed[] = "the flush to the disk failed, and the file stays as it was";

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
    temporary->stream = fdopen(fd, "wb");
    if (temporary->stream) return true;
    *reason = std::strerror(errno);
    close(fd);
    return false;
  }
  *reason = "no free name for a temporary file beside it (" + std::to_string(kNameTries) +
            " random names tried)";
  return false;
}

#if defined(_WIN32)
// The Windows build keeps neither owner nor permissions: a new file takes the folder's.
struct Access {};

// The file a write of `path` replaces, checked to take a file; false, with the reason MoveFileEx
// would give, where no file can be put in place of what stands there: a folder. Every file is
// replaced.
bool FindTarget(const std::string& path, std::string* target, WriteWay* way, std::string* reason) {
  *way = WriteWay::kReplace;
  if (!FollowLinks(path, target, reason)) return false;
  const DWORD attributes = GetFileAttributesA(target->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return true;
  *reason = SystemMessage(ERROR_ACCESS_DENIED, *target);
  return false;
}

bool FolderTakesFiles(const std::string&, const std::string&, std::string*) { return true; }

bool AccessOfNewFile(const std::string&, const std::string&, Access*, std::string*) {
  return true;
}

// Flushes the temporary to the disk, closes it and moves it over `target`, replacing a file of
// that name in one step.
bool PutInPlace(TemporaryFile* temporary, const std::string&, const std::string& target,
                const Access&, std::string* reason) {
  // What the stream still holds is written first: a full disk may show only there. Then the
  // bytes reach the disk before the name does.
  if (std::fflush(temporary->stream) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (_commit(_fileno(temporary->stream)) != 0) {
    *reason = std::string(std::strerror(errno)) + " (" + kNotFlushed + ")";
    return false;
  }
  const bool closed = std::fclose(temporary->stream) == 0;
  temporary->stream = nullptr;
  if (!closed) {
    *reason = std::strerror(errno);
    return false;
  }
  if (MoveFileExA(temporary->name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    temporary->Gone();
    return true;
  }
  const DWORD code = GetLastError();
  *reason = SystemMessage(code, target);
  if (reason->empty()) *reason = "error " + std::to_string(code);
  return false;
}

#else
// The file a write of `path` replaces or writes into, its links followed, and how; false, with
// the reason, where it cannot be written.
bool FindTarget(const std::string& path, std::string* target, WriteWay* way, std::string* reason) {
  *way = WriteWay::kReplace;
  if (!FollowLinks(path, target, reason)) return false;
  // FollowLinks has looked at the name: nothing there is the only failure left to meet here.
  struct stat st;
  if (lstat(target->c_str(), &st) != 0) return true;
  // A new file in its place would change hands: root alone could give it back.
  if (S_ISREG(st.st_mode) && !MayGiveOwnerAndGroup(st)) *way = WriteWay::kInto;
  *reason = WhyNotWritten(path, *target, st, *way);
  return reason->empty();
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

// The last look at `target` before the rename, by the rules of the first: false, with the
// reason, where what stands there now may not be replaced. *vacant where nothing stands there;
// *access, that of a file that does, read now, so that a chmod, a chown or an ACL set during
// the write stands; else `newFile`.
bool LookLast(const std::string& path, const std::string& target, const Access& newFile,
              bool* vacant, Access* access, std::string* reason) {
  *access = newFile;
  const int fd = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  *vacant = fd < 0 && errno == ENOENT;
  if (fd < 0) {
    if (!*vacant) *reason = std::strerror(errno);
    return *vacant;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *reason = std::strerror(errno);
  } else {
    *reason = WhyNotWritten(path, target, st, WriteWay::kReplace);
    if (reason->empty() && S_ISREG(st.st_mode)) ReadAccess(fd, st, true, access, reason);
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

// Flushes the temporary to the disk, gives it what the file at `target` (where the links of
// `path` lead) has, as it stands now, or `newFile` where none does, closes it and renames it
// over `target`, replacing a file of that name in one step.
bool PutInPlace(TemporaryFile* temporary, const std::string& path, const std::string& target,
                const Access& newFile, std::string* reason) {
  // What the stream still holds is written first: a full disk may show only there. Then the
  // bytes reach the disk before the name does, so that a crash or a power cut never leaves the
  // name to an empty or partial file.
  const int fd = fileno(temporary->stream);
  if (std::fflush(temporary->stream) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (fsync(fd) != 0) {
    *reason = std::string(std::strerror(errno)) + " (" + kNotFlushed + ")";
    return false;
  }
  bool vacant = false;
  Access access;
  if (!LookLast(path, target, newFile, &vacant, &access, reason) ||
      !GiveAccess(fd, access, reason))
    return false;
  const bool closed = std::fclose(temporary->stream) == 0;
  temporary->stream = nullptr;
  if (!closed) {
    *reason = std::strerror(errno);
    return false;
  }
  // Where nothing stood at the last look, nothing put there since is replaced. Where a file or
  // a link stood, the rename replaces what stands there then: in a sticky folder, only its owner
  // could have put another thing in its place.
  const std::string& name = temporary->name;
  if ((vacant ? RenameOverNothing(name, target) : std::rename(name.c_str(), target.c_str())) == 0) {
    temporary->Gone();
    return true;
  }
  *reason = WhyNotRenamed(errno, vacant, temporary, path, target);
  return false;
}
#endif

// Writes the file through a new hidden file beside `target` renamed over it.
bool WriteBeside(const std::string& path, const std::string& target, const FileWriter& write,
                 std::string* reason) {
  Access newFile;
  TemporaryFile temporary;
  return FolderTakesFiles(path, target, reason) &&
         AccessOfNewFile(path, target, &newFile, reason) &&
         CreateTemporary(path, target, kPrivateMode, &temporary, reason) &&
         write(temporary.stream, reason) && PutInPlace(&temporary, path, target, newFile, reason);
}

// Writes the file at `target` in the way FindTarget chose for it.
bool WriteAt(const std::string& path, const std::string& target, [[maybe_unused]] WriteWay way,
             const FileWriter& write, std::string* reason) {
#if !defined(_WIN32)
  if (way == WriteWay::kInto) return WriteIntoFile(path, target, write, reason);
#endif
  return WriteBeside(path, target, write, reason);
}

}  // namespace

bool WriteWholeFile(const std::string& path, const FileWriter& write, std::string* error) {
  std::string target, reason;
  WriteWay way;
  if (FindTarget(path, &target, &way, &reason) && WriteAt(path, target, way, write, &reason))
    return true;
  // Every step but the writer says why it failed.
  if (reason.empty()) reason = "the write failed";
  *error = path + ": " + reason;
  return false;
}

bool CheckWholeFiles(size_t count, const FileNames& nameOf, std::string* error) {
  // A name costs a system call or two; the folder, which its flags or its permissions may make
  // refuse a new file, is tried once, so that a long run starts as soon as a short one. A file
  // written into needs nothing of its folder.
  std::set<std::string> foldersTried;
  for (size_t index = 0; index < count; ++index) {
    const std::string path = nameOf(index);
    std::string target, reason;
    WriteWay way;
    if (FindTarget(path, &target, &way, &reason)) {
      if (way == WriteWay::kInto || !foldersTried.insert(FolderOf(target)).second) continue;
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
