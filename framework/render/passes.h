// The shader-pass protocol and the framework's own passes.
//
// A pass function owns one program per context slot, kept in the slot's ShaderProgramRecord for
// that pass. One call builds the program from the pass's stored texts, draws with it into a
// target texture, or destroys it, as the flags say (in that order). Only a build fails: with the
// pass's error base plus a PassBuildError. Draws and destroys return 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// One pass call around its draw: the build when the flags ask for it (a failure is returned at
// once), `draw(gl, program)` with the slot's table and the record's program when they ask for a
// draw, then the destroy (`releaseProgram` as for DestroyPassProgram). A draw that makes
// something of its own that can fail returns a RenderErrorCode, which becomes the pass's result.
// Every pass function, the skeletons below and the effects' own passes alike, is built on it.
template <typename Shaders, typename Draw>
RenderErrorCode RunShaderPass(Shaders& shaders, RenderErrorCode errorBase, bool releaseProgram,
                              GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, Draw draw) {
  if (RenderErrorCode code = BuildIfAsked(slots, slotIndex, program, flags, shaders, errorBase))
    return code;
  RenderErrorCode code = RenderOk;
  if (flags & PassDraw) {
    if constexpr (std::is_void_v<decltype(draw(slots[slotIndex].functions, program->program))>)
      draw(slots[slotIndex].functions, program->program);
    else
      code = draw(slots[slotIndex].functions, program->program);
  }
  if (flags & PassDestroy) DestroyPassProgram(slots, slotIndex, program, releaseProgram);
  return code;
}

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

// A variant of a pass's program: the pass's texts with names defined (kelda_shader_variant in
// tools/KeldaShaders.cmake), for the frames where the pass can draw with less. A variant has a
// record of its own in the slot, built beside the pass's own by BuildVariantOf. The pass takes its
// variants' records after `flags`, in a record of its effect's that names each; its build builds
// its own program only, and its draw draws with the variant where that applies.
struct ShaderVariant {
  const char* vertexSource;
  const char* fragmentSource;
  RenderErrorCode errorBase;  // the pass's
};

// The PassBuildFunction of a variant, e.g. BuildVariantOf<SplitTransparentMesh>. It fails as its
// pass's build does: the pass's base plus a PassBuildError.
template <const ShaderVariant& Variant>
RenderErrorCode BuildVariantOf(GlContextSlot* slots, int32_t slotIndex,
                               ShaderProgramRecord* program) {
  return BuildPassProgram(slots, slotIndex, program, Variant.vertexSource, Variant.fragmentSource,
                          Variant.errorBase);
}

// --- Full-frame draws ----------------------------------------------------------------------

// The vertex text of every pass that draws a full-frame quad and reads no more than unit 0's
// texture coordinate and the current colour (shaders/full_frame.vert), stored once.
extern const char kFullFrameVert[];

// Identity matrices with a 90-degree, aspect-1 perspective: a quad at z = -1 from (-1, -1) to
// (1, 1) then covers the viewport exactly.
void SetFullFrameProjection(int32_t width, int32_t height, double farPlane);

// The full-viewport quad, texture coordinate (0, 0) at the lower left: texture row 0 lands on
// target row 0.
void DrawFullFrameQuad();

// A quad at depth -1 from (-halfWidth, -halfHeight) to (halfWidth, halfHeight), its texture
// coordinates (0, 0) to (1, 1) given through glMultiTexCoord2f on units 0 to `units` - 1.
void DrawMultiTexturedQuad(const GlFunctionTable& gl, float halfWidth, float halfHeight,
                           int units);

// What a full-frame draw does besides its projection, clear and quad.
enum FullFrameState : uint32_t {
  FrameSmoothShading = 1,      // glShadeModel(GL_SMOOTH) before the clear
  FrameStatesOff = 2,          // culling, depth test and blending disabled before the clear
  FrameWhiteColour = 4,        // the current colour opaque white after the clear
  FrameDepthTestOffAfter = 8,  // the depth test disabled after the flush
};

