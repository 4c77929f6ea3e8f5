/*
 * Bridges the host's effect instances to a plug-in's GPU filter. A transition node maps back to
 * its effect, so GetNodeParam can answer the filter's parameter requests from the host's copy,
 * converted to the GPU path's conventions. A session opens in three steps: it adds a device sized
 * for about twelve frames, adds the node, then starts the filter and creates its instance.
 * Rendering uploads the float clip worlds into device frames, calls the render callback, reads the
 * result back and disposes of the frames. The node map is shared across threads under nodesLock.
 */
#include "host/lib/gpu_render.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "host/lib/error_names.h"
#include "host/lib/gpu_device_frameworks.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"
#include "host/lib/timeline.h"

namespace host {
namespace {

// A render on the GPU path holds some twelve frames of its size at its peak besides its clips:
// the device's three, the host's picture and output world, the plug-in's host copies, and the GL
// layer's textures and their copies. (VmPeak grew by 9 to 15 frames' bytes from 1280 x 720 to
// 2560 x 1440 float frames.)
constexpr uint64_t kFramesOfAGpuRender = 12;

std::mutex nodesLock;
// Filled by AddGpuTransitionNode and read by GetNodeParam under nodesLock; the effects are not
// owned, and a node id added again points at the later effect.
std::map<int32_t, EffectInstance*> transitionNodes;  // node id -> the effect behind it

// A parameter of the host's copy as GetParam hands it to a GPU filter (the GPU path's
// conventions: popups from 0, angles as float degrees, points as fractions of the layer,
// colours with 16 bits per channel).
void ToPrParam(const PF_ParamDef& def, const EffectInstance& effect, PrParam* param) {
  switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
      param->mType = kPrParamType_Float64;
      param->mFloat64 = def.u.fs_d.value;
      break;
    case PF_Param_ANGLE:
      param->mType = kPrParamType_Float32;
      // Angles are 16.16 fixed: 45 degrees stored as 2,949,120 gives 45.0f.
      param->mFloat32 = float(def.u.ad.value / 65536.0);
      break;
    case PF_Param_POPUP:
      // A damaged project may store any value: the lowest wraps round rather than overflows.
      param->mType = kPrParamType_Int32;
      // Popups count from 1 in the host's copy: a stored 3 becomes 2.
      param->mInt32 = int32_t(uint32_t(def.u.pd.value) - 1u);
      break;
    case PF_Param_CHECKBOX:
      param->mType = kPrParamType_Bool;
      // Tagged Bool but carried in mInt32 as exactly 0 or 1.
      param->mInt32 = def.u.bd.value != 0;
      break;
    case PF_Param_POINT:
      param->mType = kPrParamType_Point;
      // Fixed layer pixels to a fraction: x of 960.0 (62,914,560) on a 1920-wide layer gives 0.5.
      param->mPoint.x = def.u.td.x_value / 65536.0 / effect.layerWidth;
      param->mPoint.y = def.u.td.y_value / 65536.0 / effect.layerHeight;
      break;
    case PF_Param_COLOR: {
      // 8-bit channels widened to 16 bits (c x 257 keeps c as the high byte).
      const PF_Pixel& c = def.u.cd.value;
      param->mType = kPrParamType_Int64;
      // Red lands in bits 32 to 47, green in 16 to 31, blue in 0 to 15: red 255 alone gives
      // 0xFFFF00000000.
      param->mInt64 = int64_t(uint64_t(c.red) * 257 << 32 | uint64_t(c.green) * 257 << 16 |
                              uint64_t(c.blue) * 257);
      break;
    }
    default:
      // Any other parameter type reaches the filter as Int32 zero.
      param->mType = kPrParamType_Int32;
      param->mInt32 = 0;
      break;
  }
}

}  // namespace

// GetParam of the video segment suite: parameter `index` + 1 of the effect behind `node`.
prSuiteError GetNodeParam(int32_t node, int32_t index, PrTime, PrParam* param) {
  if (!param) return suiteError_InvalidParms;
  // The lock is held through the conversion, so a concurrent ClearGpuTransitionNodes cannot remove
  // the entry mid-read.
  std::lock_guard<std::mutex> hold(nodesLock);
  auto it = transitionNodes.find(node);
  if (it == transitionNodes.end()) return suiteError_InvalidParms;
  const EffectInstance& effect = *it->second;
  // params[0] is the effect's own layer, so filter index 0 reads params[1]; with 3 entries the
  // valid indices are 0 and 1.
  if (index < 0 || size_t(index) + 1 >= effect.params.size()) return suiteError_InvalidParms;
  ToPrParam(effect.params[size_t(index) + 1], effect, param);
  return suiteError_NoError;
}

