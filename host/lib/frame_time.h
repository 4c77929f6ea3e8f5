// The editor's clocks for the frames of a transition. Frame k of a transition D frames long at a
// frame rate reaches a plug-in as
// - on the effect API: current time k x step, time step one frame, total time D x step, all in
//   units of the time scale (the rate's numerator per second: 25 fps is scale 25, step 1;
//   30000/1001 fps is scale 30000, step 1001);
// - on the GPU path: clip time k x ticks per frame, ticks per frame, and the transition node's
//   duration D x ticks per frame, in ticks of kTicksPerSecond.
// The plug-ins step their pictures by these (a strobe holds a picture for whole frames), so the
// host passes exactly what the editor passes for that frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/lib/render.h"
#include "sdk/premiere_types.h"

namespace host {

// Ticks per second of the GPU path's clock; every common frame rate (24, 25, 30000/1001, 50,
// 60000/1001, ...) is a whole number of ticks per frame.
constexpr PrTime kTicksPerSecond = 254016000000;

// Frames per second as a fraction in lowest terms.
struct FrameRate {
  uint32_t numerator = 25;
  uint32_t denominator = 1;
};

// Frame `index` (0 to length - 1) of a transition `length` frames long.
struct TransitionFrame {
  int32_t index = 0;
  int32_t length = 1;
  FrameRate rate;
};

struct GpuFrameTime {
  PrTime clipTime = 0;
  PrTime ticksPerFrame = 1;
  PrTime duration = 1;  // the transition node's duration property
};

// "25", "29.97" or "30000/1001": a positive rate whose numerator and denominator are at most a
// million. false with a message.
bool ParseFrameRate(const std::string& text, FrameRate* rate, std::string* error);

// false with a message when a transition of `length` frames at `rate` does not fit the effect
// API's 32-bit times or the GPU path's 64-bit ticks.
bool CheckTransitionLength(int32_t length, const FrameRate& rate, std::string* error);

// The length of the transition that frames chosen by progress are placed on.
constexpr int32_t kProgressTransitionLength = 1000;

// The frame nearest to `progress` (0 to 1) of a transition kProgressTransitionLength frames long:
// how the host places frames chosen by progress.
TransitionFrame FrameAtProgress(double progress, const FrameRate& rate);

// The frames a command draws, in order, each made only when it is asked for: a run of any length
// holds one frame at a time.
struct FrameSequence {
  enum class Kind {
    Progress,  // the frame nearest to each of `progress` (FrameAtProgress)
    Even,      // `count` frames evenly from progress 0 to 1 (FrameAtProgress)
    Timeline,  // every frame of a transition `count` frames long
  };
  Kind kind = Kind::Progress;
  std::vector<double> progress;
  int32_t count = 0;
  FrameRate rate;
};

size_t FrameCount(const FrameSequence& frames);
// Frame `k` (below FrameCount) of the sequence.
TransitionFrame FrameAt(const FrameSequence& frames, size_t k);

RenderTime EffectTimeOf(const TransitionFrame& frame);
PrTime TicksPerFrame(const FrameRate& rate);
GpuFrameTime GpuTimeOf(const TransitionFrame& frame);

}  // namespace host
