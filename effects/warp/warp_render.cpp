/*
 * Builds the warp effect's render chain for the effect-API and GPU workers. The parameters are
 * read into a WarpParams block, and the input textures are set up with the wrap mode that the edge
 * behaviour selects. The draw chain then warps both inputs into a 32-bit float accumulation
 * texture, and a resolve pass turns that sum into the output. Both paths share the read, the input
 * stage and the draw chain; they differ only in their program lists and prepass.
 */
#include "effects/warp/warp_render.h"

#include "effects/warp/warp_params.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/whole_numbers.h"

namespace {

// GL wrap mode of the input textures by EdgeBehavior. The checkerboard repeats the textures; the
// mesh pass draws the board over everything outside the picture.
constexpr GLenum WarpWrapModes[] = {
    GL_REPEAT,           // Repeat
    GL_MIRRORED_REPEAT,  // Mirror Repeat
    GL_CLAMP_TO_EDGE,    // Repeat Edge Pixels
    GL_REPEAT,           // Checkerboard
    GL_CLAMP_TO_BORDER,  // Transparent
};
// Five entries, so edge behaviours 0 to 4 index the table directly.
constexpr int32_t WarpEdgeBehaviorCount = int32_t(sizeof WarpWrapModes / sizeof WarpWrapModes[0]);

// Each entry pairs a program builder with the record it fills, so the list order need not follow
// the record numbers (6, 7, then 5).
constexpr SlotProgram WarpAePrograms[] = {
    {BuildProgramOf<WarpMeshPass>, WarpMeshRecord},
    {BuildProgramOf<MotionBlurResolvePass>, WarpResolveRecord},
    {BuildProgramOf<PremultipliedInputPrepassWithRatio>, WarpAePrepassRecord},
};

// Ties the effect-API program list and its own prepass record to the shared parameter read, input
// stage and draw chain.
constexpr RenderChain<WarpParams> WarpAeChain = {
    ProgramList(WarpAePrograms), {PremultipliedInputPrepassWithRatio, WarpAePrepassRecord},
    WarpReadParams, WarpInputStage, WarpDrawChain};

// The GPU path puts the framework's programs, with the premultiplied prepass, ahead of the two
// warp programs.
constexpr SlotProgram WarpGpuPrograms[] = {
    KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(PremultipliedInputPrepass),
    {BuildProgramOf<WarpMeshPass>, WarpMeshRecord},
    {BuildProgramOf<MotionBlurResolvePass>, WarpResolveRecord},
};

constexpr RenderChain<WarpParams> WarpGpuChain = {
    ProgramList(WarpGpuPrograms), GpuPremultipliedPrepass, WarpReadParams, WarpInputStage,
    WarpDrawChain};

}  // namespace

// Fills every field of WarpParams from the warp rows. The derived fields (sample count, forced
// blur amount, wrap mode) are set after the raw reads they depend on.
void WarpReadParams(const ParamReader& reader, WarpParams& p) {
  const ParamReader r = WithRows(reader, WarpParamRow);
  p.curve.curveType = ReadPopup(r, WarpType);
  p.curve.bounces = BounceCountOf(ReadSlider(r, WarpBounces));
  p.curve.velocity = ReadPercent(r, WarpInitialVelocity);
  p.curve.elasticity = ReadPercent(r, WarpElasticity);
  p.curve.frequency = float(ReadSlider(r, WarpFrequency));
  p.curve.amplitude = ReadPercent(r, WarpAmplitude);
  p.curve.decay = ReadPercent(r, WarpDecay);
  p.curve.preventUndershoot = ReadCheckbox(r, WarpPreventUndershoot) ? 1.0f : 0.0f;
  p.curve.easeIn = ReadPercent(r, WarpEaseIn);
  p.curve.easeOut = ReadPercent(r, WarpEaseOut);

  // The moves are drawn in square units: their x is widened by the pixel aspect.
  const PointFraction move = ReadPointWithAspect(r, WarpMove);
  // The move is negated here, while the timed move below keeps its sign.
  p.moveX = float(-move.x);
  p.moveY = float(-move.y);
  // A slider of 500 gives a scale of -0.5, and a slider of -1000 gives 1.0.
  p.scale = float(ReadSlider(r, WarpScale) / -1000.0);
  const PointFraction pivot = ReadPoint(r, WarpPivotPoint);
  p.pivotX = float(pivot.x);
  p.pivotY = float(pivot.y);
  p.rotation = float(ReadAngle(r, WarpRotation));

  const PointFraction timedMove = ReadPointWithAspect(r, WarpTimedMove);
  p.timedMoveX = float(timedMove.x);
  p.timedMoveY = float(timedMove.y);
  p.timedScale = float(ReadSlider(r, WarpTimedScale) / -1000.0);
  p.timedRotation = float(ReadAngle(r, WarpTimedRotation));
  // The tilt sliders are in degrees and become negated radians: a slider of 19 gives about -0.332.
  p.tiltX = float(ReadSlider(r, WarpFlipX) * -Pi / 180.0);
  p.tiltY = float(ReadSlider(r, WarpFlipY) * -Pi / 180.0);

  p.motionBlur = ReadCheckbox(r, WarpEnableMotionBlur);
  p.blurAmount = ReadPercent(r, WarpMotionBlur);
  p.dissolveTime = ReadPercent(r, WarpDissolveTime);
  p.dissolveCenter = ReadPercent(r, WarpDissolveCenter);
  p.edgeBehavior = ReadPopup(r, WarpEdgeBehavior);

  if (p.motionBlur) {
    const double b = p.blurAmount;
    // The sample count follows a cube-eased curve of the amount, from 48 at 0 to 144 at 1. At 0.5
    // it is (1 - 0.125) * 96 + 48 = 132.
    p.sampleCount = SaturatedInt32((1.0 - (1.0 - b) * (1.0 - b) * (1.0 - b)) * 96.0 + 48.0);
  } else {
    // With the switch off, both the mesh pass and the resolve pass see a single sample and a zero
    // blur amount.
    p.sampleCount = 1;
    p.blurAmount = 0.0f;
  }
  // The reader hands out items of the list only (a stored item outside it reads as the default,
  // Mirror Repeat); the check keeps the table index in range all the same.
  const bool known = p.edgeBehavior >= 0 && p.edgeBehavior < WarpEdgeBehaviorCount;
  p.wrapMode = WarpWrapModes[known ? p.edgeBehavior : WarpEdgeMirrorRepeat];
}

