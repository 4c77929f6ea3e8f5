// The check for a newer version of the plug-in on the maker's update host: once in the
// background at global setup, and on demand from the dialog command and the update button.
#pragma once

#include <atomic>
#include <cstdint>

// Thread entry: fetches the version file once and adds 1 to *counter when the server's version
// is newer than major.minor.build. Failures are silent.
void CheckForUpdateInBackground(int32_t major, int32_t minor, int32_t build,
                                std::atomic<int32_t>* counter);

// Fetches the version file and reports in a message box: newer (with an offer to open the update
// portal), up to date, or no answer. Blocks until the user closes the box.
void ShowUpdateDialog(int32_t major, int32_t minor, int32_t build);
