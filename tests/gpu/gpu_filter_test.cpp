// The GPU filter class against the bundled host, with a worker that records its job: the entry
// and its callbacks, the refusals of Initialize, frame dependencies, and the job Render builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "framework/compute/cuda_driver.h"
#include "framework/host/gpu_filter.h"
#include "framework/host/plugin.h"
#include "framework/host/process_state.h"
#include "host/lib/gpu_render.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "host/lib/timeline.h"
#include "tests/fakes/cuda_driver/fake_cuda_control.h"

// Given C linkage so SetUp can store its address as the plug-in library's GPU filter entry,
// through which StartGpuFilter and CreateGpuInstance reach the filter.
extern "C" prSuiteError xGPUFilterEntry(uint32_t, int32_t*, int32_t, SPBasicSuite*, PrGPUFilter*,
                                        PrGPUFilterInfo*);

namespace {

// What the worker of this test's plug-in saw.
int workerRuns = 0;
// Copy of the last job the worker received; each Render that reaches the worker overwrites it, so
// checks read only the most recent render.
MyGPUThreadInData seen{};
bool mutexHeldDuringWorker = false;
// Exclusive-access counts of the job's device as seen from inside the worker; the access test
// compares them with the counts after Render returns.
host::ExclusiveAccessCounts accessDuringWorker{};

// Serves as the GPU worker of ThisPlugin: it counts runs, keeps the job and probes, while the job
// runs, whether RenderMutex is taken and what exclusive access the job's device has. A null job is
// ignored and not counted.
void RecordingGpuWorker(MyGPUThreadInData* job) {
  if (!job) return;
  ++workerRuns;
  seen = *job;
  // A failed try_lock means the render path holds the mutex; a successful one took it here, and
  // the next line gives it back at once, so the probe leaves the mutex as it was.
  mutexHeldDuringWorker = !RenderMutex.try_lock();
  if (!mutexHeldDuringWorker) RenderMutex.unlock();
  accessDuringWorker = host::ExclusiveAccessOf(uint32_t(job->deviceIndex));
}

// Fills the description's CPU worker slot; it does nothing, and no test here expects it to run.
int NoAeWorker(MyThreadInData*, int) { return 0; }

constexpr EffectCommand kCommands[] = {{PF_Cmd_ABOUT, nullptr, nullptr}};
// Passed in the description and, less one, to InputFrameDependencies; SetUp puts the Input layer
// parameter at index 6 of effect.params.
constexpr int32_t kInput = 6;

}  // namespace

// The description the framework reads for this test's plug-in; its last two members put NoAeWorker
// and RecordingGpuWorker in the worker slots, which is how Render jobs reach the recording worker.
const PluginDescription ThisPlugin = {
    0,       {3, 6, 4}, "Veltro 4", "/updates/NX4V3.ver", 0, 0, kCommands, 0, kInput, 7, 8,
    NoAeWorker, RecordingGpuWorker};

namespace {

// A float-slider parameter with only its type and value set; SetUp uses it for Start and End,
// which the completion test changes per case.
PF_ParamDef Slider(double value) {
  PF_ParamDef p{};
  p.param_type = PF_Param_FLOAT_SLIDER;
  p.u.fs_d.value = value;
  return p;
}

// Gives every test a fresh host, timeline, device list, fake CUDA driver and flag state, then a
// plug-in library and effect instance wired to xGPUFilterEntry; Create, Frame and Render wrap the
// host calls around the single transition member.
class GpuFilterTest : public testing::Test {
 protected:
  void SetUp() override {
    // The CUDA binding of this test's filter finds the test driver.
    setenv(CudaDriverLibraryVariable, KELDA_FAKE_CUDA_PATH, 1);
    // The resets come after the variable is set and before any device is added, so device indices
    // and suite counts start from nothing in every test.
    host::ResetHost();
    host::ResetTimeline();
    host::ClearGpuTransitionNodes();
    host::ResetGpuDevices();
    FakeCudaReset();
    // Globals the filter reads; InitializeTest sets GpuDisabledFlag and the realtime test sets
    // RealtimeRenderFlag, so both go back to 0 here.
    GpuDisabledFlag = 0;
    RealtimeRenderFlag = 0;
    workerRuns = 0;
    // Cleared so that a test expecting no job cannot see one left by an earlier test.
    seen = MyGPUThreadInData{};
    plugin.gpuFilterEntry = reinterpret_cast<void*>(&xGPUFilterEntry);
    effect.plugin = &plugin;
    // Own layer, group start, Start, End, group end, one own row, Input.
    effect.params = {PF_ParamDef{}, PF_ParamDef{}, Slider(0), Slider(100),
                     PF_ParamDef{}, PF_ParamDef{}, PF_ParamDef{}};
    // Index 6 becomes a layer parameter, the Input that the comment above lists last.
    effect.params[6].param_type = PF_Param_LAYER;
  }
  // The instance is disposed while its device still exists, and only then are devices dropped;
  // after both, every suite the filter acquired must be released.
  void TearDown() override {
    host::DisposeGpuInstance(&transition);
    host::ResetGpuDevices();
    EXPECT_EQ(host::OutstandingSuites(), 0) << "the filter releases what it acquired";
  }

