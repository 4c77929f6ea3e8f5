#include "host/lib/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "host/lib/system_message.h"
#else
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#endif

#include <cerrno>
#include <ctime>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include "host/lib/file_kind.h"
#endif
#include "host/lib/name_rules.h"
#include "host/lib/printable.h"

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

#if !defined(_WIN32)
// The temporary file being written, as a signal that ends the program finds it: its name in
// memory of its own (a handler may neither allocate nor follow a string that is being freed),
// readable while the state says so. One file at a time, as the program writes them; a second
// written at the same time by another thread is not known to the handler.
//
// kSlotMaking covers the making of the file: from just before it exists until its name is in
// the slot, so that there is no moment in which it exists and a handled signal would not find
// it. The maker has the ending signals blocked on its own thread for that time; a handler that
// runs on another thread then (a thread of the OpenCL runtime, say) leaves the slot kSlotEnding,
// and the maker removes the file and ends the program by the signal as soon as it is made.
enum SignalSlot { kSlotFree, kSlotMaking, kSlotNamed, kSlotEnding };
std::atomic<int> gSlot{kSlotFree};
char gSlotName[PATH_MAX];
std::atomic<int> gEndingSignal{0};  // the signal that came while a file was made
static_assert(ATOMIC_INT_LOCK_FREE == 2, "a signal handler reads the slot's state");

// The signals that remove the temporary file (RemoveTemporaryFilesOnSignals).
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// The slot held while one temporary file is made.
struct MakingTemporary {
  sigset_t previous;
  bool holding = false;
  bool made = false;  // its name is in the slot

