// Environment variables named while the process has one thread (compat_process.h).
#include "compat/src/environment.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "compat_process.h"

namespace {

// The variables CompatNameVariable named. Constant-initialised, so that the static initialisers
// of this library and of the program may name variables in any order.
constexpr int kMostNamed = 8;
std::mutex gNamedLock;
char* gNamed[kMostNamed];
int gNamedCount = 0;

bool IsNamed(const char* variable) {
  for (int i = 0; i < gNamedCount; ++i)
    if (std::strcmp(gNamed[i], variable) == 0) return true;
  return false;
}

}  // namespace

bool NamedWhileSingleThreaded(const char* variable) {
  std::lock_guard<std::mutex> hold(gNamedLock);
  return IsNamed(variable);
}

extern "C" COMPAT_API int CompatNameVariable(const char* variable, const char* value) {
  std::lock_guard<std::mutex> hold(gNamedLock);
  if (std::getenv(variable) || gNamedCount == kMostNamed) return 0;
  char* name = strdup(variable);
  if (!name || setenv(variable, value, 0) != 0) {
    std::free(name);
    return 0;
  }
  gNamed[gNamedCount++] = name;
  return 1;
}

extern "C" COMPAT_API int CompatReplaceNamedVariable(const char* variable, const char* value) {
  return NamedWhileSingleThreaded(variable) && setenv(variable, value, 1) == 0;
}
