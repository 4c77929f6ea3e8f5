// The update check as the Dissolve plug-in compiles it in: its own product name, version file
// and installed version.
#include <gtest/gtest.h>

#include "framework/host/plugin.h"
#include "tests/host_services/update_dialog_fixture.h"

const PluginDescription ThisPlugin = [] {
  PluginDescription plugin{};
  plugin.version = {3, 6, 12};
  plugin.productName = "Veltro 1";
  plugin.updatePath = "/updates/NX1V3.ver";
  return plugin;
}();

namespace {

using DissolveUpdateCheck = UpdateCheckFixture;

// The served 3.6.13 differs from the installed 3.6.12 only in the build field, yet it counts as
// newer and brings the update box; a single request shows the dialog fetches the file once.
TEST_F(DissolveUpdateCheck, AsksForItsOwnFileAndNamesItsProduct) {
  LoopbackHttpServer server(HttpResponse(200, "3.6.13"));
  UseHost(server.HostAndPort());
  ShowUpdateDialog(3, 6, 12);

  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /updates/NX1V3.ver HTTP/1.1\r\n", 0), 0u);
  const ShownBox box = OnlyBox();
  EXPECT_EQ(box.caption, "Veltro 1 Update Availabe");
  EXPECT_EQ(box.text,
            "Veltro 1 Update Available!\n\nInstalled version: \t\t3.6.12\nAvailable version:\t\t"
            "3.6.13\n\nVisit Update Portal?\n");
}

// The refused port comes first, so boxes[0] is the no-answer box; the second server returns the
// installed version itself, which reads as up to date, not newer.
TEST_F(DissolveUpdateCheck, NoAnswerAndUpToDateBoxesNameItsProduct) {
  RefusingPort refusing;
  UseHost(refusing.HostAndPort());
  ShowUpdateDialog(3, 6, 12);
  LoopbackHttpServer server(HttpResponse(200, "3.6.12"));
  UseHost(server.HostAndPort());
  ShowUpdateDialog(3, 6, 12);

  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[0].caption, "Veltro 1 Version Information");
  EXPECT_EQ(user.boxes[0].text,
            "Could not receive update information from the internet.\n\nCurrent Veltro 1 Version: "
            "3.6.12\n\nVisit portal.kelda.test/get-updates for updates.\n");
  EXPECT_EQ(user.boxes[1].caption, "Veltro 1 is up to date");
  EXPECT_EQ(user.boxes[1].text,
            "Veltro 1 is up to date.\n\nInstalled version: \t\t3.6.12\nAvailable version:\t\t"
            "3.6.12\n");
}

}  // namespace
