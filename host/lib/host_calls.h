// Fault switches of the bundled host: any suite can be made missing, and any host callback or
// suite function can be made to fail, so that a test reaches every error path of a plug-in.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The next `times` calls of the host function `name` (a callback such as "add_param" or a suite
// function such as "PF_UpdateParamUI") return `error` instead of doing their work, after `skip`
// calls have succeeded. times < 0 fails every call.
void FailCall(const std::string& name, int32_t error, int times = -1, int skip = 0);

// Makes AcquireSuite refuse the suite (every version when version is 0).
void SetSuiteMissing(const std::string& name, int32_t version = 0, bool missing = true);

// Clears every switch of this file.
void ClearFaults();

// Used by the host's own callbacks and suites: true, with the error to return, when the call
// `name` is to fail now. Counts the call either way.
bool CallFails(const char* name, int32_t* error);

// How many times the host function `name` was called since the last ClearCallCounts.
int CallCount(const std::string& name);
void ClearCallCounts();

bool SuiteIsMissing(const char* name, int32_t version);

}  // namespace host

// First statement of a host function that returns an error code: fails it when a test asked for
// that, and counts the call.
#define HOST_CALL(name)                              \
  do {                                               \
    int32_t fault_ = 0;                              \
    if (::host::CallFails(name, &fault_)) return fault_; \
  } while (0)
