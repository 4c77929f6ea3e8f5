/*
 * Keeps one depth renderbuffer per slot across frames; its storage is remade only when the frame
 * size changes.
 */
#include "framework/render/depth_buffer.h"

#include "framework/render/gl_errors.h"

RenderErrorCode MakeSlotDepthBuffer(GlContextSlot* slots, int32_t slotIndex, int32_t width,
                                    int32_t height) {
  GlContextSlot& slot = slots[slotIndex];
  if (slot.depthBuffer && slot.depthWidth == width && slot.depthHeight == height) return RenderOk;
  const GlFunctionTable& gl = slot.functions;
  if (!slot.depthBuffer) gl.glGenRenderbuffersEXT(1, &slot.depthBuffer);
  gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, slot.depthBuffer);
  gl.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, width, height);
  // GL is asked for errors while the renderbuffer is still bound.
  const RenderErrorCode code = GlStepCode(RenderbufferNotMadeBase);
  gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  if (code != RenderOk) {
    // On failure it is deleted and zeroed, so the next call generates a fresh one.
    gl.glDeleteRenderbuffersEXT(1, &slot.depthBuffer);
    slot.depthBuffer = 0;
    return code;
  }
  slot.depthWidth = width;
  slot.depthHeight = height;
  return RenderOk;
}