prSuiteError StartGpuFilter(const PluginLibrary& plugin, int32_t index, GpuFilter* filter) {
  auto entry = reinterpret_cast<PrGPUFilterEntry>(plugin.gpuFilterEntry);
  if (!entry) return suiteError_Fail;
  // The 1 marks startup; the entry fills the callbacks and info that every later instance call
  // goes through.
  return entry(PrSDKGPUFilterInterfaceVersion, &index, 1, BasicSuite(), &filter->callbacks,
               &filter->info);
}

prSuiteError StopGpuFilter(const PluginLibrary& plugin) {
  auto entry = reinterpret_cast<PrGPUFilterEntry>(plugin.gpuFilterEntry);
  if (!entry) return suiteError_Fail;
  int32_t index = 0;
  // 0 marks shutdown, with no filter to fill.
  return entry(PrSDKGPUFilterInterfaceVersion, &index, 0, BasicSuite(), nullptr, nullptr);
}

int32_t AddGpuTransitionNode(EffectInstance& effect, PrTime duration, int32_t inputA,
                             int32_t inputB) {
  const int32_t node = AddTransitionSegment(effect.instanceId, inputA, inputB);
  // The duration is stored as its decimal text among the node's properties.
  Timeline().nodes[node].properties[kVideoSegmentProperty_Transition_TransitionDuration] =
      std::to_string(duration);
  std::lock_guard<std::mutex> hold(nodesLock);
  // Registered after the duration is set, so GetParam never finds a node without one.
  transitionNodes[node] = &effect;
  return node;
}

void ClearGpuTransitionNodes() {
  std::lock_guard<std::mutex> hold(nodesLock);
  transitionNodes.clear();
}

prSuiteError CreateGpuInstance(GpuTransition* t, EffectInstance& effect, int32_t node,
                               uint32_t deviceIndex) {
  // Set before starting, so the transition names its effect even when starting fails.
  t->effect = &effect;
  const prSuiteError started = StartGpuFilter(*effect.plugin, 0, &t->filter);
  if (started != suiteError_NoError) return started;
  // Reset so no field of an earlier instance reaches the new one.
  t->instance = PrGPUFilterInstance{};
  t->instance.piSuites = BasicSuite();
  t->instance.inTimelineID = effect.timelineId;
  t->instance.inNodeID = node;
  t->instance.inDeviceIndex = deviceIndex;
  const prSuiteError result = t->filter.callbacks.CreateInstance(&t->instance);
  // Any non-negative result counts as created, and only then does DisposeGpuInstance call the
  // dispose callback.
  t->created = result >= 0;
  return result;
}

void DisposeGpuInstance(GpuTransition* t) {
  if (t->created) t->filter.callbacks.DisposeInstance(&t->instance);
  // Cleared so a second dispose, or closing a session twice, does nothing.
  t->created = false;
}

prSuiteError RenderGpuFrame(GpuTransition& t, PrTime clipTime, const PPixHand* frames,
                            size_t frameCount, PPixHand* out, PrTime ticksPerFrame) {
  PrGPUFilterRenderParams params{};
  params.inClipTime = clipTime;
  // Sequence time equals clip time, and the render pixel aspect is fixed at 1:1.
  params.inSequenceTime = clipTime;
  params.inRenderTicksPerFrame = ticksPerFrame;
  params.inRenderPARNum = params.inRenderPARDen = 1.0f;
  return t.filter.callbacks.Render(&t.instance, &params, frames, frameCount, out);
}

bool OpenGpuRenderSession(EffectInstance& effect, PrGPUDeviceFramework framework, bool float32,
                          GpuRenderSession* session, std::string* error) {
  GpuDeviceOptions options;
  options.framework = framework;
  session->format = float32 ? PrPixelFormat_GPU_BGRA_4444_32f : PrPixelFormat_GPU_BGRA_4444_16f;
  const uint64_t frameBytes = uint64_t(effect.layerWidth) * uint64_t(effect.layerHeight) *
                              uint64_t(GpuFrameBytesPerPixel(session->format));
  options.renderBytes = kFramesOfAGpuRender * frameBytes;
  std::string failure;
  session->device = AddGpuDevice(options, &failure);
  if (session->device < 0) {
    *error = failure.empty() ? "no GPU device of that framework on this machine" : failure;
    return false;
  }
  // Uses session->duration, which the caller must have set by now.
  const int32_t node = AddGpuTransitionNode(effect, session->duration);
  const prSuiteError result =
      CreateGpuInstance(&session->transition, effect, node, uint32_t(session->device));
  if (result < 0) {
    const std::string driver = UnloadableDriver(framework);
    *error = "the GPU filter refused the device: " + ApiResultText(result) +
             (driver.empty() ? "" : "; " + driver);
    return false;
  }
  return true;
}

prSuiteError RenderGpuWorlds(GpuRenderSession& session, const World* clipA, const World* clipB,
                             World* output, double progress) {
  // Rounds progress to ticks: 0.25 of a 1000-tick duration renders at tick 250.
  return RenderGpuWorldsAt(session, clipA, clipB, output,
                           PrTime(std::llround(progress * double(session.duration))), 1);
}

