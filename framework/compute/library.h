// Loading a system library at run time and finding its calls, on Windows and Linux alike.
#pragma once

// The library file that the environment variable `variable` names, else `fallback`.
const char* LibraryFileFromEnvironment(const char* variable, const char* fallback);

// A handle of the loaded library, or null. Libraries stay loaded for the life of the process.
void* OpenLibrary(const char* file);
// The address of the exported call `name`, or null.
void* FindCall(void* library, const char* name);

// Looks `name` up into `*call`; true when found.
template <typename Call>
bool BindCall(void* library, const char* name, Call* call) {
  *call = reinterpret_cast<Call>(FindCall(library, name));
  return *call != nullptr;
}
