/*
 * Renders a Voda Vede frame: reads the parameters into PagePeelParams, then draws a chain that
 * builds a banded page mesh and runs the page pass twice. The first run draws the page's front
 * side over the incoming clip with depth testing, and the second draws only the turned-over back
 * side. The back run is then reduced to a shadow mask, softened by four directional blurs and
 * composited with the front run. The AE and GPU workers share this chain through RenderChain
 * records that differ only in their program lists and input prepass. Mode and Back Side are
 * settled before any drawing. Once a step fails, the later creations and draws are skipped, but
 * each temporary texture and the mesh are still released.
 */
#include "effects/page_peel/page_peel_render.h"

#include <array>
#include <utility>

#include "effects/page_peel/page_peel_mesh.h"
#include "effects/page_peel/page_peel_params.h"
#include "effects/page_peel/page_peel_passes.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"
#include "framework/whole_numbers.h"

namespace {

// The four draws that soften the shadow mask: twice along the vertical, then twice along the
// horizontal, each pair a third and then half of the blur's full length.
struct ShadowBlur {
  float angle;  // degrees
  float strength;
};
// Indexed by the chain's blur calls 0 to 3, which ping-pong between two masks.
constexpr ShadowBlur PagePeelShadowBlurs[] = {
    {0.0f, float(1.0 / 3.0)},
    {0.0f, 0.5f},
    {90.0f, float(1.0 / 3.0)},
    {90.0f, 0.5f},
};

// AE slots hold the page pass, the premultiplying prepass with ratio in its own record, and the
// three finishing passes.
constexpr SlotProgram PagePeelAePrograms[] = {
    {BuildProgramOf<PagePeelMeshPass>, PagePeelMeshRecord},
    {BuildProgramOf<PremultipliedInputPrepassWithRatio>, PagePeelAePrepassRecord},
    {BuildProgramOf<PagePeelCompositePass>, PagePeelCompositeRecord},
    {BuildProgramOf<PagePeelMotionBlurPass>, PagePeelMotionBlurRecord},
    {BuildProgramOf<PagePeelDirectionalBlurPass>, PagePeelDirectionalBlurRecord},
};

// GPU slots begin with the framework's programs, built around the plain premultiplied prepass, so
// they have no AE prepass record.
constexpr SlotProgram PagePeelGpuPrograms[] = {
    KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(PremultipliedInputPrepass),
    {BuildProgramOf<PagePeelMeshPass>, PagePeelMeshRecord},
    {BuildProgramOf<PagePeelCompositePass>, PagePeelCompositeRecord},
    {BuildProgramOf<PagePeelMotionBlurPass>, PagePeelMotionBlurRecord},
    {BuildProgramOf<PagePeelDirectionalBlurPass>, PagePeelDirectionalBlurRecord},
};

// Both clips are sampled with linear filtering and clamped edges, without mipmaps: the page is
// never drawn smaller than the frame.
InputStage PagePeelInputStage(const PagePeelParams&) {
  return {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, false};
}

// Degrees as the page pass takes its angles: radians with the sign reversed.
float PageAngle(double degrees) { return float(degrees * -Pi / 180.0); }

// The AE chain runs its prepass from PagePeelAePrepassRecord; the GPU chain uses the framework's
// GpuPremultipliedPrepass.
constexpr RenderChain<PagePeelParams> PagePeelAeChain = {
    ProgramList(PagePeelAePrograms), {PremultipliedInputPrepassWithRatio, PagePeelAePrepassRecord},
    PagePeelReadParams, PagePeelInputStage, PagePeelDrawChain};
constexpr RenderChain<PagePeelParams> PagePeelGpuChain = {
    ProgramList(PagePeelGpuPrograms), GpuPremultipliedPrepass, PagePeelReadParams,
    PagePeelInputStage, PagePeelDrawChain};

float RadiusOf(double value) { return float(value * 0.98 / 100.0 + 0.02); }
// Maps Motion Blur 0..100 onto 0.01..1: the default 20 gives 0.198 + 0.01 = 0.208.
float BlurAmountOf(double value) { return float(value * 0.99 / 100.0 + 0.01); }

}  // namespace

float PagePeelPeeledProgress(float progress, float radius) {
  const double r = radius;
  return float(double(progress) * (1.0 - r + r * r / 2.0));
}

