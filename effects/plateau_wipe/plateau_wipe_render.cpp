/*
 * Reads Plateau Wipe's parameters for a frame and runs its render chain on either path.
 * PlateauWipeReadParams converts the angles to radians and derives the sample count, so the passes
 * get ready-made values. PlateauWipeDrawChain makes 32-bit sum textures, draws clip A's plane and
 * then clip B's (which also writes clip B's share), and resolves all three into a frame-format
 * texture. Each step runs only if the ones before succeeded, but every input and sum texture is
 * released either way. The two workers hand their chain, its program list and its prepass to the
 * framework's runners.
 */
#include "effects/plateau_wipe/plateau_wipe_render.h"

#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "effects/plateau_wipe/plateau_wipe_passes.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/whole_numbers.h"

namespace {

// The wipe's direction of travel is perpendicular to the line the user sets.
double TravelRadians(double degrees) { return (degrees + 90.0) * Pi / 180.0; }

// With the switch off one sample at the progress itself; on, 32 to 64 spread over the blur.
void DeriveSamples(bool motionBlur, PlateauWipeParams& p) {
  if (motionBlur) {
    // The count grows with the blur amount: 0 gives 32 samples, 0.5 gives 48 and 1 gives 64.
    p.sampleCount = SaturatedInt32(32.0f * p.blurAmount + 32.0f);
  } else {
    p.sampleCount = 1;
    // A zero blur amount makes the sample spread zero, so the single sample sits exactly at the
    // progress.
    p.blurAmount = 0.0f;
  }
}

// The plane sums stay in 32-bit float whatever the frame's format: up to 64 samples summed in
// half floats round each addition to a few hundredths once the sum passes 16, which moves the
// mean by more than an 8-bit step and would show even at the ends of the transition.
RenderErrorCode CreateSumTexture(ChainFrame& f, uint32_t* texture, uint32_t formatCode) {
  // No initial data, nearest filtering and clamping to the border. The format is chosen by the
  // caller: RGBA32F for the planes and GL_RED for clip B's share.
  return CreateFrameTexture(f.slots, f.slotIndex, *f.textures, texture, f.width, f.height,
                            formatCode, nullptr, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER,
                            GL_CLAMP_TO_BORDER);
}

// The effect-API path's programs: the three passes and the premultiplying prepass, each at its
// record.
constexpr SlotProgram PlateauWipeAePrograms[] = {
    {BuildProgramOf<PlateauWipePlanePass>, PlateauWipePlaneRecord},
    {BuildProgramOf<PlateauWipeDualTargetPlanePass>, PlateauWipeDualTargetRecord},
    {BuildProgramOf<PlateauWipeMotionBlurPass>, PlateauWipeResolveRecord},
    {BuildProgramOf<PremultipliedInputPrepassWithRatio>, PlateauWipeAePrepassRecord},
};

// Takes no parameters into account: every frame's inputs are filtered linearly and clamped to the
// edge.
InputStage PlateauWipeInputStage(const PlateauWipeParams&) {
  return {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, false};
}

// The effect-API chain uses its own prepass record; the GPU chain below uses the framework's GPU
// prepass.
constexpr RenderChain<PlateauWipeParams> PlateauWipeAeChain = {
    ProgramList(PlateauWipeAePrograms),
    {PremultipliedInputPrepassWithRatio, PlateauWipeAePrepassRecord}, PlateauWipeReadParams,
    PlateauWipeInputStage, PlateauWipeDrawChain};

// The framework's GPU programs come first, followed by Plateau Wipe's three passes at the same
// records as on the effect-API path.
constexpr SlotProgram PlateauWipeGpuPrograms[] = {
    KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(PremultipliedInputPrepass),
    {BuildProgramOf<PlateauWipePlanePass>, PlateauWipePlaneRecord},
    {BuildProgramOf<PlateauWipeDualTargetPlanePass>, PlateauWipeDualTargetRecord},
    {BuildProgramOf<PlateauWipeMotionBlurPass>, PlateauWipeResolveRecord},
};

constexpr RenderChain<PlateauWipeParams> PlateauWipeGpuChain = {
    ProgramList(PlateauWipeGpuPrograms), GpuPremultipliedPrepass, PlateauWipeReadParams,
    PlateauWipeInputStage, PlateauWipeDrawChain};

}  // namespace

