/*
 * Turns Dezarir's parameters into DezarirParams, picks the step's clip and draws it through the
 * pattern and composite passes, for both AE and GPU workers. A render entry binds the strobe's
 * index, phase and apply value to a worker. The worker copies its job, marks the clip not shown in
 * this step as missing and runs its chain, which reads the parameters, sets up the input textures
 * and calls DezarirDrawChain. A null job runs the worker with no frame, as DezarirGlobalSetdown
 * does.
 */
#include "effects/dezarir/dezarir_render.h"

#include "effects/common/filter_passes.h"
#include "effects/dezarir/dezarir_params.h"
#include "effects/dezarir/dezarir_passes.h"
#include "framework/render/measure_passes.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/whole_numbers.h"

namespace {

// GL wrap mode of the input textures by the Edge Behavior item.
constexpr GLenum DezarirWrapModes[] = {
    GL_REPEAT,           // Repeat
    GL_MIRRORED_REPEAT,  // Mirror Repeat
    GL_CLAMP_TO_EDGE,    // Repeat Edge Pixels
    GL_CLAMP_TO_BORDER,  // Transparent
};
// Four entries, one per Edge Behavior item.
constexpr int32_t DezarirEdgeCount = int32_t(sizeof DezarirWrapModes / sizeof DezarirWrapModes[0]);

// Programs built in each AE slot, each beside its record index.
constexpr SlotProgram DezarirAePrograms[] = {
    {BuildProgramOf<Filter3x3Pass>, DezarirFilterRecord},
    {BuildProgramOf<DezarirPatternPass>, DezarirPatternRecord},
    {BuildProgramOf<DezarirCompositePass>, DezarirCompositeRecord},
};

// The input textures are filtered linearly and wrapped by Edge Behavior; a clip that is missing,
// or not shown in this step, gets no texture at all.
InputStage DezarirInputStage(const DezarirParams& p) {
  return {GL_LINEAR, GL_LINEAR, p.wrapMode, false, false};
}

// Both chains share the reader, input stage and draw. They differ in their program lists and in
// the pass named beside its record: Filter3x3Pass here, the GPU input prepass below.
constexpr RenderChain<DezarirParams> DezarirAeChain = {
    ProgramList(DezarirAePrograms), {Filter3x3Pass, DezarirFilterRecord}, DezarirReadParams,
    DezarirInputStage, DezarirDrawChain};

constexpr SlotProgram DezarirGpuPrograms[] = {
    {BuildProgramOf<DezarirInputPrepass>, GpuInputPrepassRecord},
    {BuildProgramOf<CopyPass>, GpuCopyRecord},
    {BuildProgramOf<EmptinessQueryPass>, EmptinessQueryRecord},
    {BuildProgramOf<ContentBoundsPass>, ContentBoundsRecord},
    {BuildProgramOf<DezarirPatternPass>, DezarirPatternRecord},
    {BuildProgramOf<DezarirCompositePass>, DezarirCompositeRecord},
};

constexpr RenderChain<DezarirParams> DezarirGpuChain = {
    ProgramList(DezarirGpuPrograms), {GpuPrepass<DezarirInputPrepass>, GpuInputPrepassRecord},
    DezarirReadParams, DezarirInputStage, DezarirDrawChain};

// Percent slider to offset from full size: 100 gives 0, 250 gives 1.5.
float ScaleOffset(double value) { return float(value / 100.0 - 1.0); }

// The strobe values the render entry bound to the worker thread.
DezarirParams StrobeBlock(int32_t dezarirIndex, float dezarirPhase, float applyEffect) {
  // Only the three strobe fields are set; all others stay zero.
  DezarirParams p{};
  p.dezarirIndex = dezarirIndex;
  p.dezarirPhase = dezarirPhase;
  p.applyEffect = applyEffect;
  return p;
}

}  // namespace

GLenum DezarirWrapMode(int32_t edgeBehavior) {
  const bool known = edgeBehavior >= 0 && edgeBehavior < DezarirEdgeCount;
  // Out-of-range values fall back to Mirror Repeat: 7 and -1 both give GL_MIRRORED_REPEAT.
  return DezarirWrapModes[known ? edgeBehavior : DezarirEdgeMirrorRepeat];
}

