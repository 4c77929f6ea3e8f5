#include "effects/dezarir/dezarir_render.h"

#include <cmath>

#include "effects/common/filter_passes.h"
#include "effects/dezarir/dezarir_params.h"
#include "effects/dezarir/dezarir_passes.h"
#include "framework/render/measure_passes.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"

namespace {

// GL wrap mode of the input textures by the Edge Behavior item.
constexpr GLenum DezarirWrapModes[] = {
    GL_REPEAT,           // Repeat
    GL_MIRRORED_REPEAT,  // Mirror Repeat
    GL_CLAMP_TO_EDGE,    // Repeat Edge Pixels
    GL_CLAMP_TO_BORDER,  // Transparent
};
constexpr int32_t DezarirEdgeCount = int32_t(sizeof DezarirWrapModes / sizeof DezarirWrapModes[0]);

constexpr SlotProgram DezarirAePrograms[] = {
    {BuildProgramOf<Filter3x3Pass>, DezarirFilterRecord},
    {BuildProgramOf<DezarirPatternPass>, DezarirPatternRecord},
    {BuildProgramOf<DezarirCompositePass>, DezarirCompositeRecord},
};

// The input textures are filtered linearly and wrapped by Edge Behavior; a clip that is missing,
// or not shown in this step, gets no texture at all.
InputStage DezarirAeInputStage(const DezarirParams& p) {
  return {GL_LINEAR, GL_LINEAR, p.wrapMode, Filter3x3Pass, DezarirFilterRecord, false, false};
}

RenderErrorCode DrawAe(ChainFrame& frame, const DezarirParams& p) {
  return DezarirDrawChain(frame, p, p.colour);
}

constexpr AeRenderChain<DezarirParams> DezarirAeChain = {
    ProgramList(DezarirAePrograms), DezarirReadParamsAe, DezarirAeInputStage, DrawAe};

constexpr SlotProgram DezarirGpuPrograms[] = {
    {BuildProgramOf<DezarirInputPrepass>, GpuInputPrepassRecord},
    {BuildProgramOf<CopyPass>, GpuCopyRecord},
    {BuildProgramOf<EmptinessQueryPass>, EmptinessQueryRecord},
    {BuildProgramOf<ContentBoundsPass>, ContentBoundsRecord},
    {BuildProgramOf<DezarirPatternPass>, DezarirPatternRecord},
    {BuildProgramOf<DezarirCompositePass>, DezarirCompositeRecord},
};

GpuInputStage DezarirGpuInputStage(const DezarirParams& p) {
  return {GL_LINEAR, GL_LINEAR, p.wrapMode, DezarirInputPrepass, GpuInputPrepassRecord, false,
          false};
}

RenderErrorCode DrawGpu(ChainFrame& frame, const DezarirParams& p) {
  return DezarirDrawChain(frame, p, DezarirGpuColorWord(p.colour));
}

constexpr GpuRenderChain<DezarirParams> DezarirGpuChain = {
    ProgramList(DezarirGpuPrograms), DezarirReadParamsGpu, DezarirGpuInputStage, DrawGpu};

float Percent(double value) { return float(value / 100.0); }
float ScaleOffset(double value) { return float(value / 100.0 - 1.0); }

// The strobe values the render entry bound to the worker thread.
DezarirParams StrobeBlock(int32_t dezarirIndex, float dezarirPhase, float applyEffect) {
  DezarirParams p{};
  p.dezarirIndex = dezarirIndex;
  p.dezarirPhase = dezarirPhase;
  p.applyEffect = applyEffect;
  return p;
}

// What both readers finish with.
void DeriveValues(DezarirParams& p) {
  if (p.uniformScale) p.scaleY = p.scaleX;
  p.wrapMode = DezarirWrapMode(p.edgeBehavior);
}

}  // namespace

int32_t DezarirWholeNumber(double value) {
  const float v = float(value);
  return int32_t(v >= 0.0f ? std::floor(v + 0.5f) : std::ceil(v - 0.5f));
}

GLenum DezarirWrapMode(int32_t edgeBehavior) {
  const bool known = edgeBehavior >= 0 && edgeBehavior < DezarirEdgeCount;
  return DezarirWrapModes[known ? edgeBehavior : DezarirEdgeMirrorRepeat];
}

