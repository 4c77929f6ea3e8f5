/*
 * Turns the controls into a StretchWipeParams block and draws each frame through a fixed chain of
 * GL passes, on the effect-API worker path or the GPU worker path. StretchWipeReadParams fills the
 * block and ends with StretchWipeDeriveValues. The two RenderChain constants hand that reader, the
 * input stage and StretchWipeDrawChain to the shared worker runners. StretchWipeDrawChain creates
 * each intermediate texture just before the pass that writes it and deletes it once it has been
 * read. After the first failing step every later create and pass is skipped, but the deletes and
 * the mesh release still run.
 */
#include "effects/stretch_wipe/stretch_wipe_render.h"

#include "effects/common/directional_blur.h"
#include "effects/common/motion_blur_resolve_alt.h"
#include "effects/stretch_wipe/stretch_wipe_mesh.h"
#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "effects/stretch_wipe/stretch_wipe_passes.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/whole_numbers.h"

namespace {

// GL wrap mode of the frame's textures by the Edge Behavior index.
constexpr GLenum StretchWipeWrapModes[] = {
    GL_MIRRORED_REPEAT,  // Mirror Repeat
    GL_CLAMP_TO_EDGE,    // Repeat Edge Pixels
    GL_CLAMP_TO_BORDER,  // Transparent
};
// Taken from the table's size, so it is 3 and follows any row added to StretchWipeWrapModes.
constexpr int32_t StretchWipeEdgeCount =
    int32_t(sizeof StretchWipeWrapModes / sizeof StretchWipeWrapModes[0]);

// Motion blur's samples: 24 at Motion Blur 0, 48 at 100.
constexpr float SamplesPerBlur = 24.0f;
constexpr float FewestBlurredSamples = 24.0f;

// Programs of a slot on the effect-API path. Besides the passes it shares with the GPU list, it
// carries the ratio-aware premultiply prepass, which the effect-API chain names under
// StretchWipeAePrepassRecord.
constexpr SlotProgram StretchWipeAePrograms[] = {
    {BuildProgramOf<DirectionalBlurPass>, StretchWipeBlurRecord},
    {BuildProgramOf<MotionBlurResolveAltPass>, StretchWipeResolveRecord},
    {BuildProgramOf<PremultipliedInputPrepassWithRatio>, StretchWipeAePrepassRecord},
    {BuildProgramOf<StretchWipeMeshPass>, StretchWipeMeshRecord},
    {BuildProgramOf<StretchWipeStreakPass>, StretchWipeStreakRecord},
    {BuildProgramOf<StretchWipeExposurePass>, StretchWipeExposureRecord},
};

// The input textures get no mipmaps; a missing clip's border wrap is set by the chain, which
// alone sees on both paths which clips arrived.
InputStage StretchWipeInputStage(const StretchWipeParams& p) {
  // The wrap is always the edge behaviour's here, even when a clip is missing;
  // StretchWipeDrawChain switches the inputs to the border afterwards.
  return {GL_LINEAR, GL_LINEAR, p.wrapMode, false};
}

// The GPU list opens with the framework's programs, expanded around the plain premultiplied
// prepass, in place of the effect-API prepass.
constexpr SlotProgram StretchWipeGpuPrograms[] = {
    KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(PremultipliedInputPrepass),
    {BuildProgramOf<DirectionalBlurPass>, StretchWipeBlurRecord},
    {BuildProgramOf<MotionBlurResolveAltPass>, StretchWipeResolveRecord},
    {BuildProgramOf<StretchWipeMeshPass>, StretchWipeMeshRecord},
    {BuildProgramOf<StretchWipeStreakPass>, StretchWipeStreakRecord},
    {BuildProgramOf<StretchWipeExposurePass>, StretchWipeExposureRecord},
};

// The effect-API chain: its programs, the prepass and its record, then the reader, the input stage
// and the draw chain that both paths share.
constexpr RenderChain<StretchWipeParams> StretchWipeAeChain = {
    ProgramList(StretchWipeAePrograms),
    {PremultipliedInputPrepassWithRatio, StretchWipeAePrepassRecord}, StretchWipeReadParams,
    StretchWipeInputStage, StretchWipeDrawChain};

// Differs from the effect-API chain only in its program list and its prepass.
constexpr RenderChain<StretchWipeParams> StretchWipeGpuChain = {
    ProgramList(StretchWipeGpuPrograms), GpuPremultipliedPrepass, StretchWipeReadParams,
    StretchWipeInputStage, StretchWipeDrawChain};

// Leaves the texture bound to GL_TEXTURE_2D and sets the same wrap on both axes.
void SetWrap(uint32_t texture, GLenum wrap) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrap));
}

}  // namespace

