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

bool ReplaceVariable(const char* variable, const char* value) {
  return std::getenv(variable) && setenv(variable, value, 1) == 0;
}

extern "C" COMPAT_API int CompatNameVariable(const char* variable, const char* value) {
  std::lock_guard<std::mutex> hold(gNamedLock);
  if (std::getenv(variable)) return 0;
  // A name is kept once, however often its variable is named again after being removed.
  const bool known = IsNamed(variable);
  char* name = known || gNamedCount == kMostNamed ? nullptr : strdup(variable);
  if ((!known && !name) || setenv(variable, value, 0) != 0) {
    std::free(name);
    return 0;
  }
  if (name) gNamed[gNamedCount++] = name;
  return 1;
}

extern "C" COMPAT_API int CompatReplaceNamedVariable(const char* variable, const char* value) {
  return NamedWhileSingleThreaded(variable) && ReplaceVariable(variable, value);
}
