// Zodovi's own parameter rows as the host stores them in projects; the rows and rules it shares
// with the other OpenGL transitions are checked in tests/params.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/param_rows.h"

namespace {

using namespace testing_support::param_kinds;
using testing_support::ExpectedRow;

// Rows 5 to 19.
const std::vector<ExpectedRow> kOwnRows = {
    {5, kSlider, "Seed", 0x40, 0, 444, 0, 1000, 0, 0, nullptr},
    {6, kSlider, "Wiggle X", 0x40, 0, 6, 0, 100, 1, 0, nullptr},
    {7, kSlider, "Wiggle Y", 0x40, 0, 6, 0, 100, 1, 0, nullptr},
    {8, kSlider, "Wiggle Scale", 0x40, 0, 1, 0, 100, 1, 0, nullptr},
    {9, kSlider, "Roll", 0x40, 0x200, 0, -6, 6, 0, 0, nullptr},
    {10, kSlider, "Color Zodovi", 0x40, 0, 60, 0, 100, 1, 0, nullptr},
    {11, kSlider, "Dirt", 0x40, 0, 80, 0, 100, 1, 0, nullptr},
    {12, kSlider, "Scratches", 0x40, 0, 60, 0, 100, 1, 0, nullptr},
    {13, kSlider, "Detail", 0x40, 0, 70, 0, 100, 1, 0, nullptr},
    {14, kSlider, "Flash Intensity", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {15, kColor, "Color", 0x40, 0, 0, 0, 0, 0, 0, nullptr, {255, 128, 128, 128}},
    {16, kSlider, "Colorize", 0x40, 0, 40, 0, 100, 1, kPercent, nullptr},
    {17, kSlider, "Vignette", 0x40, 0, 10, 0, 100, 1, 0, nullptr},
    {18, kSlider, "Strobe", 0x40, 0, 1, 1, 10, 0, 0, nullptr},
    {19, kSlider, "Dissolve Time", 0x40, 0, 40, 0, 100, 1, 0, nullptr},
};

TEST(GrungeParams, OwnRowsMatchTheStoredList) {
  testing_support::ExpectSetupAddsRows("AE_Kelda_Grunge", kOwnRows);
}

}  // namespace