  // Adds a device with the given framework and minimum flag and returns its index; tests assert
  // that the index is not negative before using it.
  int32_t Device(PrGPUDeviceFramework framework, bool meetsMinimum = true) {
    return host::AddGpuDevice({framework, meetsMinimum, false, 0});
  }

  // Adds a transition node with the current duration and the two input flags, remembers it in node
  // for the job's nodeId check, and returns the create-instance result; a changed duration only
  // takes effect through a new Create.
  prSuiteError Create(uint32_t device, int32_t inputA = 0, int32_t inputB = 0) {
    node = host::AddGpuTransitionNode(effect, duration, inputA, inputB);
    return host::CreateGpuInstance(&transition, effect, node, device);
  }

  // A device frame of the given format and size; rowBytes is passed on unchanged, so a test can
  // give a pitch wider than the row.
  PPixHand Frame(uint32_t device, PrPixelFormat format, int32_t width = 8, int32_t height = 4,
                 int32_t rowBytes = 0) {
    return host::NewGpuFrame(device, format, width, height, rowBytes);
  }

  // count lets a test hand over fewer than the two frames that the array always holds.
  prSuiteError Render(PPixHand a, PPixHand b, PrTime clipTime, PPixHand* out,
                      size_t count = 2) {
    const PPixHand frames[2] = {a, b};
    return host::RenderGpuFrame(transition, clipTime, frames, count, out);
  }

