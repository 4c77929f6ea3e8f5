// Asking GL whether a frame's steps worked. GL keeps its error flags until they are read: a
// frame clears them once as it starts, and asks once after each allocation or transfer (a
// texture, a renderbuffer, a pixel or mesh buffer, a readback), never per draw, so that a frame
// costs what it cost without the questions. An error that a draw raised (a driver that gives a
// texture its memory only when it is first drawn into) is found by the next question, and fails
// the frame with that step's code.
#pragma once

#include "framework/render/error_codes.h"
#include "framework/render/gl.h"

// Reads GL's error flags until none is left: what the frame's steps raise from now on is theirs.
void ClearGlErrors();

// The last digit of a step's code for a GL error: its distance from GL_INVALID_ENUM, 9 for any
// other error (GlErrorDigitMeanings names each digit).
RenderErrorCode GlErrorDigit(GLenum error);

// 0 when GL reports no error since the last question or ClearGlErrors, else `base` + GlErrorDigit
// of the first error it reports; the flags are cleared either way.
RenderErrorCode GlStepCode(RenderErrorCode base);

// For a step that said itself that it failed (a null mapping, a false unmapping): `base` + the
// digit of the error GL reports, or `base` + 9 when GL reports none.
RenderErrorCode GlFailureCode(RenderErrorCode base);
