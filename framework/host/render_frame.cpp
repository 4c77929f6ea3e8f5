// PF_Cmd_RENDER: the two clips, the transition's progress and the timeline's view of its inputs
// become one MyThreadInData job for the plug-in's render worker.
#include <climits>
#include <cstring>

#include "framework/host/booooost.h"
#include "framework/host/param_frame.h"
#include "framework/host/param_reader.h"
#include "framework/host/plugin.h"
#include "framework/host/process_state.h"
#include "framework/host/render_job.h"
#include "framework/host/suites.h"
#include "framework/timing/progress.h"

namespace {

bool WorldIsEmpty(const PF_LayerDef& world) {
  return !world.data || world.rowbytes == 0 || world.width == 0 || world.height == 0;
}

// The worker reads every clip with the output's width, height and row step: a world that cannot
// hold that many pixels is treated as missing rather than read past its end.
bool WorldCoversOutput(const PF_LayerDef& world, int32_t width, int32_t height,
                       PrPixelFormat format) {
  const int64_t rowBytes = world.rowbytes < 0 ? -int64_t(world.rowbytes) : world.rowbytes;
  return world.width >= width && world.height >= height &&
         rowBytes >= int64_t(width) * FrameBytesPerPixel(format) && rowBytes <= INT32_MAX;
}

// Describes a frame by its lowest-addressed row and positive row bytes: a world whose rows run
// upwards in memory starts at its last row. The pointer is computed in 64 bits. false for row
// bytes whose size has no positive 32-bit value: such a frame is not described at all.
bool RowsUpward(void*& data, int32_t& rowBytes, int32_t height) {
  if (rowBytes == INT32_MIN) return false;
  if (rowBytes >= 0) return true;
  data = static_cast<char*>(data) + int64_t(height - 1) * rowBytes;
  rowBytes = -rowBytes;
  return true;
}

// The decimal integer at the start of a node property's text: leading blanks and a sign are
// accepted, and it ends at the first non-digit.
int64_t ParseInstanceId(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
         *text == '\v')
    ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9' && value < (int64_t(1) << 40); ++text)
    value = value * 10 + (*text - '0');
  return negative ? -value : value;
}

// The flags of one input of this instance's transition node.
uint32_t MissingFlag(int32_t input) { return input == 0 ? MissingA : MissingB; }
uint32_t FlaggedFlag(int32_t input) { return input == 0 ? FlaggedA : FlaggedB; }

}  // namespace

bool AllocateSubstitute(PF_InData* in_data, int32_t width, int32_t height, PF_LayerDef* world) {
  std::memset(world, 0, sizeof *world);
  if (!in_data->pica_basicP || width < 0 || height < 0) return false;
  AcquiredSuite<PrSDKMemoryManagerSuite> memory(in_data, kPrSDKMemoryManagerSuite,
                                                kPrSDKMemoryManagerSuiteVersion4);
  // 16 bytes per pixel whatever the format, plus two pixels of room for the alignment.
  const int64_t size = (int64_t(width) * height + 2) * 16;
  if (!memory || size > UINT32_MAX || int64_t(width) * 16 > INT32_MAX) return false;
  PrMemoryPtr block = memory->NewPtr(uint32_t(size));
  if (!block) return false;
  world->reserved0 = block;
  world->data = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
  world->rowbytes = width * 16;
  world->width = width;
  world->height = height;
  return true;
}

PF_Err FreeSubstituteFrame(PF_InData* in_data, PF_LayerDef* world) {
  if (!in_data || !in_data->pica_basicP) return PF_Err_NONE;
  AcquiredSuite<PrSDKMemoryManagerSuite> memory(in_data, kPrSDKMemoryManagerSuite,
                                                kPrSDKMemoryManagerSuiteVersion4);
  if (memory && world->reserved0) {
    memory->PrDisposePtr(static_cast<PrMemoryPtr>(world->reserved0));
    world->reserved0 = nullptr;
    world->data = nullptr;
    world->rowbytes = 0;
    world->width = 0;
    world->height = 0;
  }
  return PF_Err_NONE;
}

