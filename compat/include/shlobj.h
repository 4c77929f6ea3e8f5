// Known folders, for the Linux builds.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef GUID KNOWNFOLDERID;
#ifdef __cplusplus
typedef const KNOWNFOLDERID& REFKNOWNFOLDERID;
#else
typedef const KNOWNFOLDERID* REFKNOWNFOLDERID;
#endif

#define KF_FLAG_DEFAULT 0u

// The per-user application data folder: $XDG_CONFIG_HOME when it holds an absolute path, else
// $HOME/.config.
COMPAT_API extern const KNOWNFOLDERID FOLDERID_RoamingAppData;
// The machine-wide application data folder: /etc/xdg.
COMPAT_API extern const KNOWNFOLDERID FOLDERID_ProgramData;

// Hands out the folder's path, to be freed with CoTaskMemFree. Fails with
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the folder does not exist (or was removed through
// compat_control.h), with E_INVALIDARG for another folder or any flag; *path is NULL then.
COMPAT_API HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folder, DWORD flags, HANDLE token,
                                        PWSTR* path);

#ifdef __cplusplus
}
#endif
