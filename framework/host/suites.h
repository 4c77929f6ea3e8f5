// Acquiring the host's suites by name and version, and the two ways a handler fails when one
// cannot be acquired.
#pragma once

#include <cstdint>

#include "sdk/ae_effect.h"

// A suite acquired through the host's basic suite, released when this goes out of scope, so a
// handler's suites are released in the reverse order of their acquisition. Empty when the basic
// suite is absent or the host refuses the suite.
template <typename Suite>
class AcquiredSuite {
 public:
  AcquiredSuite(const PF_InData* in_data, const char* name, int32_t version)
      : AcquiredSuite(in_data ? in_data->pica_basicP : nullptr, name, version) {}

  AcquiredSuite(SPBasicSuite* basic, const char* name, int32_t version)
      : basic_(basic), name_(name), version_(version) {
    const void* suite = nullptr;
    if (basic_ && basic_->AcquireSuite && basic_->AcquireSuite(name, version, &suite) == 0 && suite)
      suite_ = static_cast<const Suite*>(suite);
  }

  ~AcquiredSuite() {
    if (suite_) basic_->ReleaseSuite(name_, version_);
  }

  AcquiredSuite(const AcquiredSuite&) = delete;
  AcquiredSuite& operator=(const AcquiredSuite&) = delete;

  explicit operator bool() const { return suite_ != nullptr; }
  const Suite* operator->() const { return suite_; }
  const Suite* get() const { return suite_; }

 private:
  SPBasicSuite* basic_ = nullptr;
  const char* name_;
  int32_t version_;
  const Suite* suite_ = nullptr;
};

// The command handlers' convention for a suite that cannot be acquired: the display-error flag
// and "Not able to acquire AEFX Suite." in the host's message buffer (when there is an out data
// to write to), and A_Err_MISSING_SUITE as the command's result.
PF_Err ReportMissingSuite(const PF_InData* in_data, PF_OutData* out_data);
