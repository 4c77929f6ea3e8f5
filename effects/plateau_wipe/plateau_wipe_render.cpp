#include "effects/plateau_wipe/plateau_wipe_render.h"

#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "effects/plateau_wipe/plateau_wipe_passes.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"

namespace {

// The wipe's direction of travel is perpendicular to the line the user sets.
double TravelRadians(double degrees) { return (degrees + 90.0) * Pi / 180.0; }

// With the switch off one sample at the progress itself; on, 32 to 64 spread over the blur.
void DeriveSamples(bool motionBlur, PlateauWipeParams& p) {
  if (motionBlur) {
    p.sampleCount = int32_t(32.0f * p.blurAmount + 32.0f);
  } else {
    p.sampleCount = 1;
    p.blurAmount = 0.0f;
  }
}

int32_t PackColour(uint8_t red, uint8_t green, uint8_t blue) {
  return int32_t(red) << 16 | int32_t(green) << 8 | int32_t(blue);
}

// The plane sums stay in 32-bit float whatever the frame's format: up to 64 samples summed in
// half floats round each addition to a few hundredths once the sum passes 16, which moves the
// mean by more than an 8-bit step and would show even at the ends of the transition.
RenderErrorCode CreateSumTexture(ChainFrame& f, uint32_t* texture, uint32_t formatCode) {
  return CreateFrameTexture(f.slots, f.slotIndex, *f.textures, texture, f.width, f.height,
                            formatCode, nullptr, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER,
                            GL_CLAMP_TO_BORDER);
}

constexpr SlotProgram PlateauWipeAePrograms[] = {
    {BuildProgramOf<PlateauWipePlanePass>, PlateauWipePlaneRecord},
    {BuildProgramOf<PlateauWipeDualTargetPlanePass>, PlateauWipeDualTargetRecord},
    {BuildProgramOf<PlateauWipeMotionBlurPass>, PlateauWipeResolveRecord},
    {BuildProgramOf<PremultipliedInputPrepassWithRatio>, PlateauWipeAePrepassRecord},
};

InputStage PlateauWipeAeInputStage(const PlateauWipeParams&) {
  return {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, PremultipliedInputPrepassWithRatio,
          PlateauWipeAePrepassRecord, false};
}

RenderErrorCode DrawAe(ChainFrame& frame, const PlateauWipeParams& p) {
  return PlateauWipeDrawChain(frame, p, p.colour);
}

constexpr AeRenderChain<PlateauWipeParams> PlateauWipeAeChain = {
    ProgramList(PlateauWipeAePrograms), PlateauWipeReadParamsAe, PlateauWipeAeInputStage, DrawAe};

constexpr SlotProgram PlateauWipeGpuPrograms[] = {
    KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(PremultipliedInputPrepass),
    {BuildProgramOf<PlateauWipePlanePass>, PlateauWipePlaneRecord},
    {BuildProgramOf<PlateauWipeDualTargetPlanePass>, PlateauWipeDualTargetRecord},
    {BuildProgramOf<PlateauWipeMotionBlurPass>, PlateauWipeResolveRecord},
};

GpuInputStage PlateauWipeGpuInputStage(const PlateauWipeParams&) {
  return {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, PremultipliedInputPrepass, GpuInputPrepassRecord,
          false};
}

RenderErrorCode DrawGpu(ChainFrame& frame, const PlateauWipeParams& p) {
  return PlateauWipeDrawChain(frame, p, PlateauWipeGpuColour(p.colour));
}

constexpr GpuRenderChain<PlateauWipeParams> PlateauWipeGpuChain = {
    ProgramList(PlateauWipeGpuPrograms), PlateauWipeReadParamsGpu, PlateauWipeGpuInputStage,
    DrawGpu};

}  // namespace

