#include "effects/slice/slice_render.h"

#include "effects/common/directional_blur.h"
#include "effects/slice/slice_params.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/whole_numbers.h"

namespace {

// The six blurs that spread the glow, alternating between the glow layer and the result
// texture: along the cuts, across them (as far as the burning band is wide), then along them
// again, further each time.
struct GlowBlur {
  double angleOffset;       // degrees added to the cuts' angle
  float strength;           // used when burnWidthDivisor is 0
  double burnWidthDivisor;  // else: strength = burnWidth x 0.5 / divisor
};
constexpr GlowBlur GlowBlurs[] = {
    {0.0, 0.071428575f, 0.0},  // 1 / 14
    {0.0, 0.16666667f, 0.0},   // 1 / 6
    {90.0, 0.0f, 7.0},
    {90.0, 0.0f, 3.0},
    {0.0, 0.6896552f, 0.0},  // 20 / 29
    {0.0, 1.0f, 0.0},
};

constexpr SlotProgram SliceAePrograms[] = {
    {BuildProgramOf<SliceBurnPass>, SliceBurnRecord},
    {BuildProgramOf<SliceStepPass>, SliceStepRecord},
    {BuildProgramOf<SliceBlendPass>, SliceBlendRecord},
    {BuildProgramOf<PremultipliedInputPrepassWithRatio>, SliceAePrepassRecord},
    {BuildProgramOf<SliceMeshPass>, SliceMeshRecord},
    {BuildProgramOf<SliceMotionBlurPass>, SliceMotionBlurRecord},
    {BuildProgramOf<DirectionalBlurPass>, SliceBlurRecord},
    {BuildVariantOf<SliceUprightBurn>, SliceUprightBurnRecord},
    {BuildVariantOf<SliceWholeBurn>, SliceWholeBurnRecord},
    {BuildVariantOf<SliceUprightMesh>, SliceUprightMeshRecord},
    {BuildVariantOf<SliceWholeMesh>, SliceWholeMeshRecord},
    {BuildVariantOf<SliceUprightStep>, SliceUprightStepRecord},
};

constexpr SlotProgram SliceGpuPrograms[] = {
    KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(PremultipliedInputPrepass),
    {BuildProgramOf<SliceBurnPass>, SliceBurnRecord},
    {BuildProgramOf<SliceStepPass>, SliceStepRecord},
    {BuildProgramOf<SliceBlendPass>, SliceBlendRecord},
    {BuildProgramOf<SliceMeshPass>, SliceMeshRecord},
    {BuildProgramOf<SliceMotionBlurPass>, SliceMotionBlurRecord},
    {BuildProgramOf<DirectionalBlurPass>, SliceBlurRecord},
    {BuildVariantOf<SliceUprightBurn>, SliceUprightBurnRecord},
    {BuildVariantOf<SliceWholeBurn>, SliceWholeBurnRecord},
    {BuildVariantOf<SliceUprightMesh>, SliceUprightMeshRecord},
    {BuildVariantOf<SliceWholeMesh>, SliceWholeMeshRecord},
    {BuildVariantOf<SliceUprightStep>, SliceUprightStepRecord},
};

// The inputs are sampled linearly, without mipmaps; a strip's picture ends at the clip's edge
// pixels.
InputStage SliceInputStage(const SliceParams&) {
  return {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, false};
}

constexpr RenderChain<SliceParams> SliceAeChain = {
    ProgramList(SliceAePrograms), {PremultipliedInputPrepassWithRatio, SliceAePrepassRecord},
    SliceReadParams, SliceInputStage, SliceDrawChain};

constexpr RenderChain<SliceParams> SliceGpuChain = {
    ProgramList(SliceGpuPrograms), GpuPremultipliedPrepass, SliceReadParams, SliceInputStage,
    SliceDrawChain};

// The first frame: every strip rests where it shows clip A, unjittered, and the glow is dark
// (amountoverprogress is 0), so the frame is clip A. The chain resolves clip A itself, with a dark
// glow layer, rather than rebuild it from the strips: drawn a margin beyond the frame, their quads
// interpolate texture coordinates a little off along their diagonals, which would show as clip A
// read a fraction of a texel aside.
RenderErrorCode SliceFirstFrame(ChainFrame& f) {
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  uint32_t dark = 0, result = 0;
  DeleteFrameTexture(*f.textures, &f.inputB);
  // Clip A read texel for texel: a linear read at a texel's centre, as rounding places it, still
  // takes a trace of the neighbours.
  glBindTexture(GL_TEXTURE_2D, f.inputA);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  RenderErrorCode code = CreateChainTexture(f, &dark, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  if (code == RenderOk) code = ClearTargetPass(slots, si, dark, f.width, f.height);
  if (code == RenderOk)
    code = CreateChainTexture(f, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = SliceMotionBlurPass(slots, si, &slots[si].records[SliceMotionBlurRecord], PassDraw,
                               f.inputA, dark, result, f.width, f.height, f.progress,
                               f.pixelAspect, 1);
  DeleteFrameTexture(*f.textures, &f.inputA);
  DeleteFrameTexture(*f.textures, &dark);
  return code;
}

}  // namespace

int32_t SliceRoundedCount(double value) { return RoundedWholeNumber(value); }

void SliceReadParams(const ParamReader& reader, SliceParams& p) {
  const ParamReader r = WithRows(reader, SliceParamRow);
  p.slices = SliceRoundedCount(ReadSlider(r, SliceSlices));
  p.angleDegrees = float(ReadAngle(r, SliceAngle));
  p.horizontal = ReadCheckbox(r, SliceHorizontal);
  p.startCenter = ReadPercent(r, SliceStartCenter);
  p.endCenter = ReadPercent(r, SliceEndCenter);
  p.delay = ReadPercent(r, SliceDelay);
  p.randomOrder = ReadCheckbox(r, SliceRandom);
  p.seed = SliceRoundedCount(ReadSlider(r, SliceSeed));
  p.burnAmount = ReadPercent(r, SliceBurnAmount);
  p.burnWidth = ReadPercent(r, SliceBurnWidth);
  p.burnColor = ColorWord(ReadColor(r, SliceBurnColor));
  p.burnWhite = ReadPercent(r, SliceBurnWhite);
  p.motionBlurOn = ReadCheckbox(r, SliceEnableMotionBlur);
  p.blurAmount = float(ReadSlider(r, SliceMotionBlur) * 0.99 / 100.0 + 0.01);

  if (p.motionBlurOn) {
    p.sampleCount = SaturatedInt32(double(p.blurAmount) * 64.0 + 32.0);
  } else {
    p.blurAmount = 0.01f;
    p.sampleCount = 12;
  }
}

RenderErrorCode SliceDrawChain(ChainFrame& f, const SliceParams& read) {
  if (f.progress <= 0.0f) return SliceFirstFrame(f);
  MeshBuffers& mesh = *f.mesh;
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;
  const int32_t w = f.width, h = f.height;
  const float aspect = f.pixelAspect, progress = f.progress;
  SliceParams p = read;
  // A missing clip is no reason to hold the strips back: they travel their full way.
  if (f.flags & (MissingA | MissingB)) p.endCenter = 0.0f;
  const int32_t burnColor = TextureColorWord(f, p.burnColor);
  const float cutAngle = SliceCutAngle(p.angleDegrees);

  RenderErrorCode code =
      SliceBuildMesh(slots, si, &records[SliceBurnRecord], PassDraw, w, h, aspect, cutAngle,
                     p.slices, &mesh.vertexBuffer, &mesh.indexBuffer);
  // The burn and mesh passes move the strips of one schedule. Working it out seeds the
  // normal-random generator with Seed; the mesh pass then seeds its jitter anew, and the step
  // pass's jitter goes on from the mesh pass's.
  const SliceSchedule schedule = SliceScheduleFor(p.slices, p.horizontal, p.randomOrder, p.seed,
                                                  p.startCenter, p.delay);
  uint32_t burn = 0, slice = 0, result = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &burn, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  // The slices image sums up to 96 samples: in 32-bit float whatever the frame's format, so
  // that the sum is exact for 8-bit and half-float clips and their mean comes back unchanged.
  if (code == RenderOk)
    code = CreateFrameTexture(slots, si, *f.textures, &slice, w, h, GL_RGBA32F, nullptr, 0,
                              GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = SliceBurnPass(slots, si, &records[SliceBurnRecord], PassDraw,
                         {&records[SliceUprightBurnRecord], &records[SliceWholeBurnRecord]},
                         f.inputA, f.inputB, burn, w, h, aspect, f.flags, p.motionBlurOn,
                         p.blurAmount, cutAngle, p.slices, schedule, progress,
                         SliceBurnSampleCount, burnColor, p.burnWhite, &mesh.vertexBuffer,
                         &mesh.indexBuffer, p.burnWidth, p.endCenter, p.burnAmount);
  if (code == RenderOk)
    code = SliceMeshPass(slots, si, &records[SliceMeshRecord], PassDraw,
                         {&records[SliceUprightMeshRecord], &records[SliceWholeMeshRecord]},
                         f.inputA, f.inputB, slice, w, h, aspect, f.flags, p.motionBlurOn,
                         p.blurAmount, cutAngle, p.slices, schedule, progress, p.sampleCount,
                         &mesh.vertexBuffer, &mesh.indexBuffer, p.endCenter);
  // At most four frame-size textures at once: the clips go before the result is made.
  DeleteFrameTexture(*f.textures, &f.inputA);
  DeleteFrameTexture(*f.textures, &f.inputB);

  if (code == RenderOk)
    code = CreateChainTexture(f, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = SliceStepPass(slots, si, &records[SliceStepRecord], PassDraw,
                         {&records[SliceUprightStepRecord], nullptr}, burn, burn, result, w, h,
                         aspect, f.flags, cutAngle, p.horizontal, p.slices, progress, 1,
                         &mesh.vertexBuffer, &mesh.indexBuffer);
  if (code == RenderOk)
    code = SliceBlendPass(slots, si, &records[SliceBlendRecord], PassDraw, result, burn, w, h,
                          aspect);
  for (size_t n = 0; n < sizeof GlowBlurs / sizeof GlowBlurs[0] && code == RenderOk; ++n) {
    const GlowBlur& blur = GlowBlurs[n];
    const float blurAngle = float(double(p.angleDegrees) + blur.angleOffset);
    const float strength = blur.burnWidthDivisor == 0.0
                               ? blur.strength
                               : float(double(p.burnWidth) * 0.5 / blur.burnWidthDivisor);
    const bool fromGlow = n % 2 == 0;
    code = DirectionalBlurPass(slots, si, &records[SliceBlurRecord], PassDraw,
                               fromGlow ? burn : result, fromGlow ? result : burn, w, h, aspect,
                               progress, blurAngle, strength, 0.0f);
  }
  // The blurred glow is back in the burn texture; the result goes to the result texture, which
  // stays attached for the readback.
  if (code == RenderOk)
    code = SliceMotionBlurPass(slots, si, &records[SliceMotionBlurRecord], PassDraw, slice, burn,
                               result, w, h, progress, aspect, p.sampleCount);
  DeleteFrameTexture(*f.textures, &burn);
  DeleteFrameTexture(*f.textures, &slice);
  ReleaseMesh(slots[si].functions, mesh);
  return code;
}

int SliceRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(SliceAeChain, job, slotIndex);
}

void SliceRenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(SliceGpuChain, job); }