PF_Err ScanCompositorNode(const PrSDKVideoSegmentSuite* segments,
                          const PrSDKMemoryManagerSuite* memory, const PF_UtilitySuite4*,
                          int32_t compositorNode, int32_t instanceId, uint32_t* flags) {
  int32_t inputs = 0;
  segments->GetNodeInputCount(compositorNode, &inputs);
  for (int32_t k = 0; k < inputs; ++k) {
    PrTime offset = 0;
    int32_t node = 0;
    if (segments->AcquireInputNodeID(compositorNode, k, &offset, &node) != suiteError_NoError)
      continue;
    char type[kMaxNodeTypeStringSize] = {};
    prPluginID hash{};
    int32_t nodeFlags = 0;
    segments->GetNodeInfo(node, type, &hash, &nodeFlags);
    type[kMaxNodeTypeStringSize - 1] = 0;
    if (std::strcmp(type, kVideoSegment_NodeType_Transition) == 0) {
      PrMemoryPtr text = nullptr;
      bool ours = false;
      if (segments->GetNodeProperty(node, kVideoSegmentProperty_Transition_RuntimeInstanceID,
                                    &text) == suiteError_NoError &&
          text) {
        ours = ParseInstanceId(text) == instanceId;
        memory->PrDisposePtr(text);
      }
      int32_t transitionInputs = 0;
      if (ours) segments->GetNodeInputCount(node, &transitionInputs);
      for (int32_t j = 0; j < transitionInputs; ++j) {
        int32_t input = 0;
        PrTime inputOffset = 0;
        if (segments->AcquireInputNodeID(node, j, &inputOffset, &input) != suiteError_NoError ||
            input == 0) {
          *flags |= MissingFlag(j);
          continue;
        }
        char inputType[kMaxNodeTypeStringSize] = {};
        prPluginID inputHash{};
        int32_t inputFlags = 0;
        segments->GetNodeInfo(input, inputType, &inputHash, &inputFlags);
        if (inputFlags & 1) *flags |= FlaggedFlag(j);
        segments->ReleaseVideoNodeID(input);
      }
    }
    segments->ReleaseVideoNodeID(node);
  }
  return PF_Err_NONE;
}

PF_Err CollectTransitionInputFlags(PF_InData* in_data, uint32_t* flags) {
  AcquiredSuite<PrSDKVideoSegmentSuite> segments(in_data, kPrSDKVideoSegmentSuite,
                                                 kPrSDKVideoSegmentSuiteVersion4);
  if (!segments) return suiteError_Fail;
  AcquiredSuite<PrSDKMemoryManagerSuite> memory(in_data, kPrSDKMemoryManagerSuite,
                                                kPrSDKMemoryManagerSuiteVersion4);
  if (!memory) return suiteError_Fail;
  AcquiredSuite<PF_UtilitySuite4> utility(in_data, kPFUtilitySuite, kPFUtilitySuiteVersion4);
  if (!utility) return suiteError_Fail;

  PrTimelineID timeline = 0;
  int32_t segmentList = 0, instanceId = 0, count = 0;
  utility->GetContainingTimelineID(in_data->effect_ref, &timeline);
  segments->AcquireVideoSegmentsID(timeline, &segmentList);
  utility->GetFilterInstanceID(in_data->effect_ref, &instanceId);
  if (segments->GetSegmentCount(segmentList, &count) != suiteError_NoError) count = 0;

  // Every segment is scanned: an instance that spans several collects the flags of all.
  for (int32_t i = 0; i < count; ++i) {
    PrTime start = 0, end = 0, offset = 0;
    prPluginID hash{};
    int32_t node = 0;
    segments->GetSegmentInfo(segmentList, i, &start, &end, &offset, &hash);
    segments->AcquireNodeID(segmentList, &hash, &node);
    char type[kMaxNodeTypeStringSize] = {};
    prPluginID nodeHash{};
    int32_t nodeFlags = 0;
    segments->GetNodeInfo(node, type, &nodeHash, &nodeFlags);
    type[kMaxNodeTypeStringSize - 1] = 0;
    if (std::strcmp(type, kVideoSegment_NodeType_Compositor) == 0)
      ScanCompositorNode(segments.get(), memory.get(), utility.get(), node, instanceId, flags);
    segments->ReleaseVideoNodeID(node);
  }
  if (segmentList != 0) segments->ReleaseVideoSegmentsID(segmentList);
  return PF_Err_NONE;
}

