/*
 * Opens shared libraries and looks up their exported calls through the platform loader, and picks
 * a library file from an environment variable.
 */
#include "framework/compute/library.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// An unset variable and a set but empty one both fall back.
const char* LibraryFileFromEnvironment(const char* variable, const char* fallback) {
  const char* file = std::getenv(variable);
  return file && *file ? file : fallback;
}

#if defined(_WIN32)
void* OpenLibrary(const char* file) { return reinterpret_cast<void*>(LoadLibraryA(file)); }
void* FindCall(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
// RTLD_LOCAL: the driver's symbols must not resolve calls of other libraries in the host.
void* OpenLibrary(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }
// Null when the library does not export the name.
void* FindCall(void* library, const char* name) { return dlsym(library, name); }
#endif