InputStage WarpInputStage(const WarpParams& p) {
  // Both filters are linear, the minifying one across mipmap levels; the wrap mode is the one
  // WarpReadParams chose.
  return {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, p.wrapMode, true};
}

// Each step runs only while code is still RenderOk, so the first failure skips the remaining
// passes. The inputs, the accumulation and the mesh are still released before that code is
// returned.
RenderErrorCode WarpDrawChain(ChainFrame& f, const WarpParams& p) {
  MeshBuffers& mesh = *f.mesh;
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;
  // The mesh is built over the full frame at the pixel aspect, with the same grid size that the
  // mesh pass is given.
  RenderErrorCode code =
      WarpBuildMesh(slots, si, f.width, f.height, f.pixelAspect, 0.0f, WarpGridRows,
                    WarpGridColumns, &mesh.vertexBuffer, &mesh.indexBuffer);

  // The samples add up in 32-bit float whatever the frame's format: 144 samples summed in half
  // floats would round each addition to a few thousandths and shift the mean by several 8-bit
  // steps.
  uint32_t accumulation = 0;
  if (code == RenderOk)
    code = CreateFrameTexture(slots, si, *f.textures, &accumulation, f.width, f.height,
                              GL_RGBA32F, nullptr, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER,
                              GL_CLAMP_TO_BORDER);
  if (code == RenderOk) {
    const WarpCurveValues& c = p.curve;
    // Draws sampleCount samples of the warped inputs at f.progress into the accumulation, from the
    // timing curve and every motion value.
    code = WarpMeshPass(slots, si, &records[WarpMeshRecord], PassDraw, f.inputA, f.inputB,
                        accumulation, f.width, f.height, f.pixelAspect, c.curveType, c.frequency,
                        c.amplitude, c.decay, c.preventUndershoot, c.bounces, c.velocity,
                        c.elasticity, c.easeIn, c.easeOut, p.sampleCount, p.blurAmount,
                        WarpGridRows, WarpGridColumns, f.progress, &mesh.vertexBuffer,
                        &mesh.indexBuffer, p.scale, p.pivotX, p.pivotY, p.moveX, p.moveY,
                        p.rotation, p.dissolveTime, p.dissolveCenter, p.tiltX, p.tiltY,
                        p.timedMoveX, p.timedMoveY, p.timedRotation, p.timedScale,
                        p.edgeBehavior);
  }
  // The inputs are not needed once the accumulation holds the samples, and they are freed even
  // when an earlier step failed.
  DeleteFrameTexture(*f.textures, &f.inputA);
  DeleteFrameTexture(*f.textures, &f.inputB);

  uint32_t resolved = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &resolved, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = MotionBlurResolvePass(slots, si, &records[WarpResolveRecord], PassDraw, accumulation,
                                 resolved, f.width, f.height, f.progress, f.pixelAspect,
                                 float(p.sampleCount));
  DeleteFrameTexture(*f.textures, &accumulation);
  ReleaseMesh(slots[si].functions, mesh);
  return code;
}

// Each worker only selects its path's chain; the framework runner does the rest with the job.
int RenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(WarpAeChain, job, slotIndex);
}

void RenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(WarpGpuChain, job); }