  host::PluginLibrary plugin;
  host::EffectInstance effect;
  host::GpuTransition transition;
  PrTime duration = 1000;
  int32_t node = 0;
};

// The entry hands out filter index 0 with interface version 1, an empty match name and both
// callbacks; index 1 is refused with InvalidParms, so exactly one filter is registered.
TEST_F(GpuFilterTest, EntryRegistersOneFilter) {
  host::GpuFilter filter;
  ASSERT_EQ(host::StartGpuFilter(plugin, 0, &filter), suiteError_NoError);
  EXPECT_EQ(filter.info.outInterfaceVersion, 1u);
  EXPECT_STREQ(filter.info.outMatchName, "");
  EXPECT_NE(filter.callbacks.CreateInstance, nullptr);
  EXPECT_NE(filter.callbacks.Render, nullptr);
  EXPECT_EQ(host::StartGpuFilter(plugin, 1, &filter), suiteError_InvalidParms);
  EXPECT_EQ(host::StopGpuFilter(plugin), suiteError_NoError);
}

// Each value but None names one condition that must make Initialize fail.
enum class Refusal { None, Disabled, DeviceIndex12, NoTransitionSuite, OldCuda, OtherFramework };

struct InitializeCase {
  const char* name;
  PrGPUDeviceFramework framework;
  Refusal refusal;
};

// Three frameworks are accepted, PrGPUDeviceFramework(3) is one outside them, and each refusal is
// tried on a framework it can apply to.
constexpr InitializeCase InitializeCases[] = {
    {"CudaAccepted", PrGPUDeviceFramework_CUDA, Refusal::None},
    {"OpenClAccepted", PrGPUDeviceFramework_OpenCL, Refusal::None},
    {"MetalAccepted", PrGPUDeviceFramework_Metal, Refusal::None},
    {"DisabledGpu", PrGPUDeviceFramework_Metal, Refusal::Disabled},
    {"DeviceIndex12", PrGPUDeviceFramework_Metal, Refusal::DeviceIndex12},
    {"NotATransition", PrGPUDeviceFramework_CUDA, Refusal::NoTransitionSuite},
    {"CudaDriver5049", PrGPUDeviceFramework_CUDA, Refusal::OldCuda},
    {"OtherFramework", PrGPUDeviceFramework(3), Refusal::OtherFramework},
};

class InitializeTest : public GpuFilterTest, public testing::WithParamInterface<InitializeCase> {};

// Arranges only the single refusal of its case, then expects Create to fail, transition.created to
// stay false and no private plug-in data to be set exactly when a refusal was arranged.
TEST_P(InitializeTest, RefusesExactlyItsCases) {
  const InitializeCase& c = GetParam();
  int32_t device = Device(c.framework);
  ASSERT_GE(device, 0);
  // 5050 is the lowest accepted driver version (see CudaDriverFrom5050On), so only the OldCuda
  // case sees a driver one below it.
  FakeCudaSetDriverVersion(c.refusal == Refusal::OldCuda ? 5049 : 5050);
  if (c.refusal == Refusal::Disabled) GpuDisabledFlag = 1;
  if (c.refusal == Refusal::NoTransitionSuite) host::SetSuiteMissing(kPFTransitionSuite);
  // Device hands out rising indices; adding devices until one reaches 12 puts the instance on
  // device 12, one past the last accepted index 11.
  if (c.refusal == Refusal::DeviceIndex12) {
    while (device < 12) device = Device(c.framework);
  }
  const prSuiteError result = Create(uint32_t(device));
  EXPECT_EQ(result, c.refusal == Refusal::None ? suiteError_NoError : suiteError_Fail);
  EXPECT_EQ(transition.created, c.refusal == Refusal::None);
  EXPECT_EQ(transition.instance.ioPrivatePluginData != nullptr, c.refusal == Refusal::None);
}

// Each instance is named after its case, so a failure reads as, for example,
// Cases/InitializeTest.RefusesExactlyItsCases/CudaDriver5049.
INSTANTIATE_TEST_SUITE_P(Cases, InitializeTest, testing::ValuesIn(InitializeCases),
                         [](const testing::TestParamInfo<InitializeCase>& info) {
                           return std::string(info.param.name);
                         });

// The other side of DeviceIndex12: devices are added until index 11, which Create still accepts.
TEST_F(GpuFilterTest, DeviceIndex11IsTheLastAccepted) {
  int32_t device = 0;
  while (device < 11) device = Device(PrGPUDeviceFramework_Metal);
  EXPECT_EQ(Create(uint32_t(device)), suiteError_NoError);
}

// The flag is set before Create, and the created instance reports outIsRealtime as 1.
TEST_F(GpuFilterTest, RealtimeAnswerFollowsTheMarkerFlag) {
  RealtimeRenderFlag = 1;
  ASSERT_EQ(Create(Device(PrGPUDeviceFramework_Metal)), suiteError_NoError);
  EXPECT_EQ(transition.instance.outIsRealtime, 1);
}

// Reads the OpenCL version through the device handle the host fills in; the test device reports a
// version that passes, and a null handle makes the check fail.
TEST_F(GpuFilterTest, OpenClVersionIsReadFromTheDevice) {
  OrvaneGPUtransition filter;
  const int32_t device = Device(PrGPUDeviceFramework_OpenCL);
  ASSERT_GE(device, 0);
  ASSERT_TRUE(host::GetGpuDeviceInfo(uint32_t(device), &filter.deviceInfo));
  EXPECT_EQ(CheckOpenClVersion(filter), suiteError_NoError) << "PoCL reports OpenCL 1.2 or later";
  filter.deviceInfo.outDeviceHandle = nullptr;  // a device that answers nothing
  EXPECT_EQ(CheckOpenClVersion(filter), suiteError_Fail);
}

// Texts from OpenCL 1.1 upward pass; 1.0, 1.09 (treated as below 1.1), an empty text, another API
// name and a non-numeric version are refused.
TEST(OpenClVersionText, From1Point1On) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {{"OpenCL 1.0 vendor", false}, {"OpenCL 1.1 vendor", true},
               {"OpenCL 2.0 ", true},        {"OpenCL 3.0 PoCL 3.1", true},
               {"OpenCL 1.09 x", false},     {"", false},
               {"CUDA 12.0", false},         {"OpenCL x.y", false}};
  for (const auto& c : cases) EXPECT_EQ(OpenClVersionAccepted(c.text), c.accepted) << c.text;
}

// The fake driver reports each version in turn: 5049 fails while 5050 and 13000 pass, so 5050 is
// the threshold.
TEST_F(GpuFilterTest, CudaDriverFrom5050On) {
  OrvaneGPUtransition filter;
  for (const auto& c : {std::make_pair(5049, suiteError_Fail),
                        std::make_pair(5050, suiteError_NoError),
                        std::make_pair(13000, suiteError_NoError)}) {
    FakeCudaSetDriverVersion(c.first);
    EXPECT_EQ(CheckCudaDriverVersion(filter), c.second) << c.first;
  }
}

