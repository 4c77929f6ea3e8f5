#include "host/lib/plugin_library.h"

#if defined(_WIN32)
#include <windows.h>

#include "host/lib/system_message.h"
#else
#include <dlfcn.h>
#include <unistd.h>

#include "host/lib/elf_file.h"
#include "host/lib/file_kind.h"
#endif
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/lib/name_rules.h"
#include "host/lib/printable.h"

namespace host {
namespace {

#if defined(_WIN32)
constexpr char kLibrarySuffix[] = ".dll";
constexpr char kCurrentFolder[] = ".\\";
#else
constexpr char kLibrarySuffix[] = ".so";
constexpr char kCurrentFolder[] = "./";
#endif

// Whether anything stands at `path` itself: a file, a folder, a link (to nothing too).
bool EntryExists(const std::string& path) {
  struct stat st;
#if defined(_WIN32)
  return stat(path.c_str(), &st) == 0;
#else
  return lstat(path.c_str(), &st) == 0;
#endif
}

bool HasLibrarySuffix(const std::string& name) {
  const size_t n = sizeof kLibrarySuffix - 1;
  if (name.size() <= n) return false;
  std::string tail = name.substr(name.size() - n);
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == kLibrarySuffix;
}

#if !defined(_WIN32)
// What `name` is where it is another user's `entry` in the current folder, a sticky,
// world-writable one, with a way to load it only where one would work. Given as a path, a regular
// file loads; a link is refused still (LoadPlugin follows links as the system does), and a
// folder, a FIFO or a device is no library either way.
std::string OthersEntryHere(const std::string& name, const struct stat& entry) {
  const std::string here = "the file of that name here is ";
  if (S_ISREG(entry.st_mode))
    return here + OthersInSharedFolder("") + ": to load it, give it as a path (" +
           kCurrentFolder + name + ")";
  if (S_ISLNK(entry.st_mode))
    return here + OthersInSharedFolder("link") + ", which the system does not follow";
  return here + OthersInSharedFolder("") + ", and no library: " + NotAFileReason(entry);
}

// Why a plug-in file whose library search path names $ORIGIN is not handed to the loader from a
// sticky, world-writable folder; it follows "its" or "whose".
constexpr char kOriginInSharedFolder[] =
    " library search path names $ORIGIN, and in a sticky, world-writable folder any user may put a "
    "library beside it: keep the plug-in in a folder of your own";

std::string WithoutExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// The loader's reason for refusing the file it was handed as `loaderName`, as the user may see
// it: without that name where the reason starts with it (the message puts the plug-in's name as
// the user gave it there), each byte that is not printable as \xNN: the names of the libraries
// a plug-in needs come from its file.
std::string LoaderReason(const std::string& loaderName) {
  const char* said = dlerror();
  std::string reason = said ? said : "the loader gives no reason";
  const std::string start = loaderName + ": ";
  if (reason.compare(0, start.size(), start) == 0) reason.erase(0, start.size());
  return PrintableBytes(reason);
}
#endif

#if defined(_WIN32)
// Paths on the command line and in the environment are UTF-8 here.
std::wstring Wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? size_t(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], n);
  wide.resize(wide.size() - 1);
  return wide;
}

// "<file><what>: error <code> (<the system's text>)", the text's inserts naming `file`.
std::string SystemError(const std::string& file, DWORD code, const std::string& what = "") {
  const std::string message = SystemMessage(code, file);
  return file + what + ": error " + std::to_string(code) +
         (message.empty() ? "" : " (" + message + ")");
}
#endif

}  // namespace

