// Failed frames as the host sees them. A plug-in of the OpenGL framework never returns a failure
// from its render: it paints the error frame (a red frame with a yellow band, ERROR and the code
// in six digits) and returns success. The host reads that frame back to tell a failed frame from
// a picture, and says what its code means.
#pragma once

#include <string>

#include "framework/render/error_codes.h"
#include "host/lib/world.h"

namespace host {

enum class FrameReading {
  Picture,          // not an error frame
  ErrorFrame,       // an error frame whose code shows in full
  IllegibleCode,    // an error frame too small to show all six digits of its code
  // A frame too small to show any of the error frame's text, in its red and yellow where it has
  // them: it may as well be a picture of those colours (the sample clips at 1 x 1 are one yellow
  // pixel).
  ErrorColoursOnly,
};

// Whether `frame` is the error frame a plug-in paints, and its code when every digit shows; or
// whether, too small to show any of its text, it cannot be told from one.
// `gpuPath`: a frame of the GPU path, read back into a float world, whose error frame runs
// bottom-up in the device frames' channel order (blue with a cyan band here). An 8-bit frame of
// exactly 160 x 120 shows the framework's 90 % cap.
FrameReading ReadErrorFrame(const World& frame, bool gpuPath, RenderErrorCode* code);

// What a render error code of the OpenGL framework means, in a few words.
std::string RenderErrorMeaning(RenderErrorCode code);

}  // namespace host
