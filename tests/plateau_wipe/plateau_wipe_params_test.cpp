// Plateau Wipe's own parameter rows as the host stores them in projects; the rows and rules it
// shares with the other OpenGL transitions are checked in tests/params.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/param_rows.h"

namespace {

using namespace testing_support::param_kinds;
using testing_support::ExpectedRow;

// Rows 5 to 15. Every slider spans 0 to 100 with one decimal; the colour is black.
const std::vector<ExpectedRow> kOwnRows = {
    {5, kSlider, "Lift Clip A", 0x40, 0, 100, 0, 100, 1, 0, nullptr},
    {6, kSlider, "Lift Clip B", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {7, kAngle, "Angle", 0x40, 0, 30 * 65536, 0, 0, 0, 0, nullptr},
    {8, kAngle, "Animation Angle", 0x40, 0, 30 * 65536, 0, 0, 0, 0, nullptr},
    {9, kSlider, "Wipe Feather", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {10, kSlider, "Desaturate", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {11, kSlider, "Contrast", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {12, kSlider, "Colorize", 0x40, 0, 0, 0, 100, 1, 0, nullptr},
    {13, kColor, "Color", 0x40, 0, 0, 0, 0, 0, 0, nullptr, {255, 0, 0, 0}},
    {14, kCheck, "Enable Motion Blur", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
    {15, kSlider, "Motion Blur", 0x40, 0, 60, 0, 100, 1, 0, nullptr},
};

TEST(PlateauWipeParams, OwnRowsMatchTheStoredList) {
  testing_support::ExpectSetupAddsRows("AE_Kelda_Plateau_Wipe", kOwnRows);
}

}  // namespace
