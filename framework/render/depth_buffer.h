// A depth renderbuffer that a slot keeps across frames, for a chain that tests depth in every
// frame: made once per slot and frame size, not once per frame.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

// The slot's depth buffer (GlContextSlot::depthBuffer), 16-bit, of width x height: made by the
// first call, its storage made again when the size differs from the last call's, kept as it is
// otherwise; the slot's teardown deletes it. Its contents are whatever the last frame left.
// Needs the slot's context current. When GL reports an error by the storage's question
// (gl_errors.h: it refused the storage, or a draw since the frame's last question failed), returns
// RenderbufferNotMadeBase + GlErrorDigit of it and leaves the slot without a depth buffer.
RenderErrorCode MakeSlotDepthBuffer(GlContextSlot* slots, int32_t slotIndex, int32_t width,
                                    int32_t height);
