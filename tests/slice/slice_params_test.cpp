// Vazud's own parameter rows as the host stores them in projects; the rows and rules it shares
// with the other OpenGL transitions are checked in tests/params.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/param_rows.h"

namespace {

using namespace testing_support::param_kinds;
using testing_support::ExpectedRow;

// Rows 5 to 18.
const std::vector<ExpectedRow> kOwnRows = {
    {5, kSlider, "Slices", 0x40, 0, 7, 2, 32, 0, 0, nullptr},
    {6, kAngle, "Angle", 0x40, 0, 0, 0, 0, 0, 0, nullptr},
    {7, kCheck, "Horizontal", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
    {8, kSlider, "Start Center", 0x40, 0, 0, 0, 100, 1, kPercent, nullptr},
    {9, kSlider, "End Center", 0x40, 0, 100, 0, 100, 1, 0, nullptr},
    {10, kSlider, "Delay", 0x40, 0, 100, 0, 100, 1, 0, nullptr},
    {11, kCheck, "Random", 0x40, 0, 0, 0, 0, 0, 0, nullptr},
    {12, kSlider, "Seed", 0x40, 0, 1, 0, 1000, 0, 0, nullptr},
    {13, kSlider, "Burn Amount", 0x40, 0, 100, 0, 100, 1, 0, nullptr},
    {14, kSlider, "Burn Width", 0x40, 0, 10, 0, 100, 1, 0, nullptr},
    {15, kColor, "Burn Color", 0x40, 0, 0, 0, 0, 0, 0, nullptr, {255, 0, 0, 219}},
    {16, kSlider, "Burn White", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {17, kCheck, "Enable Motion Blur", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
    {18, kSlider, "Motion Blur", 0x40, 0, 32, 0, 100, 1, 0, nullptr},
};

TEST(SliceParams, OwnRowsMatchTheStoredList) {
  testing_support::ExpectSetupAddsRows("AE_Kelda_Slice", kOwnRows);
}

}  // namespace
