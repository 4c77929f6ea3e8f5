#include "effects/grunge/grunge_render.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "effects/common/directional_blur.h"
#include "effects/common/filter_passes.h"
#include "effects/grunge/grunge_params.h"
#include "effects/grunge/grunge_passes.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/timing/easing.h"
#include "framework/whole_numbers.h"

namespace {

constexpr SlotProgram GrungeAePrograms[] = {
    {BuildProgramOf<GrungeScratchPass>, GrungeScratchRecord},
    {BuildProgramOf<GrungeCompositePass>, GrungeCompositeRecord},
    {BuildProgramOf<DirectionalBlurPass>, GrungeBlurRecord},
    {BuildProgramOf<GrungeBlendPass>, GrungeBlendRecord},
    {BuildProgramOf<Filter3x3Pass>, GrungeFilterRecord},
    {BuildProgramOf<Soften3x3Pass>, GrungeSoftenRecord},
};

// The GPU slots build InputCopyPass where the framework's list has InputPrepass.
constexpr SlotProgram GrungeGpuPrograms[] = {
    {BuildProgramOf<InputCopyPass>, GpuInputPrepassRecord},
    {BuildProgramOf<CopyPass>, GpuCopyRecord},
    {BuildProgramOf<EmptinessQueryPass>, EmptinessQueryRecord},
    {BuildProgramOf<ContentBoundsPass>, ContentBoundsRecord},
    {BuildProgramOf<GrungeScratchPass>, GrungeScratchRecord},
    {BuildProgramOf<GrungeCompositePass>, GrungeCompositeRecord},
    {BuildProgramOf<DirectionalBlurPass>, GrungeBlurRecord},
    {BuildProgramOf<GrungeBlendPass>, GrungeBlendRecord},
    {BuildProgramOf<Filter3x3Pass>, GrungeFilterRecord},
    {BuildProgramOf<Soften3x3Pass>, GrungeSoftenRecord},
};

// The clips as the blend pass samples them: texel for texel, mirrored beyond the picture where a
// shake pushes the coordinates out. No prepass on the effect-API path, the input copy on the GPU
// path, and no mipmaps.
InputStage GrungeInputStage(const GrungeParams&) {
  return {GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT, false};
}

// The eight blurs of the blurred copy: four along the vertical line (angle 0), then four along
// the horizontal one (angle 90), each four growing g / 7, g / 3, g, 2.5 g.
struct BlurStep {
  float angle;
  double factor;  // of g; g / 7 and g / 3 are divisions
  bool divide;
};
constexpr BlurStep GrungeBlurSteps[] = {
    {0.0f, 7.0, true},  {0.0f, 3.0, true},  {0.0f, 1.0, false},  {0.0f, 2.5, false},
    {90.0f, 7.0, true}, {90.0f, 3.0, true}, {90.0f, 1.0, false}, {90.0f, 2.5, false},
};

float BlurStrength(const BlurStep& step, float g) {
  return float(step.divide ? double(g) / step.factor : double(g) * step.factor);
}

constexpr RenderChain<GrungeParams> GrungeAeChain = {
    ProgramList(GrungeAePrograms), {nullptr, 0}, GrungeReadParams, GrungeInputStage,
    GrungeDrawChain};

constexpr RenderChain<GrungeParams> GrungeGpuChain = {
    ProgramList(GrungeGpuPrograms), {GpuPrepass<InputCopyPass>, GpuInputPrepassRecord},
    GrungeReadParams, GrungeInputStage, GrungeDrawChain};

}  // namespace

float GrungeRoundHalfAway(float value) { return RoundHalfAwayFromZeroInFloat(value); }

void GrungeReadParams(const ParamReader& reader, GrungeParams& p) {
  const ParamReader r = WithRows(reader, GrungeParamRow);
  p.seed = float(double(GrungeRoundHalfAway(float(ReadSlider(r, GrungeSeed)))) / 1000.0);
  p.wiggleX = ReadPercent(r, GrungeWiggleX);
  p.wiggleY = ReadPercent(r, GrungeWiggleY);
  p.wiggleScale = ReadPercent(r, GrungeWiggleScale);
  p.roll = GrungeRoundHalfAway(float(ReadSlider(r, GrungeRoll)));
  p.colorGrunge = ReadPercent(r, GrungeColorGrunge);
  p.dirt = ReadPercent(r, GrungeDirt);
  p.scratches = ReadPercent(r, GrungeScratches);
  p.inverseDetail = float(1.0 - ReadSlider(r, GrungeDetail) / 100.0);
  p.flashes = ReadPercent(r, GrungeFlashIntensity);
  p.colorize = ReadPercent(r, GrungeColorize);
  p.vignette = ReadPercent(r, GrungeVignette);
  p.scratchEdges = p.vignette * p.scratches;
  p.dissolveTime = ReadPercent(r, GrungeDissolveTime);
  p.color = uint32_t(ColorWord(ReadColor(r, GrungeColor)));
}

float GrungeBlend(float progress, float dissolveTime) {
  const double d = dissolveTime;
  if (d == 0.0) return progress < 0.5f ? 0.0f : 1.0f;
  return Smoothstep(float(0.5 - d / 2.0), float(0.5 + d / 2.0), progress);
}