void PlateauWipeReadParams(const ParamReader& reader, PlateauWipeParams& p) {
  // Binds the row lookup so the readers know each index's row.
  const ParamReader r = WithRows(reader, PlateauWipeParamRow);
  p.liftA = ReadPercent(r, PlateauWipeLiftClipA);
  p.liftB = ReadPercent(r, PlateauWipeLiftClipB);
  // The user's 30 degrees becomes 120 degrees, about 2.094 radians.
  p.angle = float(TravelRadians(ReadAngle(r, PlateauWipeAngle)));
  // Converted without the 90-degree turn, because it is added to the rotation only as an offset.
  p.animationAngle = float(ReadAngle(r, PlateauWipeAnimationAngle) * Pi / 180.0);
  p.feather = ReadPercent(r, PlateauWipeWipeFeather);
  p.desaturate = ReadPercent(r, PlateauWipeDesaturate);
  p.contrast = ReadPercent(r, PlateauWipeContrast);
  p.colorize = ReadPercent(r, PlateauWipeColorize);
  p.colour = ColorWord(ReadColor(r, PlateauWipeColor));
  p.blurAmount = ReadPercent(r, PlateauWipeMotionBlur);
  // Runs last because DeriveSamples overwrites the blur amount read just above when the switch is
  // off.
  DeriveSamples(ReadCheckbox(r, PlateauWipeEnableMotionBlur), p);
}

RenderErrorCode PlateauWipeDrawChain(ChainFrame& f, const PlateauWipeParams& p) {
  GlContextSlot* slots = f.slots;
  // The user's colour word, converted for the textures before it is passed to both plane passes.
  const int32_t colour = TextureColorWord(f, p.colour);
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;

  // Each handle starts at 0 and is deleted at the end, whether or not its creation was reached.
  uint32_t planeA = 0;
  RenderErrorCode code = CreateSumTexture(f, &planeA, GL_RGBA32F);
  if (code == RenderOk)
    code = PlateauWipePlanePass(slots, si, &records[PlateauWipePlaneRecord], PassDraw, f.inputA,
                                planeA, f.width, f.height, f.pixelAspect, f.progress,
                                p.blurAmount, p.sampleCount, p.liftA, p.angle, p.animationAngle,
                                p.feather, colour, p.colorize, p.desaturate, p.contrast);
  // Input A is released right after its pass, even on failure, so it is gone before clip B's two
  // sums are made.
  DeleteFrameTexture(*f.textures, &f.inputA);

  uint32_t planeB = 0, shareB = 0;
  if (code == RenderOk) code = CreateSumTexture(f, &planeB, GL_RGBA32F);
  // Clip B's share needs only one channel.
  if (code == RenderOk) code = CreateSumTexture(f, &shareB, GL_RED);
  if (code == RenderOk)
    code = PlateauWipeDualTargetPlanePass(
        slots, si, &records[PlateauWipeDualTargetRecord], PassDraw, f.inputB, planeB, shareB,
        f.width, f.height, f.pixelAspect, f.progress, p.blurAmount, p.sampleCount, p.liftB,
        p.angle, p.animationAngle, p.feather, colour, p.colorize, p.desaturate, p.contrast);
  // Input B is released the same way once clip B's pass has run.
  DeleteFrameTexture(*f.textures, &f.inputB);

  uint32_t resolved = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &resolved, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = PlateauWipeMotionBlurPass(slots, si, &records[PlateauWipeResolveRecord], PassDraw,
                                     planeA, planeB, shareB, resolved, f.width, f.height,
                                     f.progress, f.pixelAspect, float(p.sampleCount));
  // The three sums go whatever the outcome. `resolved` is not deleted here.
  DeleteFrameTexture(*f.textures, &planeA);
  DeleteFrameTexture(*f.textures, &planeB);
  DeleteFrameTexture(*f.textures, &shareB);
  // The first failing step's code, or RenderOk.
  return code;
}

int PlateauWipeRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  // The effect-API chain, run by the framework's worker for this slot.
  return RunRenderWorkerAe(PlateauWipeAeChain, job, slotIndex);
}

void PlateauWipeRenderWorkerGpu(MyGPUThreadInData* job) {
  // The GPU chain, run by the framework's GPU worker.
  RunRenderWorkerGpu(PlateauWipeGpuChain, job);
}
