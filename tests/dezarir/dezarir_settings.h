// Dezarir's treatments that its render tests and the transitions' shared checks both run: a
// step's picture moved, its colours graded, and both with edges that reach into the frame.
#pragma once

#include "effects/dezarir/dezarir_params.h"
#include "tests/support/render_fixture.h"

namespace testing_support {

inline const Settings kDezarirDefaults = {"defaults", {}};
inline const Settings kDezarirMoving = {"moving",
                                        {{DezarirScaleX, 400},
                                         {DezarirRotation, 30},
                                         {DezarirPositionOffset, kFrameWidth * 0.2,
                                          kFrameHeight * 0.1},
                                         {DezarirFlipHorizontal, 1},
                                         {DezarirFlipVertical, 1}}};
inline const Settings kDezarirGraded = {"graded",
                                        {{DezarirDesaturate, 60},
                                         {DezarirContrast, 80},
                                         {DezarirRgbSplit, 100},
                                         {DezarirColorize, 70},
                                         {DezarirHueVariation, 100},
                                         {DezarirGrain, 40},
                                         {DezarirHorizontalScanlines, 50},
                                         {DezarirVerticalScanlines, 30}}};
// Turned about an anchor off the centre and moved by up to half the frame: parts of the frame
// lie outside the clip, where Edge Behavior answers.
inline const Settings kDezarirEverything = {"everything on Repeat",
                                            {{DezarirRotation, -80},
                                             {DezarirAnchor, kFrameWidth * 0.25,
                                              kFrameHeight * 0.75},
                                             {DezarirPositionOffset, kFrameWidth * 0.5,
                                              kFrameHeight * 0.5},
                                             {DezarirRgbSplit, 60},
                                             {DezarirColorize, 100},
                                             {DezarirGrain, 100},
                                             {DezarirEdgeBehavior, 1}}};

}  // namespace testing_support