void PagePeelReadParams(const ParamReader& reader, PagePeelParams& p) {
  // Indices are looked up through PagePeelParamRow, which covers both the timing group and Voda
  // Vede's own rows.
  const ParamReader r = WithRows(reader, PagePeelParamRow);
  p.mode = ReadPopup(r, PagePeelMode);
  p.radius = RadiusOf(ReadSlider(r, PagePeelRadius));
  p.angle = PageAngle(ReadAngle(r, PagePeelAngle));
  p.animationAngle = PageAngle(ReadAngle(r, PagePeelAnimationAngle));
  p.lighting = ReadPercent(r, PagePeelLighting);
  p.shadow = ReadPercent(r, PagePeelShadow);
  p.backSide = ReadPopup(r, PagePeelBackSide);
  p.opacity = ReadPercent(r, PagePeelOpacity);
  p.desaturate = ReadPercent(r, PagePeelDesaturate);
  const ParamColor color = ReadColor(r, PagePeelColor);
  // The colour channels are 8-bit, so dividing by 255 gives 0..1.
  p.backRed = float(color.red) / 255.0f;
  p.backGreen = float(color.green) / 255.0f;
  p.backBlue = float(color.blue) / 255.0f;
  p.colorize = ReadPercent(r, PagePeelColorize);
  p.motionBlur = ReadCheckbox(r, PagePeelEnableMotionBlur);
  p.blurAmount = BlurAmountOf(ReadSlider(r, PagePeelMotionBlur));

  if (p.motionBlur) {
    // The sample count grows with the amount and reaches 48 + 32 = 80 at full blur.
    p.sampleCount = SaturatedInt32(double(p.blurAmount) * 48.0 + 32.0);
  } else {
    // Without motion blur there are still 16 samples, but the window shrinks to a width of 0.01 x
    // 0.03 = 0.0003, so the samples nearly coincide.
    p.sampleCount = 16;
    p.blurAmount = 0.01f;
  }
}