// Both callbacks report NotImplemented, and GetFrameDependencies leaves its output alone, so the
// 77 placed in outTrackID survives.
TEST_F(GpuFilterTest, FrameDependenciesAndPrecomputeAreNotImplemented) {
  ASSERT_EQ(Create(Device(PrGPUDeviceFramework_Metal)), suiteError_NoError);
  PrGPUFilterRenderParams params{};
  int32_t query = 0;
  PrGPUFilterFrameDependency dependency{};
  dependency.outTrackID = 77;
  EXPECT_EQ(transition.filter.callbacks.GetFrameDependencies(&transition.instance, &params, &query,
                                                             &dependency),
            suiteError_NotImplemented);
  EXPECT_EQ(dependency.outTrackID, 77) << "nothing filled";
  EXPECT_EQ(transition.filter.callbacks.Precompute(&transition.instance, &params, 0, nullptr),
            suiteError_NotImplemented);
}

TEST_F(GpuFilterTest, OutsideATransitionTheInputLayerNamesTheDependency) {
  // The case of a filter that runs outside a transition (the Dissolve plug-in's class shares
  // this answer): one input frame of the track of the "Input" layer, at the sequence time.
  OrvaneGPUtransition filter;
  // No video segment suite is set, and the answer is still given.
  filter.videoSegmentSuite = nullptr;
  PrGPUFilterRenderParams params{};
  params.inSequenceTime = 4242;
  int32_t query = 5;
  PrGPUFilterFrameDependency dependency{};
  EXPECT_EQ(InputFrameDependencies(filter, &params, &query, &dependency, kInput - 1),
            suiteError_NoError);
  EXPECT_EQ(dependency.outDependencyType, PrGPUDependency_InputFrame);
  EXPECT_EQ(dependency.outSequenceTime, 4242);
  // The query index goes from 5 to 0.
  EXPECT_EQ(query, 0);
}

// Each bad call fails before anything is left behind: a single frame, two null frames, no output
// pointer, or the host refusing to create the output frame.
TEST_F(GpuFilterTest, FewerThanTwoFramesOrNoneFailWithoutOutput) {
  const int32_t device = Device(PrGPUDeviceFramework_Metal);
  ASSERT_EQ(Create(device), suiteError_NoError);
  PPixHand a = Frame(device, PrPixelFormat_GPU_BGRA_4444_32f);
  // Counted after frame a exists, so only frames made by the failing renders would change it.
  const int before = host::OutstandingGpuFrames();
  PPixHand out = nullptr;
  EXPECT_EQ(Render(a, a, 500, &out, 1), suiteError_Fail);
  EXPECT_EQ(Render(nullptr, nullptr, 500, &out), suiteError_Fail);
  EXPECT_EQ(Render(a, a, 500, nullptr), suiteError_Fail) << "no place for the output";
  // From here on the host's CreateGPUPPix answers with failure, so the render cannot make an
  // output frame.
  host::FailCall("CreateGPUPPix", suiteError_Fail);
  EXPECT_EQ(Render(a, a, 500, &out), suiteError_Fail) << "no output frame";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(host::OutstandingGpuFrames(), before);
  // None of these calls reach the worker.
  EXPECT_EQ(workerRuns, 0);
}

// start and end are the Start and End slider values, and completion is the progress the job is
// expected to carry.
struct CompletionCase {
  PrTime clipTime, duration;
  double start, end;
  float completion;
};