// WithRows makes the row lookups use this effect's table.
void StretchWipeReadParams(const ParamReader& reader, StretchWipeParams& p) {
  const ParamReader r = WithRows(reader, StretchWipeParamRow);
  // The angle is flipped about 180 degrees and turned into radians: Angle 90 gives (180 - 90) x pi
  // / 180 = pi / 2.
  p.wipeAngle = float((180.0 - ReadAngle(r, StretchWipeAngle)) * Pi / 180.0);
  // Stretch 50 % reads as 0.5 and gives 0.5 x 1.9 + 0.1 = 1.05. The ends, 0 and 100 %, give 0.1
  // and 2.0.
  p.feather = ReadPercent(r, StretchWipeStretch) * 1.9f + 0.1f;
  // The checkboxes become 0.0 or 1.0 so they can go to the passes as float factors.
  p.stretchA = float(ReadCheckbox(r, StretchWipeStretchClipA));
  p.stretchB = float(ReadCheckbox(r, StretchWipeStretchClipB));
  p.motionBlur = ReadCheckbox(r, StretchWipeEnableMotionBlur);
  p.blurAmount = ReadPercent(r, StretchWipeMotionBlur);
  p.exposure = ReadPercent(r, StretchWipeExposure);
  p.edgeBehavior = ReadPopup(r, StretchWipeEdgeBehavior);
  // Runs last because it reads motionBlur, blurAmount and edgeBehavior, which the lines above set.
  StretchWipeDeriveValues(p);
}

void StretchWipeDeriveValues(StretchWipeParams& p) {
  if (p.motionBlur) {
    // Motion Blur 60 gives 0.6 x 24 + 24 = 38.4 before SaturatedInt32 makes it a whole count; 0
    // gives 24, and 100 gives 48.
    p.sampleCount = SaturatedInt32(p.blurAmount * SamplesPerBlur + FewestBlurredSamples);
  } else {
    // With the switch off there is one sample, and blurAmount is zeroed. That makes the streak
    // pass's amount and all three blur strengths 0.
    p.sampleCount = 1;
    p.blurAmount = 0.0f;
  }
  // The reader hands out items of the list only (a stored item outside it reads as the default,
  // Mirror Repeat); the check keeps the table index in range all the same.
  const bool known = p.edgeBehavior >= 0 && p.edgeBehavior < StretchWipeEdgeCount;
  // An out-of-range index falls back to the Mirror Repeat row rather than reading past the table.
  p.wrapMode = StretchWipeWrapModes[known ? p.edgeBehavior : StretchWipeEdgeMirrorRepeat];
}

// Equal to Angle - 180 in degrees: a = pi / 2 (Angle 90) gives -90.
float StretchWipeBlurAngle(float wipeAngle) { return float(double(wipeAngle) * -180.0 / Pi); }

// m = 0.6 gives about 0.0857, 0.2 and 0.6.
StretchWipeBlurStrengths StretchWipeBlurStrengthsOf(float blurAmount) {
  const double m = blurAmount;
  return {float(m / 7.0), float(m / 3.0), float(m)};
}

// Either missing flag switches every texture to the border, so the absent clip samples as
// transparent beyond the edge.
GLenum StretchWipeFrameWrap(const StretchWipeParams& p, uint32_t inputFlags) {
  return (inputFlags & (MissingA | MissingB)) ? GLenum(GL_CLAMP_TO_BORDER) : p.wrapMode;
}