bool LoadPlugin(const std::string& path, PluginLibrary* plugin, std::string* error) {
  *plugin = PluginLibrary{};
#if defined(_WIN32)
  // The DLL's own folder is searched first for what it imports, as when the editor loads it.
  HMODULE module = LoadLibraryExW(Wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    *error = SystemError(path, GetLastError());
    return false;
  }
  void* handle = module;
  auto symbol = [module](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
  };
  auto unload = [module] { FreeLibrary(module); };
  plugin->piplPath = plugin->piplShown = path;
#else
  // The library is the file the links lead to, and its PiPL lies beside it, not beside a link
  // to it. A link is followed as for a write (FollowLinks): another user's in a sticky,
  // world-writable folder, which the system does not follow where it protects links, loads no
  // code either.
  std::string file, reason;
  if (!FollowLinks(path, &file, &reason)) {
    *error = path + ": " + reason;
    return false;
  }
  // The loader would wait for a FIFO's writer and read a device without end: what is no file is
  // never opened. It would map what the headers of a cut file name past its end, and the process
  // would die by SIGBUS at the first touch; and of another machine's library it would say that
  // there is no such file.
  struct stat st;
  const int fd = OpenToRead(file, &st, &reason);
  if (fd < 0) {
    *error = path + ": " + (reason.empty() ? std::strerror(errno) : reason);
    return false;
  }
  bool namesOrigin = false;
  const bool checked = CheckElfFile(fd, uint64_t(st.st_size), &namesOrigin, &reason);
  close(fd);
  if (!checked) {
    *error = path + ": " + reason;
    return false;
  }
  // $ORIGIN has the loader look beside the file for the libraries it needs. Where anyone may put
  // a file, as in /tmp, anyone may have put one there under such a name, and the loader would run
  // it in this process: the plug-in's own file may be safe there, its neighbours are not. The
  // folder is the one the loader takes for $ORIGIN, the file's; where links led there, the file
  // is named, as text: the user gave only the first.
  if (namesOrigin && IsSharedFolder(FolderOf(file))) {
    *error = path + ": " +
             (file == path ? "its" : "it leads to " + PrintableBytes(file) + ", whose") +
             kOriginInSharedFolder;
    return false;
  }
  // The loader opens the file itself, by the path the links led to, so that the plug-in's
  // $ORIGIN is its own folder and dladdr names its own file. What is put at that path once the
  // host has looked is what the loader meets: whoever may put a file there could give the host
  // any code anyway. A name without a folder would send the loader through its own folders
  // instead.
  // RTLD_LOCAL: every plug-in keeps its own symbols, as a DLL does.
  const std::string loaderName = NameStart(file) == 0 ? kCurrentFolder + file : file;
  void* handle = dlopen(loaderName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *error = path + ": " + LoaderReason(loaderName);
    return false;
  }
  auto symbol = [handle](const char* name) { return dlsym(handle, name); };
  auto unload = [handle] { dlclose(handle); };
  plugin->piplPath = WithoutExtension(file) + ".pipl";
  plugin->piplShown = file == path ? plugin->piplPath : PrintableBytes(plugin->piplPath);
#endif
  auto effectMain = reinterpret_cast<EffectMainFunc>(symbol("EffectMain"));
  if (!effectMain) {
    *error = path + " has no EffectMain";
    unload();
    *plugin = PluginLibrary{};
    return false;
  }
  plugin->path = path;
  plugin->handle = handle;
  plugin->effectMain = effectMain;
  plugin->gpuFilterEntry = symbol("xGPUFilterEntry");
  return true;
}

void UnloadPlugin(PluginLibrary* plugin) {
  // The library itself stays mapped until the process ends, as in the editor: the update check
  // that global setup started runs detached inside it and may still be running.
  *plugin = PluginLibrary{};
}

bool ReadPluginPipl(const PluginLibrary& plugin, Pipl* pipl, std::string* error) {
#if defined(_WIN32)
  // A second mapping as data: the resource is read as the editor reads it before loading code.
  HMODULE data = LoadLibraryExW(Wide(plugin.piplPath).c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!data) {
    *error = SystemError(plugin.piplPath, GetLastError());
    return false;
  }
  constexpr WORD kPiplId = 16000;
  const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
  HRSRC resource = FindResourceExW(data, L"PIPL", MAKEINTRESOURCEW(kPiplId), english);
  HGLOBAL loaded = resource ? LoadResource(data, resource) : nullptr;
  const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  std::vector<uint8_t> copy;
  if (bytes) copy.assign(bytes, bytes + SizeofResource(data, resource));
  const DWORD findError = GetLastError();
  FreeLibrary(data);
  if (!bytes) {
    *error = SystemError(plugin.piplPath, findError, ": no PIPL resource 16000 (language 1033)");
    return false;
  }
  return DecodePipl(copy, pipl, error);
#else
  if (ReadPiplFile(plugin.piplPath, pipl, error)) return true;
  *error = plugin.piplShown + ": " + *error;
  return false;
#endif
}

