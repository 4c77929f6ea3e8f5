// opendir() as the C library has it, but where KELDA_FAKE_THROW_IN_LISTING is "exception" it
// throws a std::runtime_error, and where it is "other" an object of no exception class: a failure
// that no code between the host's listing of its plug-ins and its main function expects.
#include <dirent.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" DIR* opendir(const char* name) {
  const char* fault = std::getenv("KELDA_FAKE_THROW_IN_LISTING");
  if (fault && std::strcmp(fault, "exception") == 0)
    throw std::runtime_error("a fault made by the test");
  if (fault && std::strcmp(fault, "other") == 0) throw 42;
  using OpenDir = DIR* (*)(const char*);
  return reinterpret_cast<OpenDir>(dlsym(RTLD_NEXT, "opendir"))(name);
}