void PlateauWipeReadParamsAe(const MyThreadInData& job, PlateauWipeParams& p) {
  if (!job.params) return;
  auto percent = [&](int32_t i) { return float(job.params[i]->u.fs_d.value / 100.0); };
  // 16.16 degrees: the integer part plus the fraction bits, exactly.
  auto degrees = [&](int32_t i) { return double(job.params[i]->u.ad.value) / 65536.0; };

  p.liftA = percent(PlateauWipeLiftClipA);
  p.liftB = percent(PlateauWipeLiftClipB);
  p.angle = float(TravelRadians(degrees(PlateauWipeAngle)));
  p.animationAngle = float(degrees(PlateauWipeAnimationAngle) * Pi / 180.0);
  p.feather = percent(PlateauWipeWipeFeather);
  p.desaturate = percent(PlateauWipeDesaturate);
  p.contrast = percent(PlateauWipeContrast);
  p.colorize = percent(PlateauWipeColorize);
  const PF_Pixel& c = job.params[PlateauWipeColor]->u.cd.value;
  p.colour = PackColour(c.red, c.green, c.blue);
  p.blurAmount = percent(PlateauWipeMotionBlur);
  DeriveSamples(job.params[PlateauWipeEnableMotionBlur]->u.bd.value != 0, p);
}

void PlateauWipeReadParamsGpu(const GpuParamSource& source, PlateauWipeParams& p) {
  auto percent = [&](int32_t i) { return float(GpuFloatParam(source, i) / 100.0); };

  p.liftA = percent(PlateauWipeLiftClipA);
  p.liftB = percent(PlateauWipeLiftClipB);
  p.angle = float(TravelRadians(double(GpuAngleParam(source, PlateauWipeAngle))));
  p.animationAngle = float(double(GpuAngleParam(source, PlateauWipeAnimationAngle)) * Pi / 180.0);
  p.feather = percent(PlateauWipeWipeFeather);
  p.desaturate = percent(PlateauWipeDesaturate);
  p.contrast = percent(PlateauWipeContrast);
  p.colorize = percent(PlateauWipeColorize);
  const GpuColor c = GpuColorParam(source, PlateauWipeColor);
  p.colour = PackColour(c.red, c.green, c.blue);
  p.blurAmount = percent(PlateauWipeMotionBlur);
  DeriveSamples(GpuCheckboxParam(source, PlateauWipeEnableMotionBlur), p);
}

int32_t PlateauWipeGpuColour(int32_t colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

RenderErrorCode PlateauWipeDrawChain(ChainFrame& f, const PlateauWipeParams& p, int32_t colour) {
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;

  uint32_t planeA = 0;
  RenderErrorCode code = CreateSumTexture(f, &planeA, GL_RGBA32F);
  if (code == RenderOk)
    code = PlateauWipePlanePass(slots, si, &records[PlateauWipePlaneRecord], PassDraw, f.inputA,
                                planeA, f.width, f.height, f.pixelAspect, f.progress,
                                p.blurAmount, p.sampleCount, p.liftA, p.angle, p.animationAngle,
                                p.feather, colour, p.colorize, p.desaturate, p.contrast);
  DeleteFrameTexture(*f.textures, &f.inputA);

  uint32_t planeB = 0, shareB = 0;
  if (code == RenderOk) code = CreateSumTexture(f, &planeB, GL_RGBA32F);
  if (code == RenderOk) code = CreateSumTexture(f, &shareB, GL_RED);
  if (code == RenderOk)
    code = PlateauWipeDualTargetPlanePass(
        slots, si, &records[PlateauWipeDualTargetRecord], PassDraw, f.inputB, planeB, shareB,
        f.width, f.height, f.pixelAspect, f.progress, p.blurAmount, p.sampleCount, p.liftB,
        p.angle, p.animationAngle, p.feather, colour, p.colorize, p.desaturate, p.contrast);
  DeleteFrameTexture(*f.textures, &f.inputB);

  uint32_t resolved = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &resolved, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = PlateauWipeMotionBlurPass(slots, si, &records[PlateauWipeResolveRecord], PassDraw,
                                     planeA, planeB, shareB, resolved, f.width, f.height,
                                     f.progress, f.pixelAspect, float(p.sampleCount));
  DeleteFrameTexture(*f.textures, &planeA);
  DeleteFrameTexture(*f.textures, &planeB);
  DeleteFrameTexture(*f.textures, &shareB);
  return code;
}

int PlateauWipeRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(PlateauWipeAeChain, job, slotIndex);
}

void PlateauWipeRenderWorkerGpu(MyGPUThreadInData* job) {
  RunRenderWorkerGpu(PlateauWipeGpuChain, job);
}
