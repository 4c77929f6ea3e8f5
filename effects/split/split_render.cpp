#include "effects/split/split_render.h"

#include <utility>

#include "effects/split/split_params.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/whole_numbers.h"

namespace {

// GL wrap mode of the input textures by the edge behaviour index.
constexpr GLenum SplitWrapModes[] = {
    GL_MIRRORED_REPEAT,  // Mirror Repeat
    GL_CLAMP_TO_BORDER,  // Transparent
};

// With the switch off the pass still spreads 12 samples, over a window of 0.0006.
constexpr float SplitUnblurredAmount = 0.01f;
constexpr int32_t SplitUnblurredSamples = 12;

constexpr SlotProgram SplitAePrograms[] = {
    {BuildProgramOf<PremultipliedInputPrepassWithRatio>, SplitAePrepassRecord},
    {BuildProgramOf<SplitMeshPass>, SplitMeshRecord},
    {BuildVariantOf<SplitTransparentMesh>, SplitTransparentMeshRecord},
    {BuildProgramOf<MotionBlurResolvePass>, SplitResolveRecord},
};

constexpr SlotProgram SplitGpuPrograms[] = {
    KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(PremultipliedInputPrepass),
    {BuildProgramOf<SplitMeshPass>, SplitMeshRecord},
    {BuildVariantOf<SplitTransparentMesh>, SplitTransparentMeshRecord},
    {BuildProgramOf<MotionBlurResolvePass>, SplitResolveRecord},
};

InputStage SplitInputStage(const SplitParams& p) {
  return {GL_LINEAR, GL_LINEAR, p.wrapMode, false};
}

constexpr RenderChain<SplitParams> SplitAeChain = {
    ProgramList(SplitAePrograms), {PremultipliedInputPrepassWithRatio, SplitAePrepassRecord},
    SplitReadParams, SplitInputStage, SplitDrawChain};

constexpr RenderChain<SplitParams> SplitGpuChain = {
    ProgramList(SplitGpuPrograms), GpuPremultipliedPrepass, SplitReadParams, SplitInputStage,
    SplitDrawChain};

float Radians(double degrees) { return float(degrees * -Pi / 180.0); }

}  // namespace

void SplitReadParams(const ParamReader& reader, SplitParams& p) {
  const ParamReader r = WithRows(reader, SplitParamRow);
  p.ease = ReadPercent(r, SplitSimpleEase);
  p.stop = ReadPercent(r, SplitStop);
  p.drive = ReadPercent(r, SplitDrive);
  p.mode = ReadPopup(r, SplitMode);
  p.angle = Radians(ReadAngle(r, SplitAngle));
  const PointFraction point = ReadPoint(r, SplitSplitPoint);
  p.splitX = float(point.x);
  p.splitY = float(point.y);
  p.stretch = float(1.0 - ReadSlider(r, SplitStretch) / 100.0);
  p.scale = float(ReadSlider(r, SplitScale) / 400.0);
  p.backgroundZoom = float(ReadSlider(r, SplitMove) / -400.0);
  p.motionBlur = ReadCheckbox(r, SplitEnableMotionBlur);
  p.blurAmount = ReadPercent(r, SplitMotionBlur);
  p.edgeBehavior = ReadPopup(r, SplitEdgeBehavior);

  if (p.motionBlur) {
    p.sampleCount = SaturatedInt32(p.blurAmount * 48.0f + 32.0f);
  } else {
    p.blurAmount = SplitUnblurredAmount;
    p.sampleCount = SplitUnblurredSamples;
  }
  // Any index but Transparent's mirrors, as the pass then does (the reader hands out the list's
  // two items only).
  const bool transparent = p.edgeBehavior == SplitEdgeTransparent;
  p.wrapMode = SplitWrapModes[transparent ? SplitEdgeTransparent : SplitEdgeMirrorRepeat];
}

RenderErrorCode SplitDrawChain(ChainFrame& f, const SplitParams& p) {
  MeshBuffers& mesh = *f.mesh;
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;

  // Close runs Open backwards with the clips swapped: the arriving clip's pieces close over the
  // leaving one. The prepasses have already run with the progress as it came.
  uint32_t pieces = f.inputA, background = f.inputB;
  float progress = f.progress;
  if (p.mode == SplitModeClose) {
    std::swap(pieces, background);
    progress = 1.0f - progress;
  }

  RenderErrorCode code =
      SplitBuildMesh(slots, si, f.width, f.height, f.pixelAspect, p.angle, SplitStrips,
                     SplitSegments, p.splitX, p.splitY, &mesh.vertexBuffer, &mesh.indexBuffer);

  uint32_t depth = 0, accumulation = 0;
  if (code == RenderOk)
    code = CreateFrameTexture(slots, si, *f.textures, &depth, f.width, f.height, GlFormatDepth,
                              nullptr, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER,
                              GL_CLAMP_TO_BORDER);
  // The samples add up in 32-bit float whatever the frame's format: 80 samples summed in half
  // floats would round each addition to a few hundredths and shift the mean by several 8-bit
  // steps.
  if (code == RenderOk)
    code = CreateFrameTexture(slots, si, *f.textures, &accumulation, f.width, f.height,
                              GL_RGBA32F, nullptr, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER,
                              GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = SplitMeshPass(slots, si, &records[SplitMeshRecord], PassDraw,
                         {&records[SplitTransparentMeshRecord]}, pieces, background, depth,
                         accumulation, f.width, f.height, f.pixelAspect, p.sampleCount,
                         p.blurAmount, SplitStrips, SplitSegments, progress, &mesh.vertexBuffer,
                         &mesh.indexBuffer, p.ease, p.stop, p.drive, p.angle, p.splitX, p.splitY,
                         p.stretch, p.scale, p.backgroundZoom, p.edgeBehavior);
  DeleteFrameTexture(*f.textures, &f.inputA);
  DeleteFrameTexture(*f.textures, &f.inputB);
  DeleteFrameTexture(*f.textures, &depth);

  uint32_t resolved = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &resolved, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = MotionBlurResolvePass(slots, si, &records[SplitResolveRecord], PassDraw, accumulation,
                                 resolved, f.width, f.height, progress, f.pixelAspect,
                                 float(p.sampleCount));
  DeleteFrameTexture(*f.textures, &accumulation);
  ReleaseMesh(slots[si].functions, mesh);
  return code;
}

int SplitRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(SplitAeChain, job, slotIndex);
}

void SplitRenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(SplitGpuChain, job); }
