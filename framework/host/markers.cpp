#include "framework/host/markers.h"

// The Windows headers need <windows.h> first.
#include <windows.h>

#include <shlobj.h>

#include <cwchar>

namespace {

// The marker paths are formatted into a buffer of this many wide characters.
constexpr size_t kMarkerPathCapacity = 255;

// `format` has one %ls, the known folder's path. A path that does not fit the buffer names no
// file: it reads as a marker that cannot be opened, never as a shortened path to another file.
bool MarkerOpens(REFKNOWNFOLDERID folder, const wchar_t* format, bool* folderFound) {
  PWSTR folderPath = nullptr;
  *folderFound = SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &folderPath));
  if (!*folderFound) return false;
  wchar_t path[kMarkerPathCapacity];
  const int length = std::swprintf(path, kMarkerPathCapacity, format, folderPath);
  CoTaskMemFree(folderPath);
  if (length < 0 || size_t(length) >= kMarkerPathCapacity) return false;

  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The per-user folder first; the machine-wide one only when the per-user marker cannot be
// opened. Without a per-user folder there is no marker at all.
bool MarkerPresent(const wchar_t* format) {
  bool folderFound;
  if (MarkerOpens(FOLDERID_RoamingAppData, format, &folderFound)) return true;
  if (!folderFound) return false;
  return MarkerOpens(FOLDERID_ProgramData, format, &folderFound);
}

}  // namespace

bool GpuDisabledMarkerPresent() {
  return MarkerPresent(L"%ls\\Adobe\\Premiere Pro\\Orvane Plugin Data\\DISABLE_GPU.xml");
}

bool RealtimeMarkerPresent() {
  return MarkerPresent(L"%ls\\Adobe\\Premiere Pro\\Orvane Plugin Data\\REALTIME_RENDER_FLAG.xml");
}
