#include "effects/warp/warp_render.h"

#include <cmath>

#include "effects/warp/warp_params.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"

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
constexpr int32_t WarpEdgeBehaviorCount = int32_t(sizeof WarpWrapModes / sizeof WarpWrapModes[0]);

constexpr SlotProgram WarpAePrograms[] = {
    {BuildProgramOf<WarpMeshPass>, WarpMeshRecord},
    {BuildProgramOf<MotionBlurResolvePass>, WarpResolveRecord},
    {BuildProgramOf<PremultipliedInputPrepassWithRatio>, WarpAePrepassRecord},
};

// Half away from zero, held as a float.
float RoundedBounces(double v) { return float(v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5)); }

// A 16.16 angle in degrees: its signed integer part plus its fraction bits.
float FixedDegrees(PF_Fixed v) { return float(v >> 16) + float(v & 0xFFFF) * (1.0f / 65536.0f); }

double PointPixels(PF_Fixed v) { return double(v) / 65536.0; }

RenderErrorCode DrawAe(ChainFrame& frame, const WarpParams& p) {
  return WarpDrawChain(frame, p, AeMeshBuffers);
}

constexpr AeRenderChain<WarpParams> WarpAeChain = {
    ProgramList(WarpAePrograms), WarpReadParamsAe, WarpAeInputStage, DrawAe};

constexpr SlotProgram WarpGpuPrograms[] = {
    KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(PremultipliedInputPrepass),
    {BuildProgramOf<WarpMeshPass>, WarpMeshRecord},
    {BuildProgramOf<MotionBlurResolvePass>, WarpResolveRecord},
};

GpuInputStage WarpGpuInputStage(const WarpParams& p) {
  return {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, p.wrapMode, PremultipliedInputPrepass,
          GpuInputPrepassRecord, true};
}

RenderErrorCode DrawGpu(ChainFrame& frame, const WarpParams& read) {
  WarpParams p = read;
  p.moveX = float(-read.gpuMoveX * double(frame.pixelAspect));
  p.timedMoveX = float(read.gpuTimedMoveX * double(frame.pixelAspect));
  return WarpDrawChain(frame, p, GpuMeshBuffers);
}

constexpr GpuRenderChain<WarpParams> WarpGpuChain = {
    ProgramList(WarpGpuPrograms), WarpReadParamsGpu, WarpGpuInputStage, DrawGpu};

}  // namespace

void WarpDeriveValues(WarpParams& p) {
  if (p.motionBlur) {
    const double b = p.blurAmount;
    p.sampleCount = int32_t((1.0 - (1.0 - b) * (1.0 - b) * (1.0 - b)) * 96.0 + 48.0);
  } else {
    p.sampleCount = 1;
    p.blurAmount = 0.0f;
  }
  // A popup value outside the list (a damaged project) wraps like the default, Mirror Repeat.
  const bool known = p.edgeBehavior >= 0 && p.edgeBehavior < WarpEdgeBehaviorCount;
  p.wrapMode = WarpWrapModes[known ? p.edgeBehavior : WarpEdgeMirrorRepeat];
}

void WarpReadParamsAe(const MyThreadInData& job, WarpParams& p) {
  if (!job.params) return;
  auto slider = [&](int32_t i) { return job.params[i]->u.fs_d.value; };
  auto percent = [&](int32_t i) { return float(slider(i) / 100.0); };
  const double width = float(job.width), height = float(job.height), aspect = job.pixelAspect;

  p.curve.curveType = job.params[WarpType]->u.pd.value - 1;
  p.curve.bounces = RoundedBounces(slider(WarpBounces));
  p.curve.velocity = percent(WarpInitialVelocity);
  p.curve.elasticity = percent(WarpElasticity);
  p.curve.frequency = float(slider(WarpFrequency));
  p.curve.amplitude = percent(WarpAmplitude);
  p.curve.decay = percent(WarpDecay);
  p.curve.preventUndershoot = job.params[WarpPreventUndershoot]->u.bd.value ? 1.0f : 0.0f;
  p.curve.easeIn = percent(WarpEaseIn);
  p.curve.easeOut = percent(WarpEaseOut);

  const PF_PointDef& move = job.params[WarpMove]->u.td;
  p.moveX = float(-PointPixels(move.x_value) * aspect / width);
  p.moveY = float(-PointPixels(move.y_value) / height);
  p.scale = float(slider(WarpScale) / -1000.0);
  const PF_PointDef& pivot = job.params[WarpPivotPoint]->u.td;
  p.pivotX = float(PointPixels(pivot.x_value) / width);
  p.pivotY = float(PointPixels(pivot.y_value) / height);
  p.rotation = FixedDegrees(job.params[WarpRotation]->u.ad.value);

  const PF_PointDef& timedMove = job.params[WarpTimedMove]->u.td;
  p.timedMoveX = float(PointPixels(timedMove.x_value) * aspect / width);
  p.timedMoveY = float(PointPixels(timedMove.y_value) / height);
  p.timedScale = float(slider(WarpTimedScale) / -1000.0);
  p.timedRotation = FixedDegrees(job.params[WarpTimedRotation]->u.ad.value);
  p.tiltX = float(slider(WarpFlipX) * -Pi / 180.0);
  p.tiltY = float(slider(WarpFlipY) * -Pi / 180.0);

  p.motionBlur = job.params[WarpEnableMotionBlur]->u.bd.value;
  p.blurAmount = percent(WarpMotionBlur);
  p.dissolveTime = percent(WarpDissolveTime);
  p.dissolveCenter = percent(WarpDissolveCenter);
  p.edgeBehavior = job.params[WarpEdgeBehavior]->u.pd.value - 1;
  WarpDeriveValues(p);
}

