// The environment variables this library named while the process had one thread
// (CompatNameVariable, compat_process.h).
#pragma once

// Whether CompatNameVariable named `variable`: its value is then the process's own to replace.
bool NamedWhileSingleThreaded(const char* variable);
