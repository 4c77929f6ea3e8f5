#include "effects/lens_blur/lens_blur_render.h"

#include <cmath>

#include "effects/common/filter_passes.h"
#include "effects/common/motion_blur_resolve_alt.h"
#include "effects/lens_blur/lens_blur_bokeh.h"
#include "effects/lens_blur/lens_blur_params.h"
#include "effects/lens_blur/lens_blur_passes.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/timing/easing.h"
#include "framework/whole_numbers.h"

namespace {

// Edge Behavior items counted from 0, one row each.
constexpr GLenum LensBlurWraps[] = {
    GL_REPEAT,           // Repeat
    GL_MIRRORED_REPEAT,  // Mirror Repeat
    GL_CLAMP_TO_EDGE,    // Repeat Edge Pixels
    GL_CLAMP_TO_BORDER,  // Transparent
};

// The effect-API slot builds Lens Blur's five programs; a GPU slot first the framework's, with
// the input copy in the prepass's record.
constexpr SlotProgram LensBlurAePrograms[] = {
    {BuildProgramOf<LensBlurHighlightMixPass>, LensBlurHighlightMixRecord},
    {BuildProgramOf<MotionBlurResolveAltPass>, LensBlurResolveRecord},
    {BuildProgramOf<LensBlurBokehPass>, LensBlurBokehRecord},
    {BuildProgramOf<LensBlurRgbSplitPass>, LensBlurRgbSplitRecord},
    {BuildProgramOf<Soften3x3Pass>, LensBlurSoftenRecord},
};

constexpr SlotProgram LensBlurGpuPrograms[] = {
    {BuildProgramOf<InputCopyPass>, GpuInputPrepassRecord},
    {BuildProgramOf<CopyPass>, GpuCopyRecord},
    {BuildProgramOf<EmptinessQueryPass>, EmptinessQueryRecord},
    {BuildProgramOf<ContentBoundsPass>, ContentBoundsRecord},
    {BuildProgramOf<LensBlurHighlightMixPass>, LensBlurHighlightMixRecord},
    {BuildProgramOf<MotionBlurResolveAltPass>, LensBlurResolveRecord},
    {BuildProgramOf<LensBlurBokehPass>, LensBlurBokehRecord},
    {BuildProgramOf<LensBlurRgbSplitPass>, LensBlurRgbSplitRecord},
    {BuildProgramOf<Soften3x3Pass>, LensBlurSoftenRecord},
};

// The clips go into the mix as they are, read texel for texel; the effect-API path uploads them
// straight into their textures, the GPU path copies them.
InputStage LensBlurInputStage(const LensBlurParams& p) {
  return {GL_NEAREST, GL_NEAREST, p.wrap, false};
}

constexpr RenderChain<LensBlurParams> LensBlurAeChain = {
    ProgramList(LensBlurAePrograms), {nullptr, 0}, LensBlurReadParams, LensBlurInputStage,
    LensBlurDrawChain};

constexpr RenderChain<LensBlurParams> LensBlurGpuChain = {
    ProgramList(LensBlurGpuPrograms), {GpuPrepass<InputCopyPass>, GpuInputPrepassRecord},
    LensBlurReadParams, LensBlurInputStage, LensBlurDrawChain};

}  // namespace

int32_t LensBlurBladeCount(double value) { return RoundedWholeNumber(value); }

GLenum LensBlurWrapOf(int32_t edgeBehavior) {
  const bool known = edgeBehavior >= LensBlurEdgeRepeat && edgeBehavior <= LensBlurEdgeTransparent;
  return LensBlurWraps[known ? edgeBehavior : LensBlurEdgeMirrorRepeat];
}

void LensBlurReadParams(const ParamReader& reader, LensBlurParams& p) {
  const ParamReader r = WithRows(reader, LensBlurParamRow);
  p.blurAmount = ReadPercent(r, LensBlurBlur);
  p.roundness = ReadPercent(r, LensBlurIrisRoundness);
  p.diffraction = ReadPercent(r, LensBlurDiffractionRings);
  p.highlights = ReadPercent(r, LensBlurHighlights);
  p.split = ReadPercent(r, LensBlurRgbSplit);
  p.dissolveTime = ReadPercent(r, LensBlurDissolveTime);
  p.edgeBehavior = ReadPopup(r, LensBlurEdgeBehavior);
  p.blades = LensBlurBladeCount(ReadSlider(r, LensBlurIrisBlades));
  p.rotation = float(ReadAngle(r, LensBlurRotation)) + 90.0f;
  p.wrap = LensBlurWrapOf(p.edgeBehavior);
}

