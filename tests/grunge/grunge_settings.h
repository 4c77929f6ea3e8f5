// Zodovi's settings that its render tests and the transitions' shared checks both run: the
// defaults, the roll, the dissolve cut short and made whole, and every treatment at full.
#pragma once

#include <vector>

#include "effects/grunge/grunge_params.h"
#include "tests/support/render_fixture.h"

namespace testing_support {

inline const Settings kGrungeEverything = {
    "everything at full",
    {{GrungeWiggleX, 100}, {GrungeWiggleY, 100}, {GrungeWiggleScale, 100}, {GrungeRoll, -6},
     {GrungeColorGrunge, 100}, {GrungeDirt, 100}, {GrungeScratches, 100}, {GrungeDetail, 0},
     {GrungeFlashIntensity, 100}, {GrungeColorize, 100}, {GrungeVignette, 100},
     {GrungeSeed, 1000}}};

inline const std::vector<Settings> kGrungeSettings = {
    {"defaults", {}},
    {"rolled", {{GrungeRoll, 3}}},
    {"cut", {{GrungeDissolveTime, 0}}},
    {"whole dissolve", {{GrungeDissolveTime, 100}}},
    kGrungeEverything,
};

}  // namespace testing_support
