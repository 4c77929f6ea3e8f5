#include "effects/kaleido/kaleido_render.h"

#include "effects/common/filter_passes.h"
#include "effects/kaleido/kaleido_mesh.h"
#include "effects/kaleido/kaleido_params.h"
#include "effects/kaleido/kaleido_passes.h"
#include "framework/pi.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/whole_numbers.h"

namespace {

constexpr int32_t KaleidoSegmentItems = int32_t(sizeof KaleidoSegmentCounts / sizeof(int32_t));
constexpr int32_t KaleidoDefaultSegments = 2;  // 16

// Which axes each clip is mirrored on, by motion mode: flip A undoes the mirror of the copy the
// drift starts on; flip B that of the copy it ends on, to which every odd half-turn (S) adds a
// mirror on both axes. flip B = ((S + x) mod 2, (S + y) mod 2).
struct KaleidoFlips {
  float ax, ay;
  int32_t bx, by;
};
constexpr KaleidoFlips KaleidoFlipTable[] = {
    {0, 0, 0, 0},  // None: starts and ends on wedge 0's copy
    {1, 0, 0, 1},  // Top Right: from the copy to the right to the one above
    {1, 1, 0, 0},  // Top Left: from the copy to the upper right back to wedge 0's
    {0, 0, 1, 1},  // Bottom Right: from wedge 0's copy to the one to the upper left
    {0, 1, 1, 0},  // Bottom Left: from the copy above to the one to the left
};

// The effect-API slot builds Kaleido's four programs; a GPU slot first the framework's, with the
// input copy in the prepass's record.
constexpr SlotProgram KaleidoAePrograms[] = {
    {BuildProgramOf<KaleidoMeshPass>, KaleidoMeshRecord},
    {BuildProgramOf<MotionBlurResolvePass>, KaleidoResolveRecord},
    {BuildProgramOf<KaleidoWipePass>, KaleidoWipeRecord},
    {BuildProgramOf<InputPrepassWithRatio>, KaleidoPrepassRecord},
};

constexpr SlotProgram KaleidoGpuPrograms[] = {
    {BuildProgramOf<InputCopyPass>, GpuInputPrepassRecord},
    {BuildProgramOf<CopyPass>, GpuCopyRecord},
    {BuildProgramOf<EmptinessQueryPass>, EmptinessQueryRecord},
    {BuildProgramOf<ContentBoundsPass>, ContentBoundsRecord},
    {BuildProgramOf<KaleidoMeshPass>, KaleidoMeshRecord},
    {BuildProgramOf<MotionBlurResolvePass>, KaleidoResolveRecord},
    {BuildProgramOf<KaleidoWipePass>, KaleidoWipeRecord},
    {BuildProgramOf<InputPrepassWithRatio>, KaleidoPrepassRecord},
};

// The clips go into the wipe as they are, read texel for texel: uploaded straight on the
// effect-API path, copied on the GPU path.
InputStage KaleidoInputStage(const KaleidoParams&) {
  return {GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, false};
}

constexpr RenderChain<KaleidoParams> KaleidoAeChain = {
    ProgramList(KaleidoAePrograms), {nullptr, 0}, KaleidoReadParams, KaleidoInputStage,
    KaleidoDrawChain};

constexpr RenderChain<KaleidoParams> KaleidoGpuChain = {
    ProgramList(KaleidoGpuPrograms), {GpuPrepass<InputCopyPass>, GpuInputPrepassRecord},
    KaleidoReadParams, KaleidoInputStage, KaleidoDrawChain};

float Quotient(double value, double divisor) { return float(value / divisor); }

float WipeRadians(double degrees) { return float(degrees * -Pi / 180.0); }

// The segment count of a Segments item counted from 0.
int32_t SegmentsOf(int32_t item) {
  // The reader hands out items of the list only (a stored item outside it reads as the row's
  // default); the check keeps the table index in range all the same.
  const bool known = item >= 0 && item < KaleidoSegmentItems;
  return KaleidoSegmentCounts[known ? item : KaleidoDefaultSegments];
}

}  // namespace

void KaleidoReadParams(const ParamReader& reader, KaleidoParams& p) {
  const ParamReader r = WithRows(reader, KaleidoParamRow);
  p.segments = SegmentsOf(ReadPopup(r, KaleidoSegments));
  p.zoomAmount = Quotient(ReadSlider(r, KaleidoZoom), 4000.0);
  p.innerZoomAmount = Quotient(ReadSlider(r, KaleidoInnerZoom), 4000.0);
  const PointFraction center = ReadPoint(r, KaleidoInnerZoomCenter);
  p.centerX = float(center.x);
  p.centerY = float(center.y);
  p.zoomTime = ReadPercent(r, KaleidoZoomTime);
  p.outerHalfTurns = RoundedWholeNumber(-ReadSlider(r, KaleidoRotation));
  p.rotationAngle = float(-ReadAngle(r, KaleidoRotationAngle));
  p.innerHalfTurns = RoundedWholeNumber(ReadSlider(r, KaleidoInnerRotation));
  p.rotationTime = ReadPercent(r, KaleidoRotationTime);
  p.wipeAngle = WipeRadians(ReadAngle(r, KaleidoWipeAngle));
  p.feather = ReadPercent(r, KaleidoWipeFeather);
  p.wipeLength = ReadPercent(r, KaleidoWipeTime);
  p.motionMode = ReadPopup(r, KaleidoMotion);
  p.motionTime = ReadPercent(r, KaleidoMotionTime);
  p.motionBlur = ReadCheckbox(r, KaleidoEnableMotionBlur);
  p.blurAmount = ReadPercent(r, KaleidoMotionBlur);
  KaleidoDeriveValues(p);
}

