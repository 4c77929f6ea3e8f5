// Voda Vede's own parameter rows as the host stores them in projects; the rows and rules it shares
// with the other OpenGL transitions are checked in tests/params.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/param_rows.h"

namespace {

using namespace testing_support::param_kinds;
using testing_support::ExpectedRow;

// Rows 5 to 17.
const std::vector<ExpectedRow> kOwnRows = {
    {5, kPopup, "Mode", 0x42, 0, 1, 0, 0, 0, 0, "Peel|Reverse Peel"},
    {6, kSlider, "Radius", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
    {7, kAngle, "Angle", 0x40, 0, 13762560, 0, 0, 0, 0, nullptr},
    {8, kAngle, "Animation Angle", 0x40, 0, 5898240, 0, 0, 0, 0, nullptr},
    {9, kSlider, "Lighting", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {10, kSlider, "Shadow", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
    {11, kPopup, "Back Side", 0x42, 0, 1, 0, 0, 0, 0, "Incoming Clip|Outgoing Clip"},
    {12, kSlider, "Opacity", 0x40, 0, 100, 0, 100, 1, kPercent, nullptr},
    {13, kSlider, "Desaturate", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
    {14, kColor, "Color", 0x40, 0, 0, 0, 0, 0, 0, nullptr, {255, 0, 0, 0}},
    {15, kSlider, "Colorize", 0x40, 0, 25, 0, 100, 1, 0, nullptr},
    {16, kCheck, "Enable Motion Blur", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
    {17, kSlider, "Motion Blur", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
};

TEST(PagePeelParams, OwnRowsMatchTheStoredList) {
  testing_support::ExpectSetupAddsRows("AE_Kelda_Page_Peel", kOwnRows);
}

}  // namespace