void WarpReadParamsGpu(const GpuParamSource& source, WarpParams& p) {
  auto slider = [&](int32_t i) { return GpuFloatParam(source, i); };
  auto percent = [&](int32_t i) { return float(slider(i) / 100.0); };

  p.curve.curveType = GpuPopupParam(source, WarpType);
  p.curve.bounces = RoundedBounces(slider(WarpBounces));
  p.curve.velocity = percent(WarpInitialVelocity);
  p.curve.elasticity = percent(WarpElasticity);
  p.curve.frequency = float(slider(WarpFrequency));
  p.curve.amplitude = percent(WarpAmplitude);
  p.curve.decay = percent(WarpDecay);
  p.curve.preventUndershoot = GpuCheckboxParam(source, WarpPreventUndershoot) ? 1.0f : 0.0f;
  p.curve.easeIn = percent(WarpEaseIn);
  p.curve.easeOut = percent(WarpEaseOut);

  const prFPoint64 move = GpuPointParam(source, WarpMove);
  p.gpuMoveX = move.x;
  p.moveY = float(-move.y);
  p.scale = float(slider(WarpScale) / -1000.0);
  const prFPoint64 pivot = GpuPointParam(source, WarpPivotPoint);
  p.pivotX = float(pivot.x);
  p.pivotY = float(pivot.y);
  p.rotation = GpuAngleParam(source, WarpRotation);

  const prFPoint64 timedMove = GpuPointParam(source, WarpTimedMove);
  p.gpuTimedMoveX = timedMove.x;
  p.timedMoveY = float(timedMove.y);
  p.timedScale = float(slider(WarpTimedScale) / -1000.0);
  p.timedRotation = GpuAngleParam(source, WarpTimedRotation);
  p.tiltX = float(slider(WarpFlipX) * -Pi / 180.0);
  p.tiltY = float(slider(WarpFlipY) * -Pi / 180.0);

  p.motionBlur = GpuCheckboxParam(source, WarpEnableMotionBlur);
  p.blurAmount = percent(WarpMotionBlur);
  p.dissolveTime = percent(WarpDissolveTime);
  p.dissolveCenter = percent(WarpDissolveCenter);
  p.edgeBehavior = GpuPopupParam(source, WarpEdgeBehavior);
  WarpDeriveValues(p);
}

InputStage WarpAeInputStage(const WarpParams& p) {
  return {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, p.wrapMode, PremultipliedInputPrepassWithRatio,
          WarpAePrepassRecord, true};
}

RenderErrorCode WarpDrawChain(ChainFrame& f, const WarpParams& p, MeshBuffers& mesh) {
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;
  WarpBuildMesh(slots, si, f.width, f.height, f.pixelAspect, 0.0f, WarpGridRows, WarpGridColumns,
                &mesh.vertexBuffer, &mesh.indexBuffer);

  // The samples add up in 32-bit float whatever the frame's format: 144 samples summed in half
  // floats would round each addition to a few thousandths and shift the mean by several 8-bit
  // steps.
  uint32_t accumulation = 0;
  RenderErrorCode code =
      CreateFrameTexture(slots, si, *f.textures, &accumulation, f.width, f.height, GL_RGBA32F,
                         nullptr, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER);
  if (code == RenderOk) {
    const WarpCurveValues& c = p.curve;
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

int RenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(WarpAeChain, job, slotIndex);
}

void RenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(WarpGpuChain, job); }
