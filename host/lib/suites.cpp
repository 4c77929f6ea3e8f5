/*
 * Fills the suite registry with every suite the bundled host offers, through one registration call
 * per suite file.
 */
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
  RegisterGpuDeviceSuite();
  RegisterPPixSuites();
}

}  // namespace host