RenderErrorCode StretchWipeDrawChain(ChainFrame& f, const StretchWipeParams& p) {
  MeshBuffers& mesh = *f.mesh;
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;
  FrameTextures& textures = *f.textures;
  // The input stage gave the inputs p.wrapMode, so they are rewrapped only when a missing clip
  // changed the wrap.
  const GLenum wrap = StretchWipeFrameWrap(p, f.flags);
  if (wrap != p.wrapMode) {
    SetWrap(f.inputA, wrap);
    SetWrap(f.inputB, wrap);
  }

  // The mesh is built unrotated (angle 0.0). The wipe angle reaches the mesh and streak passes as
  // their own argument.
  RenderErrorCode code =
      StretchWipeBuildMesh(slots, si, f.width, f.height, f.pixelAspect, 0.0f, StretchWipeStrips,
                           StretchWipeCells, &mesh.vertexBuffer, &mesh.indexBuffer);

  // The samples add up in 32-bit float whatever the frame's format: in half floats, 48 equal
  // samples of an 8-bit picture would not even sum exactly, and motion blur would shift the
  // picture at the ends of the transition.
  uint32_t accumulation = 0;
  if (code == RenderOk)
    code = CreateFrameTexture(slots, si, textures, &accumulation, f.width, f.height, GL_RGBA32F,
                              nullptr, 0, GL_NEAREST, GL_NEAREST, wrap, wrap);
  // Draws both clips through the mesh p.sampleCount times into the accumulation texture.
  if (code == RenderOk)
    code = StretchWipeMeshPass(slots, si, &records[StretchWipeMeshRecord], PassDraw, f.inputA,
                               f.inputB, accumulation, f.width, f.height, f.pixelAspect,
                               p.sampleCount, p.blurAmount, StretchWipeStrips, StretchWipeCells,
                               f.progress, &mesh.vertexBuffer, &mesh.indexBuffer, p.feather,
                               p.wipeAngle, p.stretchA, p.stretchB);
  // The inputs are read by no later pass, so they go right after the mesh pass, whatever it
  // returned.
  DeleteFrameTexture(textures, &f.inputA);
  DeleteFrameTexture(textures, &f.inputB);

  uint32_t resolved = 0;
  if (code == RenderOk) code = CreateChainTexture(f, &resolved, GL_NEAREST, GL_NEAREST, wrap);
  // The count goes in as a float so the resolve can turn the sum into its mean; with the switch
  // off the count is 1, and the sum is the picture.
  if (code == RenderOk)
    code = MotionBlurResolveAltPass(slots, si, &records[StretchWipeResolveRecord], PassDraw,
                                    accumulation, resolved, f.width, f.height, f.progress,
                                    f.pixelAspect, float(p.sampleCount));
  DeleteFrameTexture(textures, &accumulation);

  uint32_t streak = 0, blur = 0, streaks = 0;
  // streak serves first as the streak pass's target, then as the middle blur's target.
  if (code == RenderOk) code = CreateChainTexture(f, &streak, GL_LINEAR, GL_LINEAR, wrap);
  if (code == RenderOk)
    code = StretchWipeStreakPass(slots, si, &records[StretchWipeStreakRecord], PassDraw, resolved,
                                 streak, f.width, f.height, f.pixelAspect, p.blurAmount,
                                 StretchWipeStrips, StretchWipeCells, f.progress,
                                 &mesh.vertexBuffer, &mesh.indexBuffer, p.feather, p.wipeAngle);

  // Three blurs of growing length along the wipe, between two textures.
  const StretchWipeBlurStrengths strength = StretchWipeBlurStrengthsOf(p.blurAmount);
  const float blurAngle = StretchWipeBlurAngle(p.wipeAngle);
  ShaderProgramRecord* blurRecord = &records[StretchWipeBlurRecord];
  // Captures by reference, so every blur shares the slot, the record, the frame size and the
  // angle.
  auto blurPass = [&](uint32_t from, uint32_t to, float length) {
    return DirectionalBlurPass(slots, si, blurRecord, PassDraw, from, to, f.width, f.height,
                               f.pixelAspect, f.progress, blurAngle, length, 0.0f);
  };
  if (code == RenderOk) code = CreateChainTexture(f, &blur, GL_LINEAR, GL_LINEAR, wrap);
  // Ping-pong through blur: streak to blur at m / 7, back to streak at m / 3. Then streak goes
  // into streaks at m.
  if (code == RenderOk) code = blurPass(streak, blur, strength.first);
  if (code == RenderOk) code = blurPass(blur, streak, strength.second);
  DeleteFrameTexture(textures, &blur);
  // streaks is created only after blur is deleted, so at most three of these chain textures live
  // at once.
  if (code == RenderOk) code = CreateChainTexture(f, &streaks, GL_NEAREST, GL_NEAREST, wrap);
  if (code == RenderOk) code = blurPass(streak, streaks, strength.third);
  DeleteFrameTexture(textures, &streak);

  uint32_t frameTexture = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &frameTexture, GL_NEAREST, GL_NEAREST, wrap);
  // Combines the resolved wipe and the streaks into frameTexture, scaled by the exposure.
  if (code == RenderOk)
    code = StretchWipeExposurePass(slots, si, &records[StretchWipeExposureRecord], PassDraw,
                                   resolved, streaks, frameTexture, f.width, f.height,
                                   f.progress, f.pixelAspect, p.exposure);

  // Runs whether or not any pass failed, so the mesh buffers are released on every return.
  ReleaseMesh(slots[si].functions, mesh);
  DeleteFrameTexture(textures, &resolved);
  DeleteFrameTexture(textures, &streaks);
  return code;
}

// Returns whatever RunRenderWorkerAe returns for this job and slot.
int StretchWipeRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(StretchWipeAeChain, job, slotIndex);
}

// Hands the GPU job to the shared runner with this effect's GPU chain.
void StretchWipeRenderWorkerGpu(MyGPUThreadInData* job) {
  RunRenderWorkerGpu(StretchWipeGpuChain, job);
}
