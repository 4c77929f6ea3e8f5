// Two plug-ins in one host process keep their own process-wide state: the update check's result
// of one does not show the other's button.
#include <gtest/gtest.h>

#include "host/lib/host_calls.h"
#include "tests/compat/loopback_http_server.h"
#include "tests/compat/scoped_env.h"
#include "tests/support/param_rules.h"

namespace {

using testing_support::ButtonVisibleAfterSetup;
using testing_support::LoadedEffect;
using testing_support::WaitForBackgroundCheck;

TEST(ProcessState, TwoPluginsInOneProcessKeepTheirOwnUpdateResult) {
  LoadedEffect warp("AE_Kelda_Warp");
  LoadedEffect slice("AE_Kelda_Slice");
  {
    LoopbackHttpServer newer(HttpResponse(200, "9.0.0"));
    ScopedEnv host("KELDA_UPDATE_HOST", newer.HostAndPort().c_str());
    ASSERT_EQ(host::SendGlobalSetup(warp.instance), PF_Err_NONE);
    WaitForBackgroundCheck(0);
  }
  {
    LoopbackHttpServer older(HttpResponse(200, "1.0.0"));
    ScopedEnv host("KELDA_UPDATE_HOST", older.HostAndPort().c_str());
    ASSERT_EQ(host::SendGlobalSetup(slice.instance), PF_Err_NONE);
    WaitForBackgroundCheck(3);
  }
  EXPECT_TRUE(ButtonVisibleAfterSetup(warp, 43));
  EXPECT_FALSE(ButtonVisibleAfterSetup(slice, 20));
}

}  // namespace