RenderErrorCode PagePeelDrawChain(ChainFrame& f, const PagePeelParams& p) {
  MeshBuffers& mesh = *f.mesh;
  GlContextSlot* slots = f.slots;
  const int32_t si = f.slotIndex;
  const int32_t w = f.width, h = f.height;
  ShaderProgramRecord* records = slots[si].records;

  // A missing clip is a transparent stand-in: the back shows the clip that is there.
  int32_t backSide = p.backSide;
  // If both clips are missing, B's rule is checked last and wins.
  if (f.flags & MissingA) backSide = PagePeelBackIncoming;
  if (f.flags & MissingB) backSide = PagePeelBackOutgoing;
  float progress = f.progress;
  // Reverse Peel curls the other clip, flips the back side between 0 and 1, and runs the peel from
  // its end back to its start.
  if (p.mode == PagePeelModeReversePeel) {
    std::swap(f.inputA, f.inputB);
    backSide = 1 - backSide;
    progress = 1.0f - progress;
  }
  const float peeled = PagePeelPeeledProgress(progress, p.radius);

  const std::array<float, 3> backColor = TextureChannels(f, p.backRed, p.backGreen, p.backBlue);
  // A single column of PagePeelBandCount full-width bands, unrotated; the pass turns the page
  // through V_angle instead.
  RenderErrorCode code = PagePeelBuildMesh(slots, si, w, h, f.pixelAspect, 0.0f,
                                           PagePeelBandCount, 1, &mesh.vertexBuffer,
                                           &mesh.indexBuffer);
  // Every temporary is frame-sized with clamped edges; only the two ping-pong masks use linear
  // filtering.
  auto create = [&](uint32_t* texture, uint32_t format, GLenum filter) {
    return CreateFrameTexture(slots, si, *f.textures, texture, w, h, format, nullptr, 0, filter,
                              filter, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  };
  // Both runs share the mesh, sample count, window and peeled progress; only the textures, the
  // depth texture and the face differ.
  auto page = [&](uint32_t front, uint32_t underlay, uint32_t depth, uint32_t target,
                  int32_t face) {
    return PagePeelMeshPass(slots, si, &records[PagePeelMeshRecord], PassDraw, front, underlay,
                            depth, target, w, h, f.pixelAspect, p.sampleCount, p.blurAmount,
                            PagePeelBandCount, 1, peeled, &mesh.vertexBuffer, &mesh.indexBuffer,
                            p.angle, p.animationAngle, p.radius, p.colorize, p.lighting,
                            backColor[0], backColor[1], backColor[2], p.desaturate, face);
  };

  // Both runs add up to 80 samples: they sum in 32-bit float whatever the frame's format, since
  // half floats would round every addition to a few thousandths and move the mean by several
  // 8-bit steps (and leave the ends short of the clips).
  uint32_t scene = 0, depth = 0;
  if (code == RenderOk) code = create(&scene, GL_RGBA32F, GL_NEAREST);
  if (code == RenderOk) code = create(&depth, GL_DEPTH, GL_NEAREST);
  // The front run curls clip A over clip B as underlay, depth-tested against `depth`, and sums the
  // result into scene.
  if (code == RenderOk) code = page(f.inputA, f.inputB, depth, scene, PagePeelFrontRun);
  // Only the front run uses the depth texture, so it is freed here.
  DeleteFrameTexture(*f.textures, &depth);

  uint32_t back = 0;
  // The back run passes the chosen clip as both textures, but it never draws the underlay and
  // needs no depth texture.
  const uint32_t backImage = backSide == PagePeelBackOutgoing ? f.inputA : f.inputB;
  if (code == RenderOk) code = create(&back, GL_RGBA32F, GL_NEAREST);
  if (code == RenderOk) code = page(backImage, backImage, 0, back, PagePeelBackRun);
  // Neither clip is read after the back run, so both are freed before the masks are created.
  DeleteFrameTexture(*f.textures, &f.inputA);
  DeleteFrameTexture(*f.textures, &f.inputB);

  uint32_t mask1 = 0, mask2 = 0, shadowMask = 0;
  if (code == RenderOk) code = create(&mask1, GL_RED, GL_LINEAR);
  if (code == RenderOk) code = create(&mask2, GL_RED, GL_LINEAR);
  // Reduces the back run's sum to the one-channel mask in mask1.
  if (code == RenderOk)
    code = PagePeelMotionBlurPass(slots, si, &records[PagePeelMotionBlurRecord], PassDraw, back,
                                  mask1, w, h, peeled, f.pixelAspect, float(p.sampleCount));
  auto blur = [&](int call, uint32_t source, uint32_t target) {
    if (code == RenderOk)
      code = PagePeelDirectionalBlurPass(
          slots, si, &records[PagePeelDirectionalBlurRecord], PassDraw, source, target, w, h,
          f.pixelAspect, peeled, PagePeelShadowBlurs[call].angle,
          PagePeelShadowBlurs[call].strength, 0.0f);
  };
  // The first three blurs go mask1 to mask2, back to mask1, then to mask2. mask1 is freed before
  // the last blur writes into a nearest-filtered shadowMask.
  blur(0, mask1, mask2);
  blur(1, mask2, mask1);
  blur(2, mask1, mask2);
  DeleteFrameTexture(*f.textures, &mask1);
  if (code == RenderOk) code = create(&shadowMask, GL_RED, GL_NEAREST);
  blur(3, mask2, shadowMask);
  DeleteFrameTexture(*f.textures, &mask2);

  uint32_t result = 0;
  // result is the chain's output and is the one texture not deleted here.
  if (code == RenderOk)
    code = CreateChainTexture(f, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
  // The composite combines scene, shadowMask and back into result using opacity, shadow and the
  // sample count.
  if (code == RenderOk)
    code = PagePeelCompositePass(slots, si, &records[PagePeelCompositeRecord], PassDraw, scene,
                                 shadowMask, back, result, w, h, peeled, f.pixelAspect,
                                 p.opacity, p.shadow, p.sampleCount);
  DeleteFrameTexture(*f.textures, &scene);
  DeleteFrameTexture(*f.textures, &shadowMask);
  DeleteFrameTexture(*f.textures, &back);
  // Frees the two buffers PagePeelBuildMesh created, even after a failed step.
  ReleaseMesh(slots[si].functions, mesh);
  return code;
}

// Both workers run the same drawing chain through their path's framework worker.
int PagePeelRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(PagePeelAeChain, job, slotIndex);
}

void PagePeelRenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(PagePeelGpuChain, job); }