std::string PluginDirectory() {
  // An empty value is what an unset shell variable gives: it names no folder (not "/").
  const char* dir = std::getenv("KELDA_PLUGIN_DIR");
  return dir && dir[0] ? dir : KELDA_DEFAULT_PLUGIN_DIR;
}

bool ResolvePluginPath(const std::string& name, std::string* path, std::string* error) {
  if (NameStart(name) != 0) {
    *path = name;
    return true;
  }
  std::string match = name;
  if (match.rfind("AE_Kelda_", 0) != 0) {
    // Short names are the effect folder names: "page_peel" is AE_Kelda_Page_Peel.
    match = "AE_Kelda_";
    bool upper = true;
    for (char c : name) {
      match += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = c == '_';
    }
  }
  *path = PluginDirectory() + "/" + match + kLibrarySuffix;
  // Whatever stands there is that plug-in, and LoadPlugin says what it is where it is no library
  // file (a FIFO, a folder, a link to nothing), rather than the name being said to be no plug-in.
  if (EntryExists(*path)) return true;
  // A file in the current folder, named as a path so that the system's loader does not search
  // its own folders for a library of that name instead.
  path->clear();
  const std::string notBuilt = name + ": no plug-in of this build has that name, and ";
#if !defined(_WIN32)
  // In a folder such as /tmp, anyone may have left a file under a name the user mistypes. The
  // entry itself is looked at first: where the system protects links, even a look through
  // another user's link there is refused, and would read as no file at all.
  struct stat entry;
  if (lstat(name.c_str(), &entry) == 0 && IsOthersInSharedFolder(".", entry)) {
    *error = notBuilt + OthersEntryHere(name, entry);
    return false;
  }
#endif
  struct stat st;
  if (stat(name.c_str(), &st) != 0) {
    *error = notBuilt + "there is no such file (kelda-host list lists the plug-ins)";
    return false;
  }
  *path = kCurrentFolder + name;
  return true;
}

bool ListPlugins(std::vector<std::string>* paths, std::string* error,
                 std::vector<NotAPluginFile>* others) {
  paths->clear();
  if (others) others->clear();
  const std::string dir = PluginDirectory();
  DIR* d = opendir(dir.c_str());
  if (!d) {
    *error = dir + ": " + std::strerror(errno);
    return false;
  }
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (!HasLibrarySuffix(n)) continue;
    const std::string path = dir + "/" + n;
    // Looked at, never opened: a FIFO would hold the listing, a device might act. Its links are
    // followed as LoadPlugin follows them: one that every other command refuses is no plug-in.
    std::string file, notFollowed;
    const bool followed = FollowLinks(path, &file, &notFollowed);
    struct stat st;
    const bool seen = followed && stat(file.c_str(), &st) == 0;
    if (seen && S_ISREG(st.st_mode)) {
      paths->push_back(path);
      continue;
    }
    if (!others) continue;
#if defined(_WIN32)
    // What a Windows folder holds besides files is folders.
    const std::string reason = std::strerror(seen ? EISDIR : errno);
#else
    const std::string reason = !followed ? notFollowed
                               : seen    ? NotAFileReason(st)
                                         : std::strerror(errno);
#endif
    others->push_back({path, reason});
  }
  closedir(d);
  std::sort(paths->begin(), paths->end());
  if (others)
    std::sort(others->begin(), others->end(),
              [](const NotAPluginFile& a, const NotAPluginFile& b) { return a.path < b.path; });
  return true;
}

}  // namespace host