LensBlurFrameValues LensBlurFrameValuesAt(float p, uint32_t inputFlags,
                                          const LensBlurParams& params) {
  const float B = params.blurAmount, h = params.highlights, split = params.split;
  const double d = params.dissolveTime;
  // The dissolve window's length never quite reaches 0 with a clip missing.
  const float window = float(0.999 * d + 0.001);
  LensBlurFrameValues v{};
  if (inputFlags & MissingA) {
    const double q = 1.0 - double(p);
    v.radiusScale = float(double(B) * q * q);
    v.highlightAmount = float(double(h) * q * q);
    v.splitAmount = float(double(split) * q * q);
    v.blend = Smoothstep(0.0f, window, p);
  } else if (inputFlags & MissingB) {
    const float p2 = p * p;
    v.radiusScale = B * p2;
    v.highlightAmount = h * p2;
    v.splitAmount = split * p2;
    v.blend = Smoothstep(1.0f - window, 1.0f, p);
  } else {
    const double s = std::sin(Pi * double(p));
    const float e = float(s * s);
    v.radiusScale = B * e;
    v.highlightAmount = h * e;
    v.splitAmount = split * e;
    if (d == 0.0)
      v.blend = p < 0.5f ? 0.0f : 1.0f;
    else
      v.blend = Smoothstep(float(0.5 - d / 2.0), float(0.5 + d / 2.0), p);
  }
  return v;
}

RenderErrorCode LensBlurDrawChain(ChainFrame& f, const LensBlurParams& p) {
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;
  const LensBlurFrameValues v = LensBlurFrameValuesAt(f.progress, f.flags, p);
  const int32_t W = f.width, H = f.height;
  auto floatTexture = [&](uint32_t* texture, GLenum filter, GLenum wrap) {
    return CreateFrameTexture(slots, si, *f.textures, texture, W, H, GL_FLOAT, nullptr, 0, filter,
                              filter, wrap, wrap);
  };

  // The mix keeps values above 1 for the highlights; it is also where stages 0 to 2 add up.
  // Read texel for texel by the softening, which puts it into the work texture.
  uint32_t mix = 0;
  RenderErrorCode code = floatTexture(&mix, GL_NEAREST, GL_CLAMP_TO_EDGE);
  if (code == RenderOk)
    code = LensBlurHighlightMixPass(slots, si, &records[LensBlurHighlightMixRecord], PassDraw,
                                    f.inputA, f.inputB, mix, W, H, f.pixelAspect, f.progress,
                                    v.blend, v.highlightAmount);
  DeleteFrameTexture(*f.textures, &f.inputA);
  DeleteFrameTexture(*f.textures, &f.inputB);

  // Every bokeh stage reads the work texture, linearly so that sub-pixel offsets interpolate;
  // its wrap is the edge behaviour's, which decides what the samples past the frame's edges
  // pick up.
  uint32_t work = 0;
  if (code == RenderOk) code = floatTexture(&work, GL_LINEAR, p.wrap);
  // Softened in the transition's middle, about a texel, which evens out the bokeh lattice (held
  // at 0 near both ends so that they stay exact), and premultiplied for the bokeh's sums.
  const bool middle = f.progress > Soften3x3EndMargin && f.progress < 1.0f - Soften3x3EndMargin;
  if (code == RenderOk)
    code = Soften3x3Pass(slots, si, &records[LensBlurSoftenRecord], PassDraw, mix, work, W, H,
                         middle ? Soften3x3Strength(f.progress) : 0.0f, true);

  float weightTotal = 0.0f;
  auto bokeh = [&](int32_t stage, uint32_t target) {
    return LensBlurBokehPass(slots, si, &records[LensBlurBokehRecord], PassDraw, work, target, W,
                             H, f.pixelAspect, f.progress, p.blurAmount, v.radiusScale,
                             p.rotation, p.blades, p.roundness, stage, p.diffraction, 0.0f,
                             &weightTotal);
  };
  for (int32_t stage = 0; stage < LensBlurStageCount - 1 && code == RenderOk; ++stage) {
    code = bokeh(stage, mix);
    if (code == RenderOk)
      code = MotionBlurResolveAltPass(slots, si, &records[LensBlurResolveRecord], PassDraw, mix,
                                      work, W, H, f.progress, f.pixelAspect, weightTotal);
  }
  DeleteFrameTexture(*f.textures, &mix);

  // The last stage stays unresolved: the split divides by its weight as it samples.
  uint32_t stage3 = 0;
  if (code == RenderOk) code = floatTexture(&stage3, GL_LINEAR, GL_CLAMP_TO_EDGE);
  if (code == RenderOk) code = bokeh(LensBlurStageCount - 1, stage3);
  DeleteFrameTexture(*f.textures, &work);

  uint32_t output = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &output, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
  // The split moves the frame's red one way and its blue the other, wherever the textures hold
  // them.
  if (code == RenderOk)
    code = LensBlurRgbSplitPass(slots, si, &records[LensBlurRgbSplitRecord], PassDraw, stage3,
                                output, W, H, f.pixelAspect, v.highlightAmount, v.splitAmount,
                                weightTotal, f.channels == ChannelOrder::BlueInRed);
  DeleteFrameTexture(*f.textures, &stage3);
  return code;
}

int LensBlurRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(LensBlurAeChain, job, slotIndex);
}

void LensBlurRenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(LensBlurGpuChain, job); }