prSuiteError RenderGpuWorldsAt(GpuRenderSession& session, const World* clipA, const World* clipB,
                               World* output, PrTime clipTime, PrTime ticksPerFrame,
                               std::string* explained) {
  const int32_t w = output->def.width, h = output->def.height;
  // Every format but 32-bit float is carried as 16-bit halves.
  const bool half = session.format != PrPixelFormat_GPU_BGRA_4444_32f;
  const int32_t bpp = GpuFrameBytesPerPixel(session.format);
  std::vector<uint8_t> picture;
  // The host's own step that failed, and the device's reason: the render callback is then not
  // called, or its frame not read.
  std::string failedStep, reason;
  // A float world's picture in a new device frame: floats as they are, or halves.
  auto toDevice = [&](const World* world) -> PPixHand {
    // An absent clip gives a null frame; after an earlier failure no further frame is made.
    if (!world || !failedStep.empty()) return nullptr;
    // One zeroed buffer serves both clips and then the readback.
    picture.assign(size_t(w) * size_t(h) * size_t(bpp), 0);
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const float*>(world->Row(y));
      uint8_t* out = picture.data() + size_t(y) * size_t(w) * size_t(bpp);
      // Four floats a pixel, so w * 4 values a row, written at a stride of w * bpp bytes.
      for (int32_t i = 0; i < w * 4; ++i) {
        if (half) {
          const uint16_t value = FloatToHalf(row[i]);
          std::memcpy(out + i * 2, &value, 2);
        } else {
          std::memcpy(out + i * 4, &row[i], 4);
        }
      }
    }
    PPixHand frame = NewGpuFrame(uint32_t(session.device), session.format, w, h, 0, &reason);
    GpuFrameInfo* info = FindGpuFrame(frame);
    if (!info) {
      failedStep = "make a device frame for a clip";
    } else if (!WriteGpuFrame(frame, picture.data(), w * bpp, &reason)) {
      failedStep = "copy a clip into its device frame";
    } else {
      // The output frame takes its aspect from the inputs, so each input carries the session's.
      info->aspectNumerator = session.aspectNumerator;
      info->aspectDenominator = session.aspectDenominator;
      info->fieldOrder = session.fieldOrder;
    }
    // Returned even after a failure so that it is still disposed of below.
    return frame;
  };
  PPixHand frames[2] = {toDevice(clipA), toDevice(clipB)};
  PPixHand out = nullptr;
  prSuiteError result = suiteError_Fail;
  // Taken before rendering, so only refusals during this render are blamed.
  const int refusedBefore = RefusedFrames().count;
  if (failedStep.empty())
    result = RenderGpuFrame(session.transition, clipTime, frames, 2, &out, ticksPerFrame);
  const FrameRefusals refused = RefusedFrames();
  // Read back only on success with an output frame; otherwise output is left as it was.
  if (result == suiteError_NoError && out) {
    picture.assign(size_t(w) * size_t(h) * size_t(bpp), 0);
    if (ReadGpuFrame(out, picture.data(), w * bpp, &reason)) {
      for (int32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<float*>(output->Row(y));
        const uint8_t* in = picture.data() + size_t(y) * size_t(w) * size_t(bpp);
        for (int32_t i = 0; i < w * 4; ++i) {
          if (half) {
            uint16_t value = 0;
            std::memcpy(&value, in + i * 2, 2);
            row[i] = HalfToFloat(value);
          } else {
            std::memcpy(&row[i], in + i * 4, 4);
          }
        }
      }
    } else {
      // A failed readback turns a successful render into suiteError_Fail.
      result = suiteError_Fail;
      failedStep = "read the rendered frame back";
    }
  }
  // Explanations in order of precedence: the host's own step, then a refused frame, then an
  // unloadable driver; with none of these, explained is left untouched.
  if (explained && !failedStep.empty()) {
    *explained = "the host could not " + failedStep + (reason.empty() ? "" : ": " + reason);
  } else if (explained && result != suiteError_NoError && refused.count != refusedBefore) {
    *explained = ApiResultText(result) +
                 "; the host could not give the plug-in a frame it asked for" +
                 (refused.lastReason.empty() ? "" : ": " + refused.lastReason);
  } else if (explained && result != suiteError_NoError) {
    PrGPUDeviceInfo device{};
    GetGpuDeviceInfo(uint32_t(session.device), &device);
    const std::string driver = UnloadableDriver(device.outDeviceFramework);
    if (!driver.empty()) *explained = ApiResultText(result) + "; " + driver;
  }
  // All three frames are disposed of on every path.
  DisposeGpuFrame(out);
  DisposeGpuFrame(frames[0]);
  DisposeGpuFrame(frames[1]);
  return result;
}

void CloseGpuRenderSession(GpuRenderSession* session) {
  DisposeGpuInstance(&session->transition);
}

}  // namespace host
