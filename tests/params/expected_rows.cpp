/*
 * Builds the expected parameter rows of four effects for the tests to compare against the rows
 * each plug-in adds. Every list is the shared timing rows followed by the effect's own rows, which
 * start at index 5. A row gives index, kind and name, then a flag column and a UI-flag column (the
 * Curve Graph rows show PF_PUI_CONTROL there). Then come numeric columns, which for sliders hold
 * default, minimum and maximum. Last are display flags, popup choices joined by "|" and, for
 * colour rows, an alpha-red-green-blue default.
 */
#include "tests/params/expected_rows.h"

using namespace testing_support::param_kinds;
using testing_support::TimingRows;

namespace {

// Short name for the display-flag column's percent value; rows shown as plain numbers carry 0
// there instead.
constexpr int P = PF_ValueDisplayFlag_PERCENT;

// Takes a by value so the list can be extended and returned directly. b's rows go after a's, which
// keeps the timing rows 0 to 4 at the front of every list built below.
std::vector<ExpectedRow> Join(std::vector<ExpectedRow> a, const std::vector<ExpectedRow>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// The Curve Graph row (6) is checked apart: its kind depends on the host.
std::vector<ExpectedRow> WarpRows() {
  // Rows 19 to 36 nest two groups inside "Motion". Each kGroup row is closed by a kGroupEnd row,
  // and row 36 closes Motion itself, so a row added inside must keep those pairs balanced and
  // shifts every later index by one. Angle defaults are 16.16 degrees: -5898240 is -90 × 65536 and
  // 1638400 is 25 × 65536.
  return Join(TimingRows(), {
      {5, kPopup, "Preset", 0x42, 0x200, 1, 0, 0, 0, 0, "Custom|Preset 1|Preset 2|Preset 3|Preset 4|Preset 5|Preset 6|Preset 7"},
      {7, kGroup, "Curve Controls", 0, 0, 0, 0, 0, 0, 0, nullptr},
      {8, kPopup, "Type", 0x42, 0, 3, 0, 0, 0, 0, "Bounce|Overshoot|Bezier"},
      {9, kSlider, "Bounces", 0x40, 0, 6, 1, 20, 1, 0, nullptr},
      {10, kSlider, "Initial Velocity", 0x40, 0, 0, 0, 100, 1, P, nullptr},
      {11, kSlider, "Elasticity", 0x40, 0, 12, 0, 50, 1, P, nullptr},
      {12, kSlider, "Frequency", 0x40, 0x200, 3, 1, 20, 0, 0, nullptr},
      {13, kSlider, "Amplitude", 0x40, 0x200, 20, 0, 100, 1, P, nullptr},
      {14, kSlider, "Decay", 0x40, 0x200, 80, 0, 100, 1, P, nullptr},
      {15, kCheck, "Prevent Undershoot", 0, 0, 0, 0, 0, 0, 0, nullptr},
      {16, kSlider, "Ease In", 0x40, 0, 32, 0, 100, 1, 0, nullptr},
      {17, kSlider, "Ease Out", 0x40, 0, 100, 0, 100, 1, 0, nullptr},
      {18, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
      {19, kGroup, "Motion", 0, 0, 0, 0, 0, 0, 0, nullptr},
      {20, PF_Param_BUTTON, "Random", 0x42, 0, 0, 0, 0, 0, 0, nullptr},
      {21, kGroup, "Continuous Motion Controls", 0x20, 0, 0, 0, 0, 0, 0, nullptr},
      {22, kPoint, "Move", 0, 0, 983040, 983040, 0, 0, 0, nullptr},
      {23, kSlider, "Scale", 0x40, 0, 900, -1000, 1000, 1, 0, nullptr},
      {24, kPoint, "Pivot Point", 0, 0, 3276800, 3276800, 0, 0, 0, nullptr},
      {25, kAngle, "Rotation", 0x40, 0, -5898240, 0, 0, 0, 0, nullptr},
      {26, PF_Param_BUTTON, "Reset Continuous Motion", 0x42, 0, 0, 0, 0, 0, 0, nullptr},
      {27, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
      {28, kGroup, "Timed Motion Controls", 0x20, 0, 0, 0, 0, 0, 0, nullptr},
      {29, kPoint, "Move", 0, 0, 0, 0, 0, 0, 0, nullptr},
      {30, kSlider, "Scale", 0x40, 0, 400, -1000, 1000, 1, 0, nullptr},
      {31, kAngle, "Rotation", 0x40, 0, 1638400, 0, 0, 0, 0, nullptr},
      {32, kSlider, "Flip X", 0x40, 0, -10, -20, 20, 1, 0, nullptr},
      {33, kSlider, "Flip Y", 0x40, 0, 10, -20, 20, 1, 0, nullptr},
      {34, PF_Param_BUTTON, "Reset Timed Motion", 0x42, 0, 0, 0, 0, 0, 0, nullptr},
      {35, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
      {36, kGroupEnd, "", 0, 0, 0, 0, 0, 0, 0, nullptr},
      {37, kCheck, "Enable Motion Blur", 0, 0, 1, 0, 0, 0, 0, nullptr},
      {38, kSlider, "Motion Blur", 0x40, 0, 60, 0, 100, 1, 0, nullptr},
      {39, kSlider, "Dissolve Time", 0x40, 0, 40, 0, 100, 1, P, nullptr},
      {40, kSlider, "Dissolve Center", 0x40, 0, 10, 0, 100, 1, P, nullptr},
      {41, kPopup, "Edge Behavior", 0x42, 0, 2, 0, 0, 0, 0, "Repeat|Mirror Repeat|Repeat Edge Pixels|Checkerboard|Transparent"},
  });
}

// Own rows 5 to 18 form a flat list with no groups. Like the page peel rows, it ends with the
// Enable Motion Blur check and its Motion Blur slider.
std::vector<ExpectedRow> SliceRows() {
  return Join(TimingRows(), {
      {5, kSlider, "Slices", 0x40, 0, 7, 2, 32, 0, 0, nullptr},
      {6, kAngle, "Angle", 0x40, 0, 0, 0, 0, 0, 0, nullptr},
      {7, kCheck, "Horizontal", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
      {8, kSlider, "Start Center", 0x40, 0, 0, 0, 100, 1, P, nullptr},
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
  });
}

// Roll is the one slider here with a negative minimum (-6 to 6) and a nonzero UI-flag column.
// Color defaults to opaque 128,128,128 in alpha-red-green-blue order.
std::vector<ExpectedRow> GrungeRows() {
  return Join(TimingRows(), {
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
      {16, kSlider, "Colorize", 0x40, 0, 40, 0, 100, 1, P, nullptr},
      {17, kSlider, "Vignette", 0x40, 0, 10, 0, 100, 1, 0, nullptr},
      {18, kSlider, "Strobe", 0x40, 0, 1, 1, 10, 0, 0, nullptr},
      {19, kSlider, "Dissolve Time", 0x40, 0, 40, 0, 100, 1, 0, nullptr},
  });
}

// Popup defaults count from 1: Mode 1 is Peel and Back Side 1 the incoming clip, while the page
// peel test's value 2 reads back as Reverse Peel and the outgoing clip. Angles are 16.16 degrees:
// 13762560 is 210 × 65536, which the parameter block holds as -3.665191 radians with the sign
// reversed. Radius 20 becomes 0.216 and Motion Blur 20 becomes 0.208 in that block.
std::vector<ExpectedRow> PagePeelRows() {
  return Join(TimingRows(), {
      {5, kPopup, "Mode", 0x42, 0, 1, 0, 0, 0, 0, "Peel|Reverse Peel"},
      {6, kSlider, "Radius", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
      {7, kAngle, "Angle", 0x40, 0, 13762560, 0, 0, 0, 0, nullptr},
      {8, kAngle, "Animation Angle", 0x40, 0, 5898240, 0, 0, 0, 0, nullptr},
      {9, kSlider, "Lighting", 0x40, 0, 50, 0, 100, 1, 0, nullptr},
      {10, kSlider, "Shadow", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
      {11, kPopup, "Back Side", 0x42, 0, 1, 0, 0, 0, 0, "Incoming Clip|Outgoing Clip"},
      {12, kSlider, "Opacity", 0x40, 0, 100, 0, 100, 1, P, nullptr},
      {13, kSlider, "Desaturate", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
      {14, kColor, "Color", 0x40, 0, 0, 0, 0, 0, 0, nullptr, {255, 0, 0, 0}},
      {15, kSlider, "Colorize", 0x40, 0, 25, 0, 100, 1, 0, nullptr},
      {16, kCheck, "Enable Motion Blur", 0x40, 0, 1, 0, 0, 0, 0, nullptr},
      {17, kSlider, "Motion Blur", 0x40, 0, 20, 0, 100, 1, 0, nullptr},
  });
}
