// The shader-pass protocol and the framework's own passes.
//
// A pass function owns one program per context slot, kept in the slot's ShaderProgramRecord for
// that pass. One call builds the program from the pass's stored texts, draws with it into a
// target texture, or destroys it, as the flags say (in that order). Only a build fails: with the
// pass's error base plus a PassBuildError. Draws and destroys return 0.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

enum ShaderPassFlags : uint32_t {
  PassBuild = 1,
  PassDraw = 2,
  PassDestroy = 4,
};

// --- The protocol's common steps, for every pass function ----------------------------------

// PassBuild: unscrambles the stored texts, compiles the vertex then the fragment shader, links.
// Compile and link failures leave their objects in the record; the slot's teardown deletes them.
RenderErrorCode BuildPassProgram(GlContextSlot* slots, int32_t slotIndex,
                                 ShaderProgramRecord* program, const char* storedVertex,
                                 const char* storedFragment, RenderErrorCode errorBase);

// The build step of a pass call: BuildPassProgram with the pass's stored texts when the flags ask
// for a build, RenderOk otherwise. `Shaders` is the pass's record of texts and uniform locations.
template <typename Shaders>
RenderErrorCode BuildIfAsked(GlContextSlot* slots, int32_t slotIndex,
                             ShaderProgramRecord* program, uint32_t flags, const Shaders& shaders,
                             RenderErrorCode errorBase) {
  if (!(flags & PassBuild)) return RenderOk;
  return BuildPassProgram(slots, slotIndex, program, shaders.vertexSource, shaders.fragmentSource,
                          errorBase);
}

// PassDestroy: detaches and deletes both shaders and the program; the ids stay in the record.
// `releaseProgram` first makes no program current.
void DestroyPassProgram(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                        bool releaseProgram);

// The location of a cached uniform: looked up on first use and kept for the process (for every
// slot's program of that pass); a uniform the program lacks stays -1 and is looked up again.
GLint CachedUniform(const GlFunctionTable& gl, uint32_t program, GLint& cached, const char* name);

// Binds `texture` on unit `unit` and points the sampler at `location` to it.
void BindSampler(const GlFunctionTable& gl, GLint location, int unit, uint32_t texture);

// Attaches `target` as colour attachment 0 of the bound framebuffer (the slot's frame
// framebuffer).
void AttachTarget(const GlFunctionTable& gl, uint32_t target);

// A 90-degree perspective of the given aspect over the whole viewport of width by height, and an
// identity model-view matrix, which is left current.
void SetPerspectiveView(int32_t width, int32_t height, double aspect, double nearPlane,
                        double farPlane);

// Blending that adds every draw's colour and alpha to what the target holds.
void EnableAdditiveBlending(const GlFunctionTable& gl);

// Identity matrices with a 90-degree, aspect-1 perspective: a quad at z = -1 from (-1, -1) to
// (1, 1) then covers the viewport exactly.
void SetFullFrameProjection(int32_t width, int32_t height, double farPlane);

// The full-viewport quad, texture coordinate (0, 0) at the lower left: texture row 0 lands on
// target row 0.
void DrawFullFrameQuad();

// The prepass and copy frame once the uniforms are set: far plane 200, smooth shading, the target
// cleared with `clearMask`, the quad, and the depth test off afterwards. Blending stays as the
// caller set it.
void DrawPrepassFrame(int32_t width, int32_t height, GLbitfield clearMask);

// The resolve passes' draw once their uniforms are set: the full-frame projection with far plane
// 2048, culling, depth test and blending off, the target cleared with `clearMask`, one white quad.
void DrawResolveFrame(int32_t width, int32_t height, GLbitfield clearMask);

// The prepass frame's `addcoord1` to `addcoord9`: the centre texel and its eight neighbours, one
// texel apart, in the order (0, 0), (dx, dy), (dx, 0), (dx, -dy), (0, dy), (0, -dy), (-dx, dy),
// (-dx, 0), (-dx, -dy). Their names are numbered, so they are looked up on every draw.
void SetNeighbourOffsets(const GlFunctionTable& gl, uint32_t program, int32_t width,
                         int32_t height);

// Builds one pass's program in a new slot; the pass gets zero for every argument it draws with.
using PassBuildFunction = RenderErrorCode (*)(GlContextSlot* slots, int32_t slotIndex,
                                              ShaderProgramRecord* program);

// One program a worker builds when its slot is first used: the pass and its record.
struct SlotProgram {
  PassBuildFunction build;
  int32_t record;
};

template <typename... Values>
RenderErrorCode CallPassBuild(RenderErrorCode (*pass)(GlContextSlot*, int32_t,
                                                      ShaderProgramRecord*, uint32_t, Values...),
                              GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program) {
  return pass(slots, slotIndex, program, PassBuild, Values{}...);
}

// The PassBuildFunction of the pass function `Pass`, e.g. BuildProgramOf<CopyPass>.
template <auto Pass>
RenderErrorCode BuildProgramOf(GlContextSlot* slots, int32_t slotIndex,
                               ShaderProgramRecord* program) {
  return CallPassBuild(Pass, slots, slotIndex, program);
}

// --- The framework's passes ----------------------------------------------------------------

// Clears `target` to transparent black. No program; raises no code.
RenderErrorCode ClearTargetPass(GlContextSlot* slots, int32_t slotIndex, uint32_t target,
                                int32_t width, int32_t height);

// Divides a texture of summed motion-blur samples by the sample count. Reads neither progress
// nor pixel aspect.
RenderErrorCode MotionBlurResolvePass(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t source, uint32_t target, int32_t width,
                                      int32_t height, float progress, float pixelAspect,
                                      float sampleCount);

// The GPU path's input prepass: a raw input texture into the texture the chain samples.
RenderErrorCode InputPrepass(GlContextSlot* slots, int32_t slotIndex,
                             ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                             uint32_t target, int32_t width, int32_t height);

// The effect-API path's input prepass; its screenratio is width x progress / height.
RenderErrorCode InputPrepassWithRatio(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t source, uint32_t target, int32_t width,
                                      int32_t height, float progress, float pixelAspect);

// Draws one texture into another.
RenderErrorCode CopyPass(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                         uint32_t flags, uint32_t source, uint32_t target, int32_t width,
                         int32_t height);