void KaleidoDeriveValues(KaleidoParams& p) {
  if (p.motionBlur) {
    const double m = p.blurAmount;
    p.sampleCount = SaturatedInt32((1.0 - (1.0 - m) * (1.0 - m) * (1.0 - m)) * 128.0 + 32.0);
  } else {
    p.blurAmount = 0.0f;
    p.sampleCount = 1;
  }
  // The reader hands out modes of the list only: a stored value outside it reads as the row's
  // default, Bottom Left. A block filled elsewhere with another mode is taken as None, which
  // neither drifts nor flips, as the passes take it (KaleidoMotionOffset).
  if (p.motionMode < KaleidoMotionNone || p.motionMode > KaleidoMotionBottomLeft)
    p.motionMode = KaleidoMotionNone;
  const KaleidoFlips& f = KaleidoFlipTable[p.motionMode];
  // Whether the half-turns add up to an odd number: the low bits alone tell, whatever the
  // counts.
  const int32_t odd = (p.outerHalfTurns ^ p.innerHalfTurns) & 1;
  p.flipA[0] = f.ax;
  p.flipA[1] = f.ay;
  p.flipB[0] = float(odd ^ f.bx);
  p.flipB[1] = float(odd ^ f.by);
}

KaleidoTimes KaleidoTimesAt(float p, float wipeLength, uint32_t inputFlags) {
  // Never quite 0, so the wipe always has a length to divide by.
  const double length = double(wipeLength) * 0.9999 + 0.0001;
  const double t = p;
  KaleidoTimes times{};
  if (inputFlags & MissingA) {
    times.wipe = t < 0.0 ? 0.0f : p > float(length) ? 1.0f : float(t / length);
    times.progress = p * 0.5f + 0.5f;
  } else if (inputFlags & MissingB) {
    const double start = 1.0 - length;
    times.wipe = t < start ? 0.0f : t > 1.0 ? 1.0f : float((t - start) / length);
    times.progress = p * 0.5f;
  } else {
    const float h = float(length * 0.5);
    const double start = 0.5 - double(h);
    times.wipe = t < start ? 0.0f : t > 0.5 + double(h) ? 1.0f : float((t - start) / (2.0 * h));
    times.progress = p;
  }
  return times;
}

RenderErrorCode KaleidoDrawChain(ChainFrame& f, const KaleidoParams& p) {
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  ShaderProgramRecord* records = slots[si].records;
  const KaleidoTimes times = KaleidoTimesAt(f.progress, p.wipeLength, f.flags);

  MeshBuffers mesh{0, 0};
  RenderErrorCode code =
      KaleidoBuildMesh(slots, si, &records[KaleidoMeshRecord], PassDraw, f.width, f.height,
                       f.pixelAspect, p.segments, &mesh.vertexBuffer, &mesh.indexBuffer);

  uint32_t wiped = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &wiped, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
  if (code == RenderOk)
    code = KaleidoWipePass(slots, si, &records[KaleidoWipeRecord], PassDraw, f.inputA, f.inputB,
                           wiped, f.width, f.height, f.pixelAspect, times.progress, p.flipA[0],
                           p.flipA[1], p.flipB[0], p.flipB[1], times.wipe, p.feather,
                           p.wipeAngle);
  DeleteFrameTexture(*f.textures, &f.inputA);
  DeleteFrameTexture(*f.textures, &f.inputB);

  // The picture the kaleidoscope reads repeats mirror-wise beyond its edges, and is mipmapped
  // for the strongly reduced copies in the middle of the zoom.
  uint32_t picture = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &picture, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_MIRRORED_REPEAT);
  if (code == RenderOk)
    code = InputPrepassWithRatio(slots, si, &records[KaleidoPrepassRecord], PassDraw, wiped,
                                 picture, f.width, f.height, times.progress, f.pixelAspect);
  if (code == RenderOk) code = GenerateTextureMipmaps(slots, si, picture);
  DeleteFrameTexture(*f.textures, &wiped);

  // The samples add up in 32-bit float whatever the frame's format: up to 160 of them summed in
  // half floats would round each addition and shift the mean by several 8-bit steps, and the
  // ends would not show the clips unchanged.
  uint32_t accumulation = 0;
  if (code == RenderOk)
    code = CreateFrameTexture(slots, si, *f.textures, &accumulation, f.width, f.height,
                              GL_RGBA32F, nullptr, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE,
                              GL_CLAMP_TO_EDGE);
  if (code == RenderOk)
    code = KaleidoMeshPass(slots, si, &records[KaleidoMeshRecord], PassDraw, picture,
                           accumulation, f.width, f.height, f.pixelAspect, f.flags,
                           uint32_t(p.motionBlur), p.blurAmount, p.segments, times.progress,
                           p.sampleCount, p.zoomAmount, p.innerZoomAmount, p.centerX, p.centerY,
                           p.zoomTime, p.outerHalfTurns, p.innerHalfTurns, p.rotationAngle,
                           p.rotationTime, p.motionMode, p.motionTime, &mesh.vertexBuffer,
                           &mesh.indexBuffer);
  DeleteFrameTexture(*f.textures, &picture);

  uint32_t resolved = 0;
  if (code == RenderOk)
    code = CreateChainTexture(f, &resolved, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
  if (code == RenderOk)
    code = MotionBlurResolvePass(slots, si, &records[KaleidoResolveRecord], PassDraw,
                                 accumulation, resolved, f.width, f.height, times.progress,
                                 f.pixelAspect, float(p.sampleCount));
  DeleteFrameTexture(*f.textures, &accumulation);
  ReleaseMesh(slots[si].functions, mesh);
  return code;
}

int KaleidoRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(KaleidoAeChain, job, slotIndex);
}

void KaleidoRenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(KaleidoGpuChain, job); }