void DezarirReadParams(const ParamReader& reader, DezarirParams& p) {
  const ParamReader r = WithRows(reader, DezarirParamRow);
  const PointFraction position = ReadPoint(r, DezarirPositionOffset);
  const PointFraction anchor = ReadPoint(r, DezarirAnchor);
  // The seed and the two line counts are rounded to whole numbers.
  p.seed = RoundedWholeNumber(ReadSlider(r, DezarirSeed));
  p.positionX = float(position.x);
  p.positionY = float(position.y);
  p.scaleX = ScaleOffset(ReadSlider(r, DezarirScaleX));
  p.uniformScale = ReadCheckbox(r, DezarirUniformScale);
  p.scaleY = ScaleOffset(ReadSlider(r, DezarirScaleY));
  // Degrees to turns with the sign reversed: 90 gives -0.25.
  p.rotation = float(ReadAngle(r, DezarirRotation) / -360.0);
  p.anchorX = float(anchor.x);
  p.anchorY = float(anchor.y);
  p.flipHorizontal = ReadCheckbox(r, DezarirFlipHorizontal) ? 1.0f : 0.0f;
  p.flipVertical = ReadCheckbox(r, DezarirFlipVertical) ? 1.0f : 0.0f;
  p.desaturate = ReadPercent(r, DezarirDesaturate);
  p.contrast = ReadPercent(r, DezarirContrast);
  p.rgbSplit = ReadPercent(r, DezarirRgbSplit);
  p.colorize = ReadPercent(r, DezarirColorize);
  p.colour = ColorWord(ReadColor(r, DezarirColor));
  p.hueVariation = ReadPercent(r, DezarirHueVariation);
  p.grain = ReadPercent(r, DezarirGrain);
  p.verticalScanlines = ReadPercent(r, DezarirVerticalScanlines);
  p.verticalScanlineCount = RoundedWholeNumber(ReadSlider(r, DezarirVerticalScanlineCount));
  p.horizontalScanlines = ReadPercent(r, DezarirHorizontalScanlines);
  p.horizontalScanlineCount = RoundedWholeNumber(ReadSlider(r, DezarirHorizontalScanlineCount));
  p.edgeBehavior = ReadPopup(r, DezarirEdgeBehavior);

  // Copies X to Y after both are read, so while the box is on a differing Scale Y never reaches
  // the passes.
  if (p.uniformScale) p.scaleY = p.scaleX;
  p.wrapMode = DezarirWrapMode(p.edgeBehavior);
}

RenderErrorCode DezarirDrawChain(ChainFrame& f, const DezarirParams& p) {
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;
  FrameTextures& textures = *f.textures;
  // Phase exactly 1.0 shows clip B; any other phase, 0.7 included, shows clip A.
  const uint32_t shown = p.dezarirPhase == 1.0f ? f.inputB : f.inputA;

  uint32_t composite = 0;
  if (!shown) {
    // The step's clip is missing: no failure, a transparent frame.
    RenderErrorCode code =
        CreateChainTexture(f, &composite, GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT);
    if (code == RenderOk) code = ClearTargetPass(slots, si, composite, f.width, f.height);
    return code;
  }

  // A float texture of frame size, nearest filtered, used only within this call.
  uint32_t pattern = 0;
  RenderErrorCode code =
      CreateFrameTexture(slots, si, textures, &pattern, f.width, f.height, GL_FLOAT, nullptr, 0,
                         GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT);
  // Each step runs only if every earlier one returned RenderOk, so the first failure's code is
  // returned.
  if (code == RenderOk)
    code = DezarirPatternPass(slots, si, &records[DezarirPatternRecord], PassDraw, pattern,
                              f.width, f.height, f.pixelAspect, f.progress, p.seed,
                              p.hueVariation, TextureColorWord(f, p.colour));
  if (code == RenderOk)
    code = CreateChainTexture(f, &composite, GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT);
  if (code == RenderOk)
    code = DezarirCompositePass(
        slots, si, &records[DezarirCompositeRecord], PassDraw, shown, pattern, composite,
        f.width, f.height, f.pixelAspect, f.progress, p.positionX, p.positionY, p.scaleX,
        p.scaleY, p.uniformScale, p.rotation, p.flipHorizontal, p.flipVertical, p.applyEffect,
        p.dezarirPhase, p.dezarirIndex, p.seed, p.grain, p.horizontalScanlines,
        p.verticalScanlines, p.contrast, p.desaturate, p.colorize, p.rgbSplit,
        p.horizontalScanlineCount, p.verticalScanlineCount, p.anchorX, p.anchorY);
  // The inputs and the pattern are deleted whatever the code; the composite is not deleted here.
  DeleteFrameTexture(textures, &f.inputA);
  DeleteFrameTexture(textures, &f.inputB);
  DeleteFrameTexture(textures, &pattern);
  return code;
}

int DezarirRenderWorkerAe(MyThreadInData* job, int slotIndex, int32_t dezarirIndex,
                          float dezarirPhase, float applyEffect) {
  // No job: the chain's worker runs with no frame, as DezarirGlobalSetdown calls it.
  if (!job) return RunRenderWorkerAe(DezarirAeChain, nullptr, slotIndex);
  // Only the clip of the step is uploaded: the other is treated as missing.
  MyThreadInData step = *job;
  // The change goes on the copy, so the caller's flags stay as they were; phase 1.0 marks A
  // missing, matching DezarirDrawChain's choice of B.
  step.flags |= dezarirPhase == 1.0f ? MissingA : MissingB;
  return RunRenderWorkerAe(DezarirAeChain, &step, slotIndex,
                           StrobeBlock(dezarirIndex, dezarirPhase, applyEffect));
}

void DezarirRenderWorkerGpu(MyGPUThreadInData* job, int32_t dezarirIndex, float dezarirPhase,
                            float applyEffect) {
  if (!job) {
    RunRenderWorkerGpu(DezarirGpuChain, nullptr);
    return;
  }
  // Only the clip of the step is moved into GL: the other's device frame is treated as absent.
  MyGPUThreadInData step = *job;
  // Same test as DezarirDrawChain: phase 1.0 keeps B's frame, and any other phase keeps A's.
  if (dezarirPhase == 1.0f) {
    step.frameA = nullptr;
    step.pitchA = 0;
  } else {
    step.frameB = nullptr;
    step.pitchB = 0;
  }
  RunRenderWorkerGpu(DezarirGpuChain, &step, StrobeBlock(dezarirIndex, dezarirPhase, applyEffect));
}