// One full-frame draw once the pass's uniforms are set: the 90-degree perspective with near
// plane 1 and far plane `farPlane`, the state, the target cleared to transparent black with
// `clearMask`, the quad and a flush. State that the row does not name stays as the caller left
// it.
struct FullFrameDraw {
  double farPlane;
  uint32_t state;  // FullFrameState bits
  GLbitfield clearMask;
};

// The framework's rows. ClearTargetPass draws the clear frame without a quad.
constexpr FullFrameDraw ClearFrame{2048.0, FrameStatesOff, GL_COLOR_BUFFER_BIT};
constexpr FullFrameDraw ResolveFrameDraw{2048.0, FrameStatesOff | FrameWhiteColour,
                                         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
constexpr FullFrameDraw PrepassFrame{200.0, FrameSmoothShading | FrameDepthTestOffAfter,
                                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
constexpr FullFrameDraw CopyFrame{200.0, FrameSmoothShading | FrameDepthTestOffAfter,
                                  GL_COLOR_BUFFER_BIT};
// The copy frame without its closing state change, drawn by several effects' own passes.
constexpr FullFrameDraw ShadedFrame{200.0, FrameSmoothShading, GL_COLOR_BUFFER_BIT};

// The steps before the quad, under a perspective of `aspect`: a quad spanning +-aspect by +-1 at
// depth -1 then covers the viewport.
void BeginFullFrame(int32_t width, int32_t height, const FullFrameDraw& draw,
                    double aspect = 1.0);
// The steps after the quad.
void EndFullFrame(const FullFrameDraw& draw);
// BeginFullFrame, the full-viewport quad, EndFullFrame.
void DrawFullFrame(int32_t width, int32_t height, const FullFrameDraw& draw);

// --- The framework's pass frames, for passes that draw one with texts of their own ---------
// Each takes the pass's record of stored texts and cached locations (every location -1 until it
// is looked up) and its error base; the uniforms, the draw and the destroy are the framework
// pass's.

// CopyPass's: tex0 = the source on unit 0, the copy frame.
struct CopyFrameShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint tex0 = -1;
};
RenderErrorCode RunCopyFramePass(CopyFrameShaders& shaders, RenderErrorCode errorBase,
                                 GlContextSlot* slots, int32_t slotIndex,
                                 ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                 uint32_t target, int32_t width, int32_t height);

// The prepass frame: resolution = (width, height), `addcoord1` .. `addcoordN` = the N offsets
// (texture coordinates; their names are numbered, so they are looked up on every draw), tex0 =
// the source on unit 0, then screenratio = *screenratio when it is given; the prepass frame's
// draw.
struct PrepassFrameShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint resolution = -1;
  GLint tex0 = -1;
  GLint screenratio = -1;
};
RenderErrorCode RunPrepassFramePass(PrepassFrameShaders& shaders, RenderErrorCode errorBase,
                                    GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags,
                                    uint32_t source, uint32_t target, int32_t width,
                                    int32_t height, const float (*offsets)[2], int offsetCount,
                                    const float* screenratio);

// The input prepasses' frame: the prepass frame with the offsets of the centre texel and its eight
// neighbours, one texel apart, in the order (0, 0), (dx, dy), (dx, 0), (dx, -dy), (0, dy),
// (0, -dy), (-dx, dy), (-dx, 0), (-dx, -dy). The ratio variant sets screenratio = width x
// progress / height; the other leaves it unset.
RenderErrorCode RunInputPrepassFrame(PrepassFrameShaders& shaders, RenderErrorCode errorBase,
                                     GlContextSlot* slots, int32_t slotIndex,
                                     ShaderProgramRecord* program, uint32_t flags,
                                     uint32_t source, uint32_t target, int32_t width,
                                     int32_t height);
