/*
 * Answers SHGetKnownFolderPath for two folders, matched by the bytes of their identifiers. A
 * folder's path comes from an active override set through CompatSetKnownFolder, or else from
 * DefaultFolderPath. The path is read under the folder mutex, then checked outside it to name an
 * existing directory. It is handed out as a malloc'd wide copy, which CoTaskMemFree frees.
 */
#include <shlobj.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "compat/src/calls.h"
#include "compat/src/text.h"
#include "compat_control.h"

// The identifiers Windows gives these folders.
const KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
const KNOWNFOLDERID FOLDERID_ProgramData = {
    0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};

namespace {

// Machine-wide configuration has its place beside the per-user one in the XDG layout.
constexpr char kProgramDataFolder[] = "/etc/xdg";

// active: the override replaces the default path. present false with active true: the folder is
// treated as absent, which is what CompatSetKnownFolder does with a null path.
struct FolderOverride {
  bool active = false;
  bool present = false;
  std::string path;
};

struct KnownFolder {
  const KNOWNFOLDERID* id;
  FolderOverride override;
};

std::mutex gFoldersMutex;
// Holds the addresses of the exported identifiers, which DefaultFolderPath compares by address.
KnownFolder gFolders[] = {{&FOLDERID_RoamingAppData, {}}, {&FOLDERID_ProgramData, {}}};

// Compares all 16 bytes, so a caller's own copy of an identifier matches as well as the exported
// constant.
KnownFolder* FindFolder(const KNOWNFOLDERID& id) {
  for (KnownFolder& folder : gFolders)
    if (std::memcmp(folder.id, &id, sizeof id) == 0) return &folder;
  return nullptr;
}

// Where the folder is when no override says otherwise; false when the environment names none.
bool DefaultFolderPath(const KnownFolder& folder, std::string* path) {
  // An address comparison is enough here, because `folder` always comes from gFolders.
  if (folder.id == &FOLDERID_ProgramData) {
    *path = kProgramDataFolder;
    return true;
  }
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG layout says.
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && configHome[0] == '/') {
    *path = configHome;
    return true;
  }
  const char* home = std::getenv("HOME");
  // Example: XDG_CONFIG_HOME set to "cfg" (relative) and HOME set to "/home/u" gives
  // "/home/u/.config". With HOME unset or empty, there is no folder, and the caller reports
  // ERROR_FILE_NOT_FOUND.
  if (!home || !home[0]) return false;
  *path = std::string(home) + "/.config";
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE, PWSTR* path) {
  // Cleared first, so every failure, an injected one included, leaves *path NULL.
  if (path) *path = nullptr;
  if (DWORD error = EnterCall("SHGetKnownFolderPath")) return HRESULT_FROM_WIN32(error);
  // Checked after EnterCall, so a call with bad arguments is still counted.
  if (!path || flags != KF_FLAG_DEFAULT) return E_INVALIDARG;

  std::string folderPath;
  bool named;
  {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    KnownFolder* folder = FindFolder(id);
    if (!folder) return E_INVALIDARG;
    if (folder->override.active) {
      named = folder->override.present;
      folderPath = folder->override.path;
    } else {
      named = DefaultFolderPath(*folder, &folderPath);
    }
  }
  // An override path must also be an existing directory; a regular file at that path fails like a
  // missing folder.
  if (!named || !IsFolder(folderPath)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

  const std::wstring wide = Utf8ToWide(folderPath);
  // One more character for the terminating null, which wmemcpy copies with the text.
  auto* copy = static_cast<wchar_t*>(std::malloc((wide.size() + 1) * sizeof(wchar_t)));
  if (!copy) return E_OUTOFMEMORY;
  std::wmemcpy(copy, wide.c_str(), wide.size() + 1);
  *path = copy;
  return S_OK;
}

void CoTaskMemFree(LPVOID memory) {
  // The result is ignored: the table marks this call unable to fail, so CompatFailCall never gives
  // it a fault, and it is only counted.
  EnterCall("CoTaskMemFree");
  std::free(memory);
}

int CompatSetKnownFolder(const KNOWNFOLDERID* id, const char* path) {
  if (!id) return -1;
  std::lock_guard<std::mutex> lock(gFoldersMutex);
  KnownFolder* folder = FindFolder(*id);
  if (!folder) return -1;
  folder->override.active = true;
  folder->override.present = path != nullptr;
  // The path is copied, so the caller's string need not outlive this call.
  folder->override.path = path ? path : "";
  return 0;
}

void CompatResetKnownFolders(void) {
  std::lock_guard<std::mutex> lock(gFoldersMutex);
  for (KnownFolder& folder : gFolders) folder.override = FolderOverride{};
}
