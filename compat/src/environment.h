// Environment variables changed while other threads may run (compat_process.h): those this
// library named while the process had one thread, and values replaced where they stand.
#pragma once

// Whether CompatNameVariable named `variable`: its value is then the process's own to replace.
bool NamedWhileSingleThreaded(const char* variable);

// Replaces the value of a variable the environment has, which leaves its array where it is;
// never adds one. Returns whether it did.
bool ReplaceVariable(const char* variable, const char* value);