// Worked cases: 500 of 1000 is half way, giving 0.5; times before 0 or past the duration give 0
// and 1; with duration 0, time 5 gives 1 and time 0 gives 0. With Start 20 and End 60, half way is
// 20 + 0.5 x 40 = 40, giving 0.4, and the end gives 0.6; reversed Start 70, End 30 at a quarter
// gives 0.3.
TEST_F(GpuFilterTest, CompletionFromClipTimeDurationAndWindow) {
  const CompletionCase cases[] = {
      {500, 1000, 0, 100, 0.5f},   {1500, 1000, 0, 100, 1.0f}, {-10, 1000, 0, 100, 0.0f},
      {5, 0, 0, 100, 1.0f},        {0, 0, 0, 100, 0.0f},       {250, 1000, 70, 30, 0.3f},
      {500, 1000, 20, 60, 0.4f},   {1000, 1000, 20, 60, 0.6f},
  };
  const int32_t device = Device(PrGPUDeviceFramework_Metal);
  PPixHand a = Frame(device, PrPixelFormat_GPU_BGRA_4444_32f);
  for (const CompletionCase& c : cases) {
    duration = c.duration;
    effect.params[2].u.fs_d.value = c.start;
    effect.params[3].u.fs_d.value = c.end;
    // The duration reaches the node only in Create, so each case disposes the instance and makes a
    // new one.
    host::DisposeGpuInstance(&transition);
    ASSERT_EQ(Create(device), suiteError_NoError);
    PPixHand out = nullptr;
    ASSERT_EQ(Render(a, a, c.clipTime, &out), suiteError_NoError);
    EXPECT_FLOAT_EQ(seen.progress, c.completion)
        << c.clipTime << "/" << c.duration << " in " << c.start << ".." << c.end;
    // The output frame of each case is freed, while frame a is reused.
    host::DisposeGpuFrame(out);
  }
}

// Builds a CUDA job from two half-float frames with padded rows and checks the output frame and
// each job field the worker receives.
TEST_F(GpuFilterTest, JobDescribesTheFramesAndTheDevice) {
  const int32_t device = Device(PrGPUDeviceFramework_CUDA);
  ASSERT_EQ(Create(device), suiteError_NoError);
  // 1920-wide half floats with 15872 row bytes: pitch 1984 pixels.
  PPixHand a = Frame(device, PrPixelFormat_GPU_BGRA_4444_16f, 1920, 2, 15872);
  // 16000 row bytes over 8 bytes per pixel give pitch 2000, so each input keeps its own pitch.
  PPixHand b = Frame(device, PrPixelFormat_GPU_BGRA_4444_16f, 1920, 2, 16000);
  // Aspect and field order are set on frame A only; the output carrying them shows they are taken
  // from A.
  host::FindGpuFrame(a)->aspectNumerator = 3;
  host::FindGpuFrame(a)->aspectDenominator = 2;
  host::FindGpuFrame(a)->fieldOrder = prFieldsUpperFirst;
  PPixHand out = nullptr;
  ASSERT_EQ(Render(a, b, 500, &out), suiteError_NoError);
  ASSERT_EQ(workerRuns, 1);
  const host::GpuFrameInfo* made = host::FindGpuFrame(out);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->format, PrPixelFormat_GPU_BGRA_4444_16f);
  EXPECT_EQ(made->width, 1920);
  EXPECT_EQ(made->aspectNumerator, 3u);
  EXPECT_EQ(made->fieldOrder, prFieldsUpperFirst);
  // Half floats give the GL RGBA16F format and 8 bytes per pixel, four 2-byte channels.
  EXPECT_EQ(seen.glInternalFormat, GlRgba16f);
  EXPECT_EQ(seen.bytesPerPixel, 8);
  EXPECT_EQ(seen.pitchA, 1984);
  EXPECT_EQ(seen.pitchB, 2000);
  // The output frame the render made has no padding: its pitch equals the width.
  EXPECT_EQ(seen.pitchOut, 1920);
  EXPECT_EQ(seen.frameA, host::FindGpuFrame(a)->data);
  EXPECT_EQ(seen.frameB, host::FindGpuFrame(b)->data);
  EXPECT_EQ(seen.frameOut, made->data);
  EXPECT_EQ(seen.width, 1920);
  EXPECT_EQ(seen.height, 2);
  EXPECT_FLOAT_EQ(seen.pixelAspect, 1.5f) << "not halved for fields";
  // Both inputs are present and unflagged, so no Missing or Flagged bit is set.
  EXPECT_EQ(seen.flags, 0u);
  EXPECT_EQ(seen.deviceIndex, device);
  EXPECT_EQ(seen.nodeId, node);
  EXPECT_NE(seen.gpuDeviceSuite, nullptr);
  EXPECT_NE(seen.videoSegmentSuite, nullptr);

  // A second render with 32-bit floats overwrites seen and gives RGBA32F with 16 bytes per pixel.
  PPixHand f32 = Frame(device, PrPixelFormat_GPU_BGRA_4444_32f, 8, 4);
  ASSERT_EQ(Render(f32, f32, 500, &out), suiteError_NoError);
  EXPECT_EQ(seen.glInternalFormat, GlRgba32f);
  EXPECT_EQ(seen.bytesPerPixel, 16);
}

