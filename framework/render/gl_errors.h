// Asking GL whether one step worked. GL keeps its error flags until they are read, so a step is
// asked about by clearing the flags just before it and reading them once after it: one question
// per allocation or transfer (a texture, a renderbuffer, a pixel or mesh buffer, a readback),
// never per draw, so that a frame costs what it cost without the question.
#pragma once

#include "framework/render/error_codes.h"
#include "framework/render/gl.h"

// Reads GL's error flags until none is left, so that the next GlStepCode sees only the step
// that follows.
void ClearGlErrors();

// The last digit of a step's code for a GL error: its distance from GL_INVALID_ENUM (0 invalid
// enum, 1 invalid value, 2 invalid operation, 5 out of memory, 6 invalid framebuffer operation),
// 9 for any other error.
RenderErrorCode GlErrorDigit(GLenum error);

// 0 when GL reports no error since ClearGlErrors, else `base` + GlErrorDigit of the first error
// it reports; the flags are cleared either way.
RenderErrorCode GlStepCode(RenderErrorCode base);
