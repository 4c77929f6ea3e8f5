// "Premiere Memory Manager Suite": plain heap blocks, counted so that tests see leaks.
#include <atomic>
#include <cstdlib>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"

namespace host {
namespace {

std::atomic<int> outstanding{0};

PrMemoryPtr NewPtr(uint32_t size) {
  int32_t error = 0;
  if (CallFails("NewPtr", &error)) return nullptr;
  auto block = static_cast<PrMemoryPtr>(std::malloc(size ? size : 1));
  if (block) ++outstanding;
  return block;
}

void DisposePtr(PrMemoryPtr block) {
  int32_t error = 0;
  CallFails("PrDisposePtr", &error);  // counted only: disposal cannot fail
  if (!block) return;
  std::free(block);
  --outstanding;
}

}  // namespace

int OutstandingAllocations() { return outstanding; }

// Exposed for the host's own suites that hand out memory the plug-in disposes of.
PrMemoryPtr HostNewPtr(uint32_t size) { return NewPtr(size); }

void RegisterMemoryManagerSuite() {
  static const PrSDKMemoryManagerSuite suite{NewPtr, DisposePtr};
  RegisterSuite(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion4, &suite);
}

}  // namespace host