// With no frame at index 0, frame B sets the output's format and size, and side A gets a null
// pointer and pitch 0.
TEST_F(GpuFilterTest, FrameZeroAbsentTakesFrameOneAsReference) {
  const int32_t device = Device(PrGPUDeviceFramework_CUDA);
  ASSERT_EQ(Create(device), suiteError_NoError);
  PPixHand b = Frame(device, PrPixelFormat_GPU_BGRA_4444_32f, 6, 5);
  PPixHand out = nullptr;
  ASSERT_EQ(Render(nullptr, b, 500, &out), suiteError_NoError);
  EXPECT_EQ(host::FindGpuFrame(out)->format, PrPixelFormat_GPU_BGRA_4444_32f);
  EXPECT_EQ(seen.width, 6);
  EXPECT_EQ(seen.height, 5);
  EXPECT_EQ(seen.frameA, nullptr);
  EXPECT_EQ(seen.pitchA, 0);
  // Frame B's pitch of 6 equals its width.
  EXPECT_EQ(seen.pitchB, 6);
}

// Each case builds a node with the given input flags: -1 marks that side Missing and withholds its
// frame and pitch even though a frame is passed in, while any other nonzero flag (1, 3) sets
// Flagged and keeps the frame.
TEST_F(GpuFilterTest, InputWalkMarksMissingAndFlaggedInputs) {
  struct WalkCase {
    int32_t inputA, inputB;  // clip node flags, -1: the timeline lacks the input
    uint32_t flags;
    bool frameA, frameB;
  };
  const WalkCase cases[] = {
      {0, 0, 0, true, true},
      {-1, 0, MissingA, false, true},
      {0, -1, MissingB, true, false},
      {1, 0, FlaggedA, true, true},
      {0, 3, FlaggedB, true, true},
      {-1, 1, MissingA | FlaggedB, false, true},
  };
  const int32_t device = Device(PrGPUDeviceFramework_Metal);
  PPixHand a = Frame(device, PrPixelFormat_GPU_BGRA_4444_32f);
  for (const WalkCase& c : cases) {
    host::DisposeGpuInstance(&transition);
    ASSERT_EQ(Create(device, c.inputA, c.inputB), suiteError_NoError);
    PPixHand out = nullptr;
    ASSERT_EQ(Render(a, a, 500, &out), suiteError_NoError);
    EXPECT_EQ(seen.flags, c.flags) << c.inputA << "," << c.inputB;
    EXPECT_EQ(seen.frameA != nullptr, c.frameA);
    EXPECT_EQ(seen.pitchA != 0, c.frameA);
    EXPECT_EQ(seen.frameB != nullptr, c.frameB);
    EXPECT_EQ(seen.pitchB != 0, c.frameB);
    host::DisposeGpuFrame(out);
  }
  // After six walks, every timeline id the input walk took has been given back.
  EXPECT_EQ(host::OutstandingTimelineIds(), 0) << "every input node released";
}

// The worker always runs with RenderMutex held; exclusive access to the device is held during the
// job only for a CUDA device that meets the minimum, and both are let go when Render returns.
TEST_F(GpuFilterTest, WorkerRunsUnderTheMutexWithExclusiveAccessOnQualifiedCuda) {
  struct AccessCase {
    PrGPUDeviceFramework framework;
    bool meetsMinimum;
    int held;
  };
  const AccessCase cases[] = {{PrGPUDeviceFramework_CUDA, true, 1},
                              {PrGPUDeviceFramework_CUDA, false, 0},
                              {PrGPUDeviceFramework_OpenCL, true, 0}};
  for (const AccessCase& c : cases) {
    // Each case adds a further device and moves the instance onto it.
    const int32_t device = Device(c.framework, c.meetsMinimum);
    ASSERT_GE(device, 0);
    host::DisposeGpuInstance(&transition);
    ASSERT_EQ(Create(device), suiteError_NoError);
    PPixHand a = Frame(device, PrPixelFormat_GPU_BGRA_4444_32f);
    PPixHand out = nullptr;
    ASSERT_EQ(Render(a, a, 500, &out), suiteError_NoError);
    EXPECT_TRUE(mutexHeldDuringWorker);
    EXPECT_EQ(accessDuringWorker.held, c.held);
    EXPECT_EQ(host::ExclusiveAccessOf(device).held, 0) << "released after the worker";
    // try_lock must succeed now; the unlock leaves the mutex free for the next case and test.
    EXPECT_TRUE(RenderMutex.try_lock()) << "released after the worker";
    RenderMutex.unlock();
  }
}

}  // namespace
