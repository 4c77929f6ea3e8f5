#include "host/lib/plugin_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>

namespace host {
namespace {

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithoutExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

}  // namespace

bool LoadPlugin(const std::string& path, PluginLibrary* plugin, std::string* error) {
  *plugin = PluginLibrary{};
  // RTLD_LOCAL: every plug-in keeps its own symbols, as a DLL does.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *error = dlerror();
    return false;
  }
  auto effectMain = reinterpret_cast<EffectMainFunc>(dlsym(handle, "EffectMain"));
  if (!effectMain) {
    *error = path + " has no EffectMain";
    dlclose(handle);
    return false;
  }
  plugin->path = path;
  plugin->piplPath = WithoutExtension(path) + ".pipl";
  plugin->handle = handle;
  plugin->effectMain = effectMain;
  plugin->gpuFilterEntry = dlsym(handle, "xGPUFilterEntry");
  return true;
}

void UnloadPlugin(PluginLibrary* plugin) {
  // The library itself stays mapped until the process ends, as in the editor: the update check
  // that global setup started runs detached inside it and may still be running.
  *plugin = PluginLibrary{};
}

std::string PluginDirectory() {
  if (const char* dir = std::getenv("KELDA_PLUGIN_DIR")) return dir;
  return KELDA_DEFAULT_PLUGIN_DIR;
}

std::string ResolvePluginPath(const std::string& nameOrPath) {
  if (nameOrPath.find('/') != std::string::npos) return nameOrPath;
  std::string name = nameOrPath;
  if (name.rfind("AE_Kelda_", 0) != 0) {
    // Short names are the effect folder names: "page_peel" is AE_Kelda_Page_Peel.
    std::string match = "AE_Kelda_";
    bool upper = true;
    for (char c : name) {
      match += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = c == '_';
    }
    name = match;
  }
  std::string path = PluginDirectory() + "/" + name + ".so";
  return FileExists(path) ? path : nameOrPath;
}

std::vector<std::string> ListPlugins() {
  std::vector<std::string> paths;
  std::string dir = PluginDirectory();
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) paths.push_back(dir + "/" + n);
    }
    closedir(d);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace host