  MakingTemporary() {
    const sigset_t ending = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    int expected = kSlotFree;
    holding = gSlot.compare_exchange_strong(expected, kSlotMaking);
  }
  MakingTemporary(const MakingTemporary&) = delete;
  MakingTemporary& operator=(const MakingTemporary&) = delete;
  ~MakingTemporary() {
    int state = kSlotMaking;
    if (holding && !gSlot.compare_exchange_strong(state, kSlotFree) && state == kSlotEnding) {
      if (made) unlink(gSlotName);
      gSlot.store(kSlotFree);
      // Delivered as the mask is restored, at its default since the handler was entered.
      raise(gEndingSignal.load());
    }
    // A signal that came meanwhile is delivered here, with the file known.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  // The file `name` now exists: true when the slot holds its name.
  bool Made(const std::string& name) {
    if (!holding || name.size() >= sizeof gSlotName) return false;
    std::memcpy(gSlotName, name.c_str(), name.size() + 1);
    made = true;
    int making = kSlotMaking;
    return gSlot.compare_exchange_strong(making, kSlotNamed);
  }
};

void ForgetTemporary() { gSlot.store(kSlotFree); }

// SIGHUP, SIGINT and SIGTERM: the temporary file is removed, and the signal, at its default
// again, ends the process as it would have (a shell then sees 128 plus its number).
void RemoveTemporaryAndEnd(int signal) {
  const int saved = errno;
  gEndingSignal.store(signal);
  int state = kSlotMaking;
  // A file being made on another thread: its maker does both.
  if (gSlot.compare_exchange_strong(state, kSlotEnding) || state == kSlotEnding) {
    errno = saved;
    return;
  }
  if (state == kSlotNamed) unlink(gSlotName);
  // The handler was reset to the default as it was entered (SA_RESETHAND); the signal raised
  // again ends the process once it may be delivered.
  raise(signal);
  errno = saved;
}
#else
struct MakingTemporary {
  bool Made(const std::string&) { return false; }
};
void ForgetTemporary() {}
#endif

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
    if (!name.empty()) std::remove(name.c_str());
    Gone();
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

// false, with the reason MoveFileEx would give, where no file can be put in place of what
// stands at `target`: a folder.
bool FindTarget(const std::string& path, std::string* target, std::string* reason) {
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
  if (std::fflush(temporary->stream) != 0 || _commit(_fileno(temporary->stream)) != 0) {
    *reason = std::strerror(errno);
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
// The access ACL, which the system keeps among a file's extended attributes.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// What a file keeps of its own when it is written into: its owner and group, its permissions and
// access ACL, and its other extended attributes. A new file written over an earlier one takes
// them from it, as writing into that file would leave them; where none stood, it takes those
// fopen gives a new file.
struct Access {
  bool earlier = false;  // read from a file written over: its owner and group are kept
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  bool hasAcl = false;
  std::string acl;
  std::vector<std::pair<std::string, std::string>> attributes;  // the ACL not among them
};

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

// The access of the file open as `fd` (as fstat gave it: `st`) into *access; false, with the
// reason, where its ACL cannot be read: the new file would give what it withholds. Its other
// extended attributes are kept where they can be read.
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

// Gives the file open as `fd` the `access` it is to have; false, with the reason, where its ACL
// cannot be given or taken away.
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
  // What the process may not set (another user's security label, say) is left out.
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

// The file a write of `path` replaces, its links followed, and checked to take a file; false,
// with the reason, where it cannot.
bool FindTarget(const std::string& path, std::string* target, std::string* reason) {
  if (!FollowLinks(path, target, reason)) return false;
  // FollowLinks has looked at the name: nothing there is the only failure left to meet here.
  struct stat st;
  if (lstat(target->c_str(), &st) != 0) return true;
  *reason = WhyNotReplaced(path, *target, st);
  return reason->empty();
}

// false, with the reason, where the flags of the folder `target` lies in (where the links of
// `path` lead) let no file be put in place there as the host puts one; true where they do, or
// cannot be read. They are read without making a file: a file made in an append-only folder
// could not be removed again.
bool FolderTakesFiles(const std::string& path, const std::string& target, std::string* reason) {
  const int fd = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  int flags = 0;
  const bool read = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  close(fd);
  if (read && (flags & FS_IMMUTABLE_FL))
    *reason = std::string(std::strerror(EPERM)) + " (" + FolderNamed(path, target) +
              " is immutable: the system lets no file there be made, renamed or removed)";
  else if (read && (flags & FS_APPEND_FL))
    *reason = std::string(std::strerror(EPERM)) + " (" + FolderNamed(path, target) +
              " is append-only: the system lets no file there be renamed or removed, and " +
              kWritesBeside + ")";
  return reason->empty();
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
    *reason = WhyNotReplaced(path, target, st);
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

// Flushes the temporary to the disk, gives it what the file at `target` (where the links of
// `path` lead) has, as it stands now, or `newFile` where none does, closes it and renames it
// over `target`, replacing a file of that name in one step.
bool PutInPlace(TemporaryFile* temporary, const std::string& path, const std::string& target,
                const Access& newFile, std::string* reason) {
  // What the stream still holds is written first: a full disk may show only there. Then the
  // bytes reach the disk before the name does, so that a crash or a power cut never leaves the
  // name to an empty or partial file.
  const int fd = fileno(temporary->stream);
  if (std::fflush(temporary->stream) != 0 || fsync(fd) != 0) {
    *reason = std::strerror(errno);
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
  const int error = errno;
  *reason = std::strerror(error);
  if (vacant && error == EEXIST) *reason += " (a file was put there while this one was written)";
  return false;
}
#endif

}  // namespace

bool WriteWholeFile(const std::string& path, const FileWriter& write, std::string* error) {
  std::string target, reason;
  Access newFile;
  TemporaryFile temporary;
  if (FindTarget(path, &target, &reason) && FolderTakesFiles(path, target, &reason) &&
      AccessOfNewFile(path, target, &newFile, &reason) &&
      CreateTemporary(path, target, kPrivateMode, &temporary, &reason) &&
      write(temporary.stream, &reason) &&
      PutInPlace(&temporary, path, target, newFile, &reason))
    return true;
  // Every step but the writer says why it failed.
  if (reason.empty()) reason = "the write failed";
  *error = path + ": " + reason;
  return false;
}

bool CheckWholeFiles(size_t count, const FileNames& nameOf, std::string* error) {
  // A name costs a system call or two; the folder, which its flags or its permissions may make
  // refuse a new file, is tried once, so that a long run starts as soon as a short one.
  std::set<std::string> foldersTried;
  for (size_t index = 0; index < count; ++index) {
    const std::string path = nameOf(index);
    std::string target, reason;
    if (FindTarget(path, &target, &reason)) {
      if (!foldersTried.insert(FolderOf(target)).second) continue;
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

void RemoveTemporaryFilesOnSignals() {
#if !defined(_WIN32)
  // One the program was started with ignored (nohup, a shell's background job) stays so,
  // whatever handler a library installs for it later (the compiler PoCL loads to build an OpenCL
  // kernel installs its own, and fails the build when one comes): blocked, it reaches no
  // handler. Threads inherit the mask, so it is set here, before any thread starts; so do the
  // programs they start (PoCL's linker, which gets the signal at its default, the compiler's
  // handler being reset there). One that comes stays pending and harmless: nothing in the host
  // unblocks it (MakingTemporary puts back the mask it found).
  sigset_t startedIgnored;
  sigemptyset(&startedIgnored);
  for (const int signal : kEndingSignals) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) {
      sigaddset(&startedIgnored, signal);
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    // A second ending signal waits for the first to end the process.
    action.sa_mask = EndingSignals();
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
  pthread_sigmask(SIG_BLOCK, &startedIgnored, nullptr);
#endif
}

}  // namespace host
