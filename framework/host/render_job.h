// The effect-API render job that the render command hands to the plug-in's render worker, and
// the flag word of missing and flagged inputs that both render paths fill.
#pragma once

#include <cstdint>
#include <functional>

#include "sdk/ae_effect.h"
#include "sdk/ae_suites.h"
#include "sdk/premiere_types.h"

struct ParamReader;

// TransitionInputFlags, ORed together.
enum TransitionInputFlags : uint32_t {
  MissingA = 2,   // clip A's world is empty, or the timeline lacks the transition's input 0
  MissingB = 4,   // clip B's world is empty, or the timeline lacks input 1 (or a later one)
  FlaggedA = 8,   // input 0 of the transition node has bit 0 of its node flags set
  FlaggedB = 16,  // input 1 (or a later one) has it set
};

// Bytes of one pixel of an effect-API frame: 16 for 32-bit float BGRA, else 4.
inline int64_t FrameBytesPerPixel(PrPixelFormat format) {
  return format == PrPixelFormat_BGRA_4444_32f ? 16 : 4;
}

// All three frames are rows of increasing address with positive row bytes, and all have the
// output's width and height. Lives on the render command's stack; the worker copies it.
struct MyThreadInData {
  int32_t rowBytesA;
  int32_t rowBytesB;
  int32_t rowBytesOut;
  int32_t width;
  int32_t height;
  uint32_t flags;  // TransitionInputFlags
  void* dataA;     // first pixel of clip A (the effect's own layer) or its substitute
  void* dataB;     // first pixel of clip B (the Input layer) or its substitute
  void* dataOut;
  PrPixelFormat pixelFormat;  // PrPixelFormat_Invalid when the host named none
  float progress;             // completion, inside the Start-End window
  PF_ParamDef** params;       // the render call's parameter array
  float pixelAspect;          // halved for field rendering
};

// PF_Cmd_RENDER of the plug-ins that use the common render command: gathers both clips, maps the
// progress into the Start-End window, substitutes empty clips, walks the timeline for missing
// and flagged inputs, and runs ThisPlugin.renderWorkerAe on its own thread under RenderMutex.
PF_Err RenderFrame(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output);

// The effect-API worker as the render command runs it for one frame, on a thread of its own with
// the job and slot index 0.
using AeWorkerCall = std::function<int(MyThreadInData* job, int slotIndex)>;

struct AeFrameTiming {
  float progress;
  AeWorkerCall worker;
};
// A plug-in's timing of one effect-API frame (plugin.h), from the render call's times and its
// parameters.
using RenderTimingFunc = AeFrameTiming (*)(const PF_InData* in_data, const ParamReader& params);

// RenderFrame with the timing of a plug-in that takes it over: its progress, and its worker call
// in place of ThisPlugin.renderWorkerAe when it names one.
PF_Err RenderFrameWithTiming(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, RenderTimingFunc timingOf);

// ORs the flags of this instance's transition node inputs that the timeline lacks or flags into
// *flags. 0, or suiteError_Fail when a suite of the walk is missing (flags untouched).
PF_Err CollectTransitionInputFlags(PF_InData* in_data, uint32_t* flags);

// The inputs of every transition node under one compositor node whose runtime instance id is
// `instanceId`. Returns 0.
PF_Err ScanCompositorNode(const PrSDKVideoSegmentSuite* segments,
                          const PrSDKMemoryManagerSuite* memory, const PF_UtilitySuite4* utility,
                          int32_t compositorNode, int32_t instanceId, uint32_t* flags);

// A blank world of width x height (16 bytes per pixel whatever the format, rows 16-byte
// aligned) from "Premiere Memory Manager Suite", standing in for an empty clip. False, with the
// world cleared, when there is no basic suite, no memory manager or no memory for it. Freed
// with FreeSubstituteFrame.
bool AllocateSubstitute(PF_InData* in_data, int32_t width, int32_t height, PF_LayerDef* world);

// Frees a substitute frame made by the render command and clears its world. Returns 0.
PF_Err FreeSubstituteFrame(PF_InData* in_data, PF_LayerDef* world);
