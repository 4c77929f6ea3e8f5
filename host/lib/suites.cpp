#include "host/lib/suites.h"

namespace host {

void InstallSuites() {
  RegisterPixelFormatSuite();
  RegisterUtilitySuite();
  RegisterAppInfoSuite();
  RegisterParamUtilsSuite();
  RegisterTransitionSuite();
  RegisterMemoryManagerSuite();
  RegisterDrawbotSuites();
  RegisterCustomUiSuite();
  RegisterAppSuite();
  RegisterVideoSegmentSuite();
#if !defined(_WIN32)
  RegisterGpuDeviceSuite();
  RegisterPPixSuites();
#endif
}

}  // namespace host
