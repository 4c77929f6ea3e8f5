#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "compat/src/calls.h"
#include "compat/src/text.h"

namespace {

struct ErrnoRow {
  int errnoValue;
  DWORD error;
};

constexpr ErrnoRow kErrnoErrors[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EWOULDBLOCK, ERROR_SHARING_VIOLATION},  // flock: another handle holds it; open: a lease
};

DWORD ErrorFromErrno(int errnoValue) {
  for (const ErrnoRow& row : kErrnoErrors)
    if (row.errnoValue == errnoValue) return row.error;
  return ERROR_GEN_FAILURE;
}

// Open files by handle value. Handle values are multiples of 4 and never reused, so a stale
// handle cannot reach a later file.
std::mutex gFilesMutex;
std::unordered_map<uintptr_t, int> gFiles;
uintptr_t gLastHandle = 0;

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (EnterCall("CreateFileW")) return INVALID_HANDLE_VALUE;
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER);
  // File flags live in the high 16 bits; attributes mean nothing when a file is only opened.
  if (desiredAccess != GENERIC_READ || creationDisposition != OPEN_EXISTING ||
      (flagsAndAttributes & 0xFFFF0000u) != 0 || templateFile != nullptr)
    return Fail(ERROR_NOT_SUPPORTED);

  const std::string path = LinuxPath(fileName);
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  // Non-blocking, so that a FIFO found at the name, which is opened as it stands, cannot hang the
  // caller. The price: a regular file under a lease fails at once (EAGAIN, said as a sharing
  // violation) rather than wait for its holder to give it back.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Fail(ErrorFromErrno(errno));

  struct stat info;
  DWORD error = 0;
  if (fstat(fd, &info) != 0)
    error = ErrorFromErrno(errno);
  else if (S_ISDIR(info.st_mode))
    error = ERROR_ACCESS_DENIED;  // Windows opens a folder only with backup semantics
  else if (flock(fd, ((shareMode & FILE_SHARE_READ) ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
    error = ErrorFromErrno(errno);
  if (error) {
    close(fd);
    return Fail(error);
  }

  std::lock_guard<std::mutex> lock(gFilesMutex);
  gLastHandle += 4;
  gFiles[gLastHandle] = fd;
  return reinterpret_cast<HANDLE>(gLastHandle);
}

BOOL CloseHandle(HANDLE object) {
  if (EnterCall("CloseHandle")) return FALSE;
  int fd;
  {
    std::lock_guard<std::mutex> lock(gFilesMutex);
    auto it = gFiles.find(reinterpret_cast<uintptr_t>(object));
    if (it == gFiles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    fd = it->second;
    gFiles.erase(it);
  }
  close(fd);  // also ends the share-mode lock
  return TRUE;
}
