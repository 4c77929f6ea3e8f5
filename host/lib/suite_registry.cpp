/*
 * Maps each name and version to a registered function table, hands tables out through the
 * SPBasicSuite's acquire and release entries, and counts and logs each acquisition and release by
 * name. The table is filled lazily: the first call that goes through TheRegistry runs
 * InstallSuites once, and InstallSuites registers through Storage directly. All the state sits in
 * one Registry guarded by its mutex.
 */
#include "host/lib/suite_registry.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "host/lib/host_calls.h"
#include "host/lib/suites.h"
#include "sdk/premiere_types.h"

namespace host {
namespace {

struct Registry {
  std::mutex lock;
  std::map<std::pair<std::string, int32_t>, const void*> suites;
  // Keyed by name alone, so acquisitions of different versions of one suite share a single count.
  std::map<std::string, int> outstanding;
  std::deque<std::string> log;

  // At kSuiteLogLimit entries the oldest is dropped before the new one is added, so the log never
  // grows past the limit.
  void Note(std::string entry) {
    if (log.size() == kSuiteLogLimit) log.pop_front();
    log.push_back(std::move(entry));
  }
};

// RegisterSuite goes through this rather than TheRegistry because it runs inside InstallSuites,
// within call_once, and re-entering the same once_flag from there would not return.
Registry& Storage() {
  static Registry r;
  return r;
}

// The registry with the host's suites installed on first use.
Registry& TheRegistry() {
  static std::once_flag installed;
  std::call_once(installed, [] { InstallSuites(); });
  return Storage();
}

SPErr AcquireSuite(const char* name, int32_t version, const void** suite) {
  *suite = nullptr;
  int32_t error = 0;
  if (CallFails("AcquireSuite", &error)) return error;
  if (SuiteIsMissing(name, version)) return suiteError_Fail;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.suites.find({name, version});
  if (it == r.suites.end()) return suiteError_Fail;
  *suite = it->second;
  // Counted only after the lookup succeeds; a refused acquisition changes neither the count nor
  // the log.
  ++r.outstanding[name];
  r.Note(std::string("+") + name);
  return 0;
}

SPErr ReleaseSuite(const char* name, int32_t version) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  // Only a name and version present in the table is counted down and logged.
  if (r.suites.find({name, version}) == r.suites.end()) return suiteError_Fail;
  --r.outstanding[name];
  r.Note(std::string("-") + name);
  return 0;
}

}  // namespace

SPBasicSuite* BasicSuite() {
  static SPBasicSuite basic{AcquireSuite, ReleaseSuite};
  return &basic;
}

void RegisterSuite(const char* name, int32_t version, const void* suite) {
  Registry& r = Storage();
  std::lock_guard<std::mutex> hold(r.lock);
  r.suites[{name, version}] = suite;
}

int OutstandingSuites(const std::string& name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.outstanding.find(name);
  return it == r.outstanding.end() ? 0 : it->second;
}

int OutstandingSuites() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  int sum = 0;
  for (const auto& kv : r.outstanding) sum += kv.second;
  return sum;
}

std::vector<std::string> SuiteLog() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  return {r.log.begin(), r.log.end()};
}

void ClearSuiteLog() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.log.clear();
}

}  // namespace host
