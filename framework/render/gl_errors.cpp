/*
 * Turns GL's error flags into step codes: the first flag read picks the last digit added to a
 * step's base, and any further flags are drained.
 */
#include "framework/render/gl_errors.h"

void ClearGlErrors() {
  // Bounded: a context that is lost may answer an error on every call.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

RenderErrorCode GlErrorDigit(GLenum error) {
  // The core errors run in sequence from GL_INVALID_ENUM, so GL_OUT_OF_MEMORY gives digit 5.
  if (error >= GL_INVALID_ENUM && error <= GL_INVALID_FRAMEBUFFER_OPERATION_EXT)
    return RenderErrorCode(error - GL_INVALID_ENUM);
  return 9;
}

RenderErrorCode GlStepCode(RenderErrorCode base) {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return RenderOk;
  ClearGlErrors();
  return base + GlErrorDigit(error);
}

RenderErrorCode GlFailureCode(RenderErrorCode base) {
  const RenderErrorCode code = GlStepCode(base);
  return code != RenderOk ? code : base + 9;
}