float GrungeBlurAmount(float progress, float colorGrunge, float seed) {
  const float x = float(double(progress) + 156.378422);
  const float seedTerm = float(double(seed) * 345.0);
  const float sum = float(double(GrungeSinf(x)) * 43758.5453 + double(seedTerm));
  const float random = std::fmod(sum, 1.0f);
  return float(double(random) * std::sin(Pi * double(progress)) * double(colorGrunge) + 0.01);
}

GrungeProgress GrungeProgressFor(float progress, uint32_t flags, float dissolveTime) {
  const double d = dissolveTime;
  // A zero-width window is a cut at the middle of the half that is run through.
  auto cut = [](float p) { return p < 0.5f ? 0.0f : 1.0f; };
  if (flags & MissingA) {
    const float p = float(0.5 + double(progress) / 2.0);
    return {p, d > 0.0 ? Smoothstep(0.5f, float(0.5 + d / 2.0), p) : cut(p)};
  }
  if (flags & MissingB) {
    const float p = float(double(progress) / 2.0);
    return {p, d > 0.0 ? Smoothstep(float(0.5 - d / 2.0), 0.5f, p) : cut(p)};
  }
  return {progress, GrungeBlend(progress, dissolveTime)};
}

RenderErrorCode GrungeDrawChain(ChainFrame& f, const GrungeParams& p) {
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;
  const int32_t w = f.width, h = f.height;
  const float a = f.pixelAspect;
  // The stains' blur follows the job's own progress, whatever a missing clip makes of it below.
  const float g = GrungeBlurAmount(f.progress, p.colorGrunge, p.seed);
  const GrungeProgress run = GrungeProgressFor(f.progress, f.flags, p.dissolveTime);
  const float t = run.progress;

  uint32_t picture = 0, blur1 = 0, blur2 = 0, blurred = 0, scratchLayer = 0, result = 0;
  RenderErrorCode code = CreateChainTexture(f, &picture, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
  if (code == RenderOk)
    code = GrungeBlendPass(slots, si, &records[GrungeBlendRecord], PassDraw, f.inputA, f.inputB,
                           picture, w, h, a, t, run.blend, p.roll, p.wiggleX, p.wiggleY, p.seed);
  DeleteFrameTexture(*f.textures, &f.inputA);
  DeleteFrameTexture(*f.textures, &f.inputB);

  if (code == RenderOk)
    code = CreateChainTexture(f, &blur1, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
  if (code == RenderOk)
    code = Filter3x3Pass(slots, si, &records[GrungeFilterRecord], PassDraw, picture, blur1, w, h,
                         t, a);
  if (code == RenderOk)
    code = CreateChainTexture(f, &blur2, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
  // Back and forth between the two linear textures; the last blur lands in the nearest-filtered
  // blurred copy once blur 1 is gone.
  uint32_t* source = &blur1;
  uint32_t* target = &blur2;
  for (const BlurStep& step : GrungeBlurSteps) {
    if (code != RenderOk) break;
    if (&step == std::end(GrungeBlurSteps) - 1) {
      DeleteFrameTexture(*f.textures, &blur1);
      code = CreateChainTexture(f, &blurred, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
      target = &blurred;
      if (code != RenderOk) break;
    }
    code = DirectionalBlurPass(slots, si, &records[GrungeBlurRecord], PassDraw, *source, *target,
                               w, h, a, t, step.angle, BlurStrength(step, g), 0.0f);
    std::swap(source, target);
  }
  DeleteFrameTexture(*f.textures, &blur1);
  DeleteFrameTexture(*f.textures, &blur2);
  // The blurred copy softened once per texel, by 4 t (1 - t), as straight colour for the
  // composite's two reads of it (the loss of detail and the stains); in float, so that they read
  // the colour as the softening worked it out.
  uint32_t softened = 0;
  if (code == RenderOk)
    code = CreateFrameTexture(slots, si, *f.textures, &softened, w, h, GL_RGBA32F, nullptr, 0,
                              GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  if (code == RenderOk)
    code = Soften3x3Pass(slots, si, &records[GrungeSoftenRecord], PassDraw, blurred, softened, w,
                         h, Soften3x3Strength(t), false);
  DeleteFrameTexture(*f.textures, &blurred);

  if (code == RenderOk)
    code = CreateChainTexture(f, &scratchLayer, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
  if (code == RenderOk)
    code = GrungeScratchPass(slots, si, &records[GrungeScratchRecord], PassDraw, scratchLayer, w,
                             h, a, t, p.scratches, p.scratchEdges, p.dirt, p.vignette, p.seed);
  if (code == RenderOk)
    code = CreateChainTexture(f, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
  if (code == RenderOk)
    code = GrungeCompositePass(slots, si, &records[GrungeCompositeRecord], PassDraw, picture,
                               softened, scratchLayer, result, w, h, a, t, p.roll,
                               uint32_t(TextureColorWord(f, int32_t(p.color))),
                               p.colorize, p.colorGrunge, p.inverseDetail, p.wiggleX, p.wiggleY,
                               p.flashes, p.wiggleScale, p.seed);
  DeleteFrameTexture(*f.textures, &picture);
  DeleteFrameTexture(*f.textures, &scratchLayer);
  DeleteFrameTexture(*f.textures, &softened);
  return code;
}

int GrungeRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(GrungeAeChain, job, slotIndex);
}

void GrungeRenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(GrungeGpuChain, job); }