int32_t DezarirGpuColorWord(int32_t colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void DezarirReadParamsAe(const MyThreadInData& job, DezarirParams& p) {
  if (!job.params) return;
  PF_ParamDef** params = job.params;
  auto slider = [&](int32_t i) { return params[i]->u.fs_d.value; };
  auto checkbox = [&](int32_t i) { return params[i]->u.bd.value; };
  // Points arrive in layer pixels as 16.16.
  auto fraction = [](PF_Fixed v, int32_t size) {
    return float(double(v) / 65536.0 / double(size));
  };
  const PF_PointDef& position = params[DezarirPositionOffset]->u.td;
  const PF_PointDef& anchor = params[DezarirAnchor]->u.td;
  const PF_Pixel& color = params[DezarirColor]->u.cd.value;

  p.seed = DezarirWholeNumber(slider(DezarirSeed));
  p.positionX = fraction(position.x_value, job.width);
  p.positionY = fraction(position.y_value, job.height);
  p.scaleX = ScaleOffset(slider(DezarirScaleX));
  p.uniformScale = checkbox(DezarirUniformScale);
  p.scaleY = ScaleOffset(slider(DezarirScaleY));
  p.rotation = float(double(params[DezarirRotation]->u.ad.value) / 65536.0 / -360.0);
  p.anchorX = fraction(anchor.x_value, job.width);
  p.anchorY = fraction(anchor.y_value, job.height);
  p.flipHorizontal = checkbox(DezarirFlipHorizontal) ? 1.0f : 0.0f;
  p.flipVertical = checkbox(DezarirFlipVertical) ? 1.0f : 0.0f;
  p.desaturate = Percent(slider(DezarirDesaturate));
  p.contrast = Percent(slider(DezarirContrast));
  p.rgbSplit = Percent(slider(DezarirRgbSplit));
  p.colorize = Percent(slider(DezarirColorize));
  p.colour = int32_t(color.red) << 16 | int32_t(color.green) << 8 | int32_t(color.blue);
  p.hueVariation = Percent(slider(DezarirHueVariation));
  p.grain = Percent(slider(DezarirGrain));
  p.verticalScanlines = Percent(slider(DezarirVerticalScanlines));
  p.verticalScanlineCount = DezarirWholeNumber(slider(DezarirVerticalScanlineCount));
  p.horizontalScanlines = Percent(slider(DezarirHorizontalScanlines));
  p.horizontalScanlineCount = DezarirWholeNumber(slider(DezarirHorizontalScanlineCount));
  p.edgeBehavior = params[DezarirEdgeBehavior]->u.pd.value - 1;
  DeriveValues(p);
}

void DezarirReadParamsGpu(const GpuParamSource& source, DezarirParams& p) {
  auto slider = [&](int32_t i) { return GpuFloatParam(source, i); };
  auto checkbox = [&](int32_t i) { return GpuCheckboxParam(source, i); };
  const prFPoint64 position = GpuPointParam(source, DezarirPositionOffset);
  const prFPoint64 anchor = GpuPointParam(source, DezarirAnchor);

  p.seed = DezarirWholeNumber(slider(DezarirSeed));
  p.positionX = float(position.x);
  p.positionY = float(position.y);
  p.scaleX = ScaleOffset(slider(DezarirScaleX));
  p.uniformScale = checkbox(DezarirUniformScale) ? 1 : 0;
  p.scaleY = ScaleOffset(slider(DezarirScaleY));
  p.rotation = float(-double(GpuAngleParam(source, DezarirRotation)) / 360.0);
  p.anchorX = float(anchor.x);
  p.anchorY = float(anchor.y);
  p.flipHorizontal = checkbox(DezarirFlipHorizontal) ? 1.0f : 0.0f;
  p.flipVertical = checkbox(DezarirFlipVertical) ? 1.0f : 0.0f;
  p.desaturate = Percent(slider(DezarirDesaturate));
  p.contrast = Percent(slider(DezarirContrast));
  p.rgbSplit = Percent(slider(DezarirRgbSplit));
  p.colorize = Percent(slider(DezarirColorize));
  const GpuColor color = GpuColorParam(source, DezarirColor);
  p.colour = int32_t(color.red) << 16 | int32_t(color.green) << 8 | int32_t(color.blue);
  p.hueVariation = Percent(slider(DezarirHueVariation));
  p.grain = Percent(slider(DezarirGrain));
  p.verticalScanlines = Percent(slider(DezarirVerticalScanlines));
  p.verticalScanlineCount = DezarirWholeNumber(slider(DezarirVerticalScanlineCount));
  p.horizontalScanlines = Percent(slider(DezarirHorizontalScanlines));
  p.horizontalScanlineCount = DezarirWholeNumber(slider(DezarirHorizontalScanlineCount));
  p.edgeBehavior = GpuPopupParam(source, DezarirEdgeBehavior);
  DeriveValues(p);
}

RenderErrorCode DezarirDrawChain(ChainFrame& f, const DezarirParams& p, int32_t colour) {
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;
  FrameTextures& textures = *f.textures;
  const uint32_t shown = p.dezarirPhase == 1.0f ? f.inputB : f.inputA;

  uint32_t composite = 0;
  if (!shown) {
    // The step's clip is missing: no failure, a transparent frame.
    RenderErrorCode code =
        CreateChainTexture(f, &composite, GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT);
    if (code == RenderOk) code = ClearTargetPass(slots, si, composite, f.width, f.height);
    return code;
  }

  uint32_t pattern = 0;
  RenderErrorCode code =
      CreateFrameTexture(slots, si, textures, &pattern, f.width, f.height, GL_FLOAT, nullptr, 0,
                         GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT);
  if (code == RenderOk)
    code = DezarirPatternPass(slots, si, &records[DezarirPatternRecord], PassDraw, pattern,
                              f.width, f.height, f.pixelAspect, f.progress, p.seed,
                              p.hueVariation, colour);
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
  DeleteFrameTexture(textures, &f.inputA);
  DeleteFrameTexture(textures, &f.inputB);
  DeleteFrameTexture(textures, &pattern);
  return code;
}

int DezarirRenderWorkerAe(MyThreadInData* job, int slotIndex, int32_t dezarirIndex,
                          float dezarirPhase, float applyEffect) {
  if (!job) return RunRenderWorkerAe(DezarirAeChain, nullptr, slotIndex);
  // Only the clip of the step is uploaded: the other is treated as missing.
  MyThreadInData step = *job;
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
  if (dezarirPhase == 1.0f) {
    step.frameA = nullptr;
    step.pitchA = 0;
  } else {
    step.frameB = nullptr;
    step.pitchB = 0;
  }
  RunRenderWorkerGpu(DezarirGpuChain, &step, StrobeBlock(dezarirIndex, dezarirPhase, applyEffect));
}
