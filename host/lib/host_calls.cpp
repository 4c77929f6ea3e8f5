/*
 * Keeps the process-wide test switches behind one mutex. FailCall and SetSuiteMissing arm them,
 * and CallFails and SuiteIsMissing read them from the host's callbacks and suites. CallFails also
 * counts each call it sees. ClearFaults disarms both kinds of switch but leaves the counts, which
 * only ClearCallCounts resets.
 */
#include "host/lib/host_calls.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace host {
namespace {

struct Fault {
  int32_t error;
  int times;  // < 0: always
  int skip;
};

struct Switches {
  std::mutex lock;
  std::map<std::string, Fault> faults;
  std::set<std::pair<std::string, int32_t>> missingSuites;
  std::map<std::string, int> counts;
};

Switches& State() {
  static Switches s;
  return s;
}

}  // namespace

void FailCall(const std::string& name, int32_t error, int times, int skip) {
  std::lock_guard<std::mutex> hold(State().lock);
  // A later call for the same name replaces the earlier fault and its counters.
  State().faults[name] = Fault{error, times, skip};
}

void SetSuiteMissing(const std::string& name, int32_t version, bool missing) {
  std::lock_guard<std::mutex> hold(State().lock);
  if (missing)
    State().missingSuites.insert({name, version});
  else
    State().missingSuites.erase({name, version});
}

void ClearFaults() {
  std::lock_guard<std::mutex> hold(State().lock);
  State().faults.clear();
  State().missingSuites.clear();
}

bool CallFails(const char* name, int32_t* error) {
  std::lock_guard<std::mutex> hold(State().lock);
  ++State().counts[name];
  auto it = State().faults.find(name);
  if (it == State().faults.end()) return false;
  Fault& f = it->second;
  // Skips come before failures: times 2 with skip 1 lets call 1 through, fails calls 2 and 3, then
  // passes from call 4.
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  if (f.times == 0) return false;
  if (f.times > 0) --f.times;
  *error = f.error;
  return true;
}

int CallCount(const std::string& name) {
  std::lock_guard<std::mutex> hold(State().lock);
  auto it = State().counts.find(name);
  return it == State().counts.end() ? 0 : it->second;
}

void ClearCallCounts() {
  std::lock_guard<std::mutex> hold(State().lock);
  State().counts.clear();
}

bool SuiteIsMissing(const char* name, int32_t version) {
  std::lock_guard<std::mutex> hold(State().lock);
  const auto& m = State().missingSuites;
  // A version-0 entry marks every version of the suite missing.
  return m.count({name, version}) != 0 || m.count({name, 0}) != 0;
}

}  // namespace host
