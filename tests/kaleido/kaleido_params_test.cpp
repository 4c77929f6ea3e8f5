// Kaleido's own parameter rows as the host stores them in projects; the rows and rules it shares
// with the other OpenGL transitions are checked in tests/params.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/param_rows.h"

namespace {

using namespace testing_support::param_kinds;
using testing_support::ExpectedRow;

// Rows 5 to 20. The inner zoom centre is not restricted: it may leave the layer.
const std::vector<ExpectedRow> kOwnRows = {
    {5, kPopup, "Segments", 0x42, 0, 3, 0, 0, 0, 0, "8|12|16|20|24|28"},
    {6, kSlider, "Zoom", 0x40, 0, 1200, 0, 4000, 1, 0, nullptr},
    {7, kSlider, "Inner Zoom", 0x40, 0, 400, 0, 4000, 1, 0, nullptr},
    {8, kPoint, "Inner Zoom Center", 0, 0, 50 * 65536, 50 * 65536, 0, 0, 0, nullptr},
    {9, kSlider, "Zoom Time", 0x40, 0, 100, 0, 100, 1, kPercent, nullptr},
    {10, kSlider, "Rotation", 0x40, 0, -1, -2, 2, 0, 0, nullptr},
    {11, kAngle, "Rotation Angle", 0x40, 0, -45 * 65536, 0, 0, 0, 0, nullptr},
    {12, kSlider, "Inner Rotation", 0x40, 0, 1, -2, 2, 0, 0, nullptr},
    {13, kSlider, "Rotation Time", 0x40, 0, 80, 0, 100, 1, kPercent, nullptr},
    {14, kAngle, "Wipe Angle", 0x40, 0, 0, 0, 0, 0, 0, nullptr},
    {15, kSlider, "Wipe Feather", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
    {16, kSlider, "Wipe Time", 0x40, 0, 50, 0, 100, 1, kPercent, nullptr},
    {17, kPopup, "Motion", 0x42, 0, 5, 0, 0, 0, 0,
     "None|Top Right|Top Left|Bottom Right|Bottom Left"},
    {18, kSlider, "Motion Time", 0x40, 0, 50, 0, 100, 1, kPercent, nullptr},
    {19, kCheck, "Enable Motion Blur", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
    {20, kSlider, "Motion Blur", 0x40, 0, 10, 0, 100, 1, 0, nullptr},
};

TEST(KaleidoParams, OwnRowsMatchTheStoredList) {
  testing_support::ExpectSetupAddsRows("AE_Kelda_Kaleido", kOwnRows);
}

}  // namespace
