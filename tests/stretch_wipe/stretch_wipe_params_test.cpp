// Vudurad Iror's own parameter rows as the host stores them in projects; the rows and rules it
// shares with the other OpenGL transitions are checked in tests/params.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/param_rows.h"

namespace {

using namespace testing_support::param_kinds;
using testing_support::ExpectedRow;

// Rows 5 to 12. Every slider spans 0 to 100 with one decimal.
const std::vector<ExpectedRow> kOwnRows = {
    {5, kAngle, "Angle", 0x40, 0, 0, 0, 0, 0, 0, nullptr},
    {6, kSlider, "Stretch", 0x40, 0, 25, 0, 100, 1, 0, nullptr},
    {7, kCheck, "Stretch Clip A", 0x40, kHidden, 1, 0, 0, 0, 0, nullptr},
    {8, kCheck, "Stretch Clip B", 0x40, kHidden, 1, 0, 0, 0, 0, nullptr},
    {9, kCheck, "Enable Motion Blur", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
    {10, kSlider, "Motion Blur", 0x40, 0, 80, 0, 100, 1, 0, nullptr},
    {11, kSlider, "Exposure", 0x40, 0, 10, 0, 100, 1, 0, nullptr},
    {12, kPopup, "Edge Behavior", 0x42, 0, 1, 0, 0, 0, 0,
     "Mirror Repeat|Repeat Edge Pixels|Transparent"},
};

TEST(StretchWipeParams, OwnRowsMatchTheStoredList) {
  testing_support::ExpectSetupAddsRows("AE_Kelda_Stretch_Wipe", kOwnRows);
}

}  // namespace
