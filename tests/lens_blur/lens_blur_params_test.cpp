// Lens Blur's own parameter rows as the host stores them in projects; the rows and rules it shares
// with the other OpenGL transitions are checked in tests/params.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/param_rows.h"

namespace {

using namespace testing_support::param_kinds;
using testing_support::ExpectedRow;

// Rows 5 to 13.
const std::vector<ExpectedRow> kOwnRows = {
    {5, kSlider, "Blur", 0x40, 0, 30, 0, 100, 1, 0, nullptr},
    {6, kSlider, "Iris Blades", 0x40, 0, 5, 3, 10, 0, 0, nullptr},
    {7, kSlider, "Iris Roundness", 0x40, 0, 25, 0, 100, 1, 0, nullptr},
    {8, kAngle, "Rotation", 0x40, 0, 55 * 65536, 0, 0, 0, 0, nullptr},
    {9, kSlider, "Diffraction Rings", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
    {10, kSlider, "Highlights", 0x40, 0, 90, 0, 100, 1, 0, nullptr},
    {11, kSlider, "RGB Split", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
    {12, kSlider, "Dissolve Time", 0x40, 0, 40, 0, 100, 1, kPercent, nullptr},
    {13, kPopup, "Edge Behavior", 0x42, 0, 2, 0, 0, 0, 0,
     "Repeat|Mirror Repeat|Repeat Edge Pixels|Transparent"},
};

TEST(LensBlurParams, OwnRowsMatchTheStoredList) {
  testing_support::ExpectSetupAddsRows("AE_Kelda_Lens_Blur", kOwnRows);
}

}  // namespace