namespace {

// The render command of every plug-in: the plug-in's own timing when it has one, else the
// current time over the total; its worker call, else ThisPlugin.renderWorkerAe.
PF_Err RunRenderCommand(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        PF_LayerDef* output, RenderTimingFunc timingOf) {
  PF_ParamDef input;
  std::memset(&input, 0, sizeof input);
  // A host without the callback is taken as one whose checkout gave an empty layer.
  if (in_data->inter.checkout_param)
    in_data->inter.checkout_param(in_data->effect_ref, ThisPlugin.inputParam,
                                  in_data->current_time, in_data->time_step, in_data->time_scale,
                                  &input);

  const ParamReader reader = EffectApiReader(params);
  AeFrameTiming timing;
  if (timingOf)
    timing = timingOf(in_data, reader);
  else
    timing.progress = TransitionProgress(in_data->current_time, in_data->total_time);
  if (!timing.worker && ThisPlugin.renderWorkerAe) timing.worker = ThisPlugin.renderWorkerAe;
  float start = ReadPercent(reader, StartParam);
  const float end = ReadPercent(reader, EndParam);
  if (start > end) start = end;
  const float completion = (end - start) * timing.progress + start;

  float pixelAspect = float(in_data->pixel_aspect_ratio.num) /
                      float(in_data->pixel_aspect_ratio.den);
  if (in_data->field != PF_Field_FRAME) pixelAspect = float(double(pixelAspect) * 0.5);

  PrPixelFormat pixelFormat = PrPixelFormat_Invalid;
  PF_LayerDef clipB = input.u.ld;
  PF_LayerDef clipA = params[0]->u.ld;
  uint32_t flags = 0;
  if (WorldIsEmpty(clipB)) flags |= MissingB;
  if (WorldIsEmpty(clipA)) flags |= MissingA;
  const int32_t width = output->width, height = output->height;

  PF_Err result = PF_Err_NONE;
  PF_LayerDef substituteA, substituteB;
  std::memset(&substituteA, 0, sizeof substituteA);
  std::memset(&substituteB, 0, sizeof substituteB);
  if ((flags & MissingB) && !AllocateSubstitute(in_data, width, height, &substituteB))
    result = PF_Err_OUT_OF_MEMORY;
  if ((flags & MissingA) && result == PF_Err_NONE &&
      !AllocateSubstitute(in_data, width, height, &substituteA))
    result = PF_Err_OUT_OF_MEMORY;
  if (flags & MissingB) clipB = substituteB;
  if (flags & MissingA) clipA = substituteA;

  AcquiredSuite<PF_PixelFormatSuite1> pixelFormats(in_data, kPFPixelFormatSuite,
                                                   kPFPixelFormatSuiteVersion1);
  if (!pixelFormats) {
    result = ReportMissingSuite(in_data, out_data);
  } else {
    pixelFormats->GetPixelFormat(output, &pixelFormat);
  }

  MyThreadInData job;
  std::memset(&job, 0, sizeof job);
  job.rowBytesA = clipA.rowbytes;
  job.rowBytesB = clipB.rowbytes;
  job.rowBytesOut = output->rowbytes;
  job.width = width;
  job.height = height;
  job.flags = flags;
  job.dataA = clipA.data;
  job.dataB = clipB.data;
  job.dataOut = output->data;
  job.pixelFormat = pixelFormat;
  job.progress = completion;
  job.params = params;
  job.pixelAspect = pixelAspect;
  if (!(flags & MissingA) && !WorldCoversOutput(clipA, width, height, pixelFormat))
    job.flags |= MissingA;
  if (!(flags & MissingB) && !WorldCoversOutput(clipB, width, height, pixelFormat))
    job.flags |= MissingB;
  // An output that cannot be described is left untouched by the worker; such a clip was
  // already found not to cover the output.
  if (!RowsUpward(job.dataOut, job.rowBytesOut, height)) job.dataOut = nullptr;
  RowsUpward(job.dataA, job.rowBytesA, height);
  RowsUpward(job.dataB, job.rowBytesB, height);

  if (result == PF_Err_NONE) result = CollectTransitionInputFlags(in_data, &job.flags);

  if (result == PF_Err_NONE && timing.worker) {
    booooost::mutex::scoped_lock hold(RenderMutex);
    try {
      booooost::thread(timing.worker, &job, 0).join();
    } catch (const booooost::thread_resource_error&) {
      result = PF_Err_OUT_OF_MEMORY;  // no thread for the worker: nothing was rendered
    }
  }

  // Decided by the worlds alone: the walk may have flagged an input that arrived with pixels.
  if (flags & MissingB) FreeSubstituteFrame(in_data, &substituteB);
  if (flags & MissingA) FreeSubstituteFrame(in_data, &substituteA);
  if (in_data->inter.checkin_param) in_data->inter.checkin_param(in_data->effect_ref, &input);
  return result;
}

}  // namespace

PF_Err RenderFrame(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output) {
  return RunRenderCommand(in_data, out_data, params, output, nullptr);
}

PF_Err RenderFrameWithTiming(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, RenderTimingFunc timingOf) {
  return RunRenderCommand(in_data, out_data, params, output, timingOf);
}