RenderErrorCode RunInputPrepassWithRatioFrame(PrepassFrameShaders& shaders,
                                              RenderErrorCode errorBase, GlContextSlot* slots,
                                              int32_t slotIndex, ShaderProgramRecord* program,
                                              uint32_t flags, uint32_t source, uint32_t target,
                                              int32_t width, int32_t height, float progress,
                                              float pixelAspect);

// The resolves: passes that draw sums of samples (in one texture or several) divided by the
// sample count. What differs between them is a row of this kind.
struct ResolveFrame {
  const char* samplesUniform;  // the float that receives the sample count
  bool viewportFirst;          // glViewport before the target is attached
  FullFrameDraw draw;
  bool releaseProgram;  // PassDestroy makes no program current first
};
constexpr ResolveFrame MotionBlurResolveFrame{"MotionBlurSteps", false, ResolveFrameDraw, false};

// A resolve's stored texts and cached locations: the sample count's, then those of the samplers
// tex(Sources - 1) down to tex0, in the order the draw sets them.
template <size_t Sources>
struct ResolveShaders {
  constexpr ResolveShaders(const char* vertex, const char* fragment)
      : vertexSource(vertex), fragmentSource(fragment) {
    for (GLint& location : locations) location = -1;
  }
  const char* vertexSource;
  const char* fragmentSource;
  GLint locations[1 + Sources]{};
};

// RunResolvePass's draw: the program, the sample count, source k on unit k for k from
// `sourceCount` - 1 down to 0 (unit 0 is left active), the frame's full-frame draw.
void DrawResolve(const GlFunctionTable& gl, uint32_t program, const ResolveFrame& frame,
                 GLint* locations, const uint32_t* sources, size_t sourceCount, uint32_t target,
                 int32_t width, int32_t height, float samples);

// A resolve pass; `sources` in unit order, tex0's first.
template <size_t Sources>
RenderErrorCode RunResolvePass(ResolveShaders<Sources>& shaders, const ResolveFrame& frame,
                               RenderErrorCode errorBase, GlContextSlot* slots,
                               int32_t slotIndex, ShaderProgramRecord* program, uint32_t flags,
                               const uint32_t (&sources)[Sources], uint32_t target,
                               int32_t width, int32_t height, float samples) {
  return RunShaderPass(shaders, errorBase, frame.releaseProgram, slots, slotIndex, program, flags,
                       [&](const GlFunctionTable& gl, uint32_t p) {
                         DrawResolve(gl, p, frame, shaders.locations, sources, Sources, target,
                                     width, height, samples);
                       });
}

// --- The framework's passes ----------------------------------------------------------------

// Clears `target` to transparent black. No program; raises no code.
RenderErrorCode ClearTargetPass(GlContextSlot* slots, int32_t slotIndex, uint32_t target,
                                int32_t width, int32_t height);

// Divides a texture of summed motion-blur samples, drawn premultiplied, into their mean in straight
// colour: alpha by the sample count, colour by the summed alpha (transparent black where that is
// 0). Opaque samples give the plain mean. Reads neither progress nor pixel aspect.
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

// The two input prepasses of the chains that work premultiplied: the same passes (frames,
// records, error bases), whose target texels hold the source's colour multiplied by its alpha.
// Filtered reads of such a texture keep a soft edge's colour; opaque pictures pass unchanged.
RenderErrorCode PremultipliedInputPrepass(GlContextSlot* slots, int32_t slotIndex,
                                          ShaderProgramRecord* program, uint32_t flags,
                                          uint32_t source, uint32_t target, int32_t width,
                                          int32_t height);
RenderErrorCode PremultipliedInputPrepassWithRatio(GlContextSlot* slots, int32_t slotIndex,
                                                   ShaderProgramRecord* program, uint32_t flags,
                                                   uint32_t source, uint32_t target,
                                                   int32_t width, int32_t height, float progress,
                                                   float pixelAspect);

// Draws one texture into another.
RenderErrorCode CopyPass(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                         uint32_t flags, uint32_t source, uint32_t target, int32_t width,
                         int32_t height);
