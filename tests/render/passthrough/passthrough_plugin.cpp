// A transition built from the framework with the smallest chain: each clip through the input
// prepass, then clip A copied into the output. It proves the render engine end to end; it is
// not one of the deliverables. On the GPU path the chain cuts instead: clip A before the middle
// of the transition (completion below 0.5), clip B from there on, so that both clips' transfers
// show in the output.
//
// Own parameter (index 5): "Input Filter", Nearest (1) or Linear Mipmaps (2), the filtering of
// the prepassed input textures.
#include "framework/host/collection.h"
#include "framework/host/entry.h"
#include "framework/host/param_frame.h"
#include "framework/host/render_job.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "framework/render/worker_gpu.h"

namespace {

constexpr int32_t InputFilterParam = 5;
constexpr int32_t PassThroughInput = 6;
constexpr int32_t PassThroughUpdateButton = 7;
constexpr int32_t PassThroughNumParams = 8;

constexpr ParamRow PassThroughRows[] = {
    Popup("Input Filter", 2, 1, "Nearest|Linear Mipmaps", PF_ParamFlag_SUPERVISE),
};

PF_Err PassThroughParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                              PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, PassThroughRows);
}

// Records of the effect-API slot.
constexpr int32_t CopyRecord = 4;
constexpr int32_t PrepassRecord = 5;

constexpr SlotProgram PassThroughPrograms[] = {
    {BuildProgramOf<CopyPass>, CopyRecord},
    {BuildProgramOf<InputPrepassWithRatio>, PrepassRecord},
};

struct PassThroughParams {
  bool linearMipmaps;
};

void PassThroughReadParams(const ParamReader& reader, PassThroughParams& params) {
  params.linearMipmaps = ReadPopup(reader, InputFilterParam) == 1;
}

InputStage PassThroughInputStage(const PassThroughParams& params) {
  if (params.linearMipmaps) return {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE, true};
  return {GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, false};
}

RenderErrorCode PassThroughDraw(ChainFrame& frame, const PassThroughParams&) {
  uint32_t result = 0;
  CreateChainTexture(frame, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  return CopyPass(frame.slots, frame.slotIndex, &frame.slots[frame.slotIndex].records[CopyRecord],
                  PassDraw, frame.inputA, result, frame.width, frame.height);
}

constexpr RenderChain<PassThroughParams> PassThroughChain = {
    ProgramList(PassThroughPrograms), {InputPrepassWithRatio, PrepassRecord},
    PassThroughReadParams, PassThroughInputStage, PassThroughDraw};

int PassThroughRenderWorkerAe(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(PassThroughChain, job, slotIndex);
}

constexpr SlotProgram PassThroughGpuPrograms[] = {KELDA_GPU_FRAMEWORK_PROGRAMS};

RenderErrorCode PassThroughGpuDraw(ChainFrame& frame, const PassThroughParams&) {
  uint32_t result = 0;
  CreateChainTexture(frame, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  return CopyPass(frame.slots, frame.slotIndex, &frame.slots[frame.slotIndex].records[CopyRecord],
                  PassDraw, frame.progress < 0.5f ? frame.inputA : frame.inputB, result,
                  frame.width, frame.height);
}

constexpr RenderChain<PassThroughParams> PassThroughGpuChain = {
    ProgramList(PassThroughGpuPrograms), GpuFrameworkPrepass, PassThroughReadParams,
    PassThroughInputStage, PassThroughGpuDraw};

void PassThroughRenderWorkerGpu(MyGPUThreadInData* job) {
  RunRenderWorkerGpu(PassThroughGpuChain, job);
}

constexpr EffectCommand PassThroughCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, GlobalSetup, nullptr},
    {PF_Cmd_GLOBAL_SETDOWN, GlobalSetdown, nullptr},
    {PF_Cmd_PARAMS_SETUP, PassThroughParamsSetup, nullptr},
    {PF_Cmd_RENDER, RenderFrame, nullptr},
    {PF_Cmd_USER_CHANGED_PARAM, nullptr, CommonUserChangedParam},
};

}  // namespace

const PluginDescription ThisPlugin = {
    kCollectionVersionWord,
    kCollectionVersion,
    kCollectionProductName,
    kCollectionUpdatePath,
    PF_OutFlag_NON_PARAM_VARY,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG,
    PassThroughCommands,
    CountOf(PassThroughCommands),
    PassThroughInput,
    PassThroughUpdateButton,
    PassThroughNumParams,
    PassThroughRenderWorkerAe,
    PassThroughRenderWorkerGpu,
};
