// The effect-API render command against the bundled host: the job it hands to the worker, its
// substitutes, its failures, and the timeline walk's flags.
#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <cstring>
#include <vector>

#include "framework/host/entry.h"
#include "framework/host/render_job.h"
#include "host/lib/host_calls.h"
#include "host/lib/render.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"
#include "host/lib/timeline.h"

namespace {

// What the worker of this test's plug-in saw.
int workerRuns = 0;
// Holds a copy of the last job the worker received. It persists between renders within a test and
// is zeroed in SetUp, so a render that never reaches the worker leaves the previous test's values
// out.
MyThreadInData seen{};
std::thread::id workerThread;

// Records the job instead of rendering, so the tests see exactly what RenderFrame prepared. A null
// job returns at once without being counted.
int RecordingWorker(MyThreadInData* job, int) {
  if (!job) return 0;
  ++workerRuns;
  seen = *job;
  workerThread = std::this_thread::get_id();
  return 0;
}

void NoGpuWorker(MyGPUThreadInData*) {}

// The command table holds only PF_Cmd_RENDER. No global or params setup runs, so the fixture
// builds the parameter array itself.
constexpr EffectCommand kCommands[] = {{PF_Cmd_RENDER, RenderFrame, nullptr}};
// Index of the Input layer in the params vector built in SetUp, where entry 5 is a PF_Param_LAYER.
constexpr int32_t kInput = 5;

}  // namespace

// The entry of kelda_entry, linked into this test in place of a plug-in library.
extern "C" PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                             PF_ParamDef* params[], PF_LayerDef* output, void* extra);

// A description for the framework's entry point, which is linked directly into this test. Its
// input index 5, update button 6 and parameter count 7 take the same places as in the pass-through
// plug-in's description.
const PluginDescription ThisPlugin = {
    0, {3, 6, 4}, "Veltro 4", "/updates/NX4V3.ver", 0, 0, kCommands, CountOf(kCommands),
    kInput, 6, 7, RecordingWorker, NoGpuWorker};

namespace {

// A zeroed parameter with only its type set. Values such as Start and End are written afterwards
// through SetStartEnd.
PF_ParamDef Param(PF_ParamType type) {
  PF_ParamDef p{};
  p.param_type = type;
  return p;
}

class RenderFrameTest : public testing::Test {
 protected:
  static constexpr int32_t W = 16, H = 8;

  // Resets host call counts, the timeline and the worker record, so each test counts calls and
  // reads the job from a clean start.
  void SetUp() override {
    host::ResetHost();
    host::ResetTimeline();
    workerRuns = 0;
    seen = MyThreadInData{};
    library.effectMain = EffectMain;
    instance.plugin = &library;
    instance.instanceId = 42;
    // Layout read by RenderFrame: 0 is a layer, 1 a group start, 2 and 3 are the Start and End
    // sliders, 4 the group end, and 5 the Input layer.
    instance.params = {Param(PF_Param_LAYER), Param(PF_Param_GROUP_START),
                       Param(PF_Param_FLOAT_SLIDER), Param(PF_Param_FLOAT_SLIDER),
                       Param(PF_Param_GROUP_END), Param(PF_Param_LAYER)};
    // A window of 0 to 100 maps progress onto completion unchanged; for example, 50 of 100 gives
    // 0.5.
    SetStartEnd(0, 100);
    host::MakeWorld(&clipA, W, H, PrPixelFormat_BGRA_4444_8u);
    host::MakeWorld(&clipB, W, H, PrPixelFormat_BGRA_4444_8u);
    host::MakeWorld(&output, W, H, PrPixelFormat_BGRA_4444_8u);
  }

  // Runs after every test, including those whose render fails, so each failure path must also
  // release its suites, substitutes and timeline ids.
  void TearDown() override {
    EXPECT_EQ(host::OutstandingSuites(), 0) << "every suite acquired was released";
    EXPECT_EQ(host::OutstandingAllocations(), 0) << "every substitute was freed";
    EXPECT_EQ(host::OutstandingTimelineIds(), 0) << "every node and segment list released";
  }

  void SetStartEnd(double start, double end) {
    instance.params[2].u.fs_d.value = start;
    instance.params[3].u.fs_d.value = end;
  }

  // Passing false for a clip hands RenderFrame a null world for it, which the tests use to force a
  // substitute.
  PF_Err Render(const host::RenderTime& time = host::TimeAtProgress(0.5), bool withA = true,
                bool withB = true) {
    return host::RenderEffectFrame(instance, withA ? &clipA : nullptr, withB ? &clipB : nullptr,
                                   &output, time);
  }

  host::PluginLibrary library;
  host::EffectInstance instance;
  host::World clipA, clipB, output;
};

struct ProgressCase {
  int32_t current, total;
  double start, end;
  float completion;
};

// Worked cases. Progress is clamped to 0..1 and then placed in the window Start..End, read in
// percent. For 50/100 with 20..60: 0.5 gives 20 + 0.5 × 40 = 40, so 0.4. For 150/100: 150 clamps
// to 1, giving 100, so 1.0. With Start 30 above End 20 the window is 20..20, giving 0.2 at any
// progress. Total 0 gives progress 0, so Start's 10 yields 0.1.
const ProgressCase kProgress[] = {
    {50, 100, 0, 100, 0.5f},
    {150, 100, 0, 100, 1.0f},   // past the end: clamped before the window
    {-10, 100, 0, 100, 0.0f},
    {50, 100, 30, 20, 0.2f},    // Start above End takes End's value
    {90, 100, 30, 20, 0.2f},
    {50, 100, 20, 60, 0.4f},
    {0, 0, 10, 60, 0.1f},       // a transition of no length starts at Start
};

TEST_F(RenderFrameTest, ProgressIsClampedAndMappedIntoTheStartEndWindow) {
  for (const ProgressCase& c : kProgress) {
    SetStartEnd(c.start, c.end);
    host::RenderTime time;
    time.current = c.current;
    time.total = c.total;
    ASSERT_EQ(Render(time), PF_Err_NONE);
    // The worker records each render's job, so seen holds this case's completion even though the
    // loop renders several frames.
    EXPECT_FLOAT_EQ(seen.progress, c.completion) << c.current << "/" << c.total;
  }
}

TEST_F(RenderFrameTest, FieldRenderingHalvesThePixelAspect) {
  host::RenderTime time = host::TimeAtProgress(0.5);
  // An upper-field frame halves the default aspect to 0.5; a full frame passes 4/3 through as it
  // stands.
  time.field = PF_Field_UPPER;
  ASSERT_EQ(Render(time), PF_Err_NONE);
  EXPECT_EQ(seen.pixelAspect, 0.5f);
  time.field = PF_Field_FRAME;
  time.pixelAspect = {4, 3};
  ASSERT_EQ(Render(time), PF_Err_NONE);
  EXPECT_EQ(seen.pixelAspect, 4.0f / 3.0f);
}

TEST_F(RenderFrameTest, JobDescribesTheThreeFrames) {
  ASSERT_EQ(Render(), PF_Err_NONE);
  EXPECT_EQ(workerRuns, 1);
  EXPECT_NE(workerThread, std::this_thread::get_id()) << "the worker runs on a thread of its own";
  EXPECT_EQ(seen.dataA, clipA.def.data);
  EXPECT_EQ(seen.dataB, clipB.def.data);
  EXPECT_EQ(seen.dataOut, output.def.data);
  EXPECT_EQ(seen.rowBytesOut, W * 4);
  EXPECT_EQ(seen.width, W);
  EXPECT_EQ(seen.height, H);
  // No timeline segments are added, so the walk sets no Missing or Flagged bits.
  EXPECT_EQ(seen.flags, 0u);
  EXPECT_EQ(seen.pixelFormat, PrPixelFormat_BGRA_4444_8u);
  EXPECT_NE(seen.params, nullptr);
  // Only the Input layer goes through checkout and checkin. Clip A is taken without a checkout,
  // and clip B comes from the checked-out Input.
  EXPECT_EQ(host::CallCount("checkout_param"), 1);
  EXPECT_EQ(host::CallCount("checkin_param"), 1);
}

TEST_F(RenderFrameTest, RowsRunningUpwardsArePassedFromTheirLowestRow) {
  // Both worlds store rows upwards with negative row bytes. The worker gets the lowest row in
  // memory and a positive stride: W × 4, or W × 4 + 8 = 72 for clip A, which has 8 bytes of
  // padding.
  host::MakeWorld(&output, W, H, PrPixelFormat_BGRA_4444_8u, 0, true);
  host::MakeWorld(&clipA, W, H, PrPixelFormat_BGRA_4444_8u, 8, true);
  ASSERT_EQ(Render(), PF_Err_NONE);
  EXPECT_EQ(seen.rowBytesOut, W * 4);
  EXPECT_EQ(seen.dataOut, output.memory.data());
  EXPECT_EQ(seen.rowBytesA, W * 4 + 8);
  EXPECT_EQ(seen.dataA, clipA.memory.data());
}

TEST_F(RenderFrameTest, EmptyLayersGetSubstitutesOfTheOutputSize) {
  // With both clips null, each gets a substitute of the output size at 16 bytes per pixel (W × 16
  // = 256 row bytes), 16-byte aligned. Each substitute costs one NewPtr and one PrDisposePtr.
  ASSERT_EQ(Render(host::TimeAtProgress(0.5), false, false), PF_Err_NONE);
  EXPECT_EQ(seen.flags, uint32_t(MissingA | MissingB));
  for (const void* data : {seen.dataA, seen.dataB}) {
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  }
  EXPECT_EQ(seen.rowBytesA, W * 16);
  EXPECT_EQ(seen.rowBytesB, W * 16);
  EXPECT_EQ(host::CallCount("NewPtr"), 2);
  EXPECT_EQ(host::CallCount("PrDisposePtr"), 2);
}

TEST_F(RenderFrameTest, AWorldWithoutRowsOrSizeIsEmpty) {
  for (auto empty :
       {+[](PF_LayerDef& w) { w.rowbytes = 0; }, +[](PF_LayerDef& w) { w.width = 0; },
        +[](PF_LayerDef& w) { w.height = 0; }, +[](PF_LayerDef& w) { w.data = nullptr; }}) {
    // The world is rebuilt on every pass because each lambda spoils a different field of clip B,
    // and each spoiled field alone must make B count as empty.
    host::MakeWorld(&clipB, W, H, PrPixelFormat_BGRA_4444_8u);
    empty(clipB.def);
    ASSERT_EQ(Render(), PF_Err_NONE);
    EXPECT_EQ(seen.flags, uint32_t(MissingB));
    EXPECT_NE(seen.dataB, clipB.def.data);
  }
}

TEST_F(RenderFrameTest, NoMemoryForASubstituteRendersNothing) {
  // Fails the first allocation. Clip B's substitute is requested before clip A's, so the render
  // stops after a single NewPtr call.
  host::FailCall("NewPtr", 0);
  std::vector<uint8_t> before = output.memory;
  EXPECT_EQ(Render(host::TimeAtProgress(0.5), false, false), PF_Err_OUT_OF_MEMORY);
  EXPECT_EQ(workerRuns, 0);
  EXPECT_EQ(host::CallCount("NewPtr"), 1) << "clip A gets no substitute after B's failed";
  EXPECT_EQ(host::CallCount("AcquireVideoSegmentsID"), 0) << "no walk";
  EXPECT_EQ(output.memory, before);
  // The Input layer is still checked in on this early return.
  EXPECT_EQ(host::CallCount("checkin_param"), 1);
}

// A substitute that cannot be had is no memory, like a failed allocation: without the memory
// manager suite, or for an output whose substitute size does not fit the allocator's 32-bit size
// ((16384 x 16384 + 2) x 16 bytes is 2^32 + 32) or whose row bytes do not fit 32 bits (2^27 pixels
// of 16 bytes). Nothing is allocated with a cut-down size, nothing is rendered.
TEST_F(RenderFrameTest, SubstitutesThatCannotBeMadeRenderNothing) {
  struct Case {
    const char* what;
    int32_t width, height;
    bool memorySuite;
  };
  const Case cases[] = {
      {"no memory manager suite", W, H, false},
      {"a size past 32 bits", 16384, 16384, true},
      {"row bytes past 32 bits", 1 << 27, 1, true},
  };
  // Captured once: across all three cases the output's pixels must stay untouched.
  const std::vector<uint8_t> before = output.memory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A reset per case keeps the call counts per case. The memory suite is then removed only for
    // the case that needs it removed.
    host::ResetHost();
    host::SetSuiteMissing(kPrSDKMemoryManagerSuite, 0, !c.memorySuite);
    // Only the size is read before the substitutes fail; the pixels are never reached.
    output.def.width = c.width;
    output.def.height = c.height;
    // Clip B is null, so a substitute is needed and the failure path is taken.
    EXPECT_EQ(Render(host::TimeAtProgress(0.5), true, false), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(workerRuns, 0);
    EXPECT_EQ(host::CallCount("NewPtr"), 0);
    EXPECT_EQ(host::CallCount("AcquireVideoSegmentsID"), 0) << "no walk";
    EXPECT_EQ(host::CallCount("checkin_param"), 1);
  }
  EXPECT_EQ(output.memory, before);
}

// A host that offers no checkout and checkin callbacks: Input is taken as empty and stands in
// by a substitute; the frame is rendered.
TEST_F(RenderFrameTest, WithoutLayerCallbacksInputIsMissing) {
  // Without the callbacks, clip A is still passed directly. Only B, which comes from the Input
  // layer, is substituted, so a single NewPtr is counted.
  host::Settings().layerCallbacksPresent = false;
  ASSERT_EQ(Render(), PF_Err_NONE);
  EXPECT_EQ(workerRuns, 1);
  EXPECT_EQ(seen.flags, uint32_t(MissingB));
  EXPECT_EQ(seen.dataA, clipA.def.data);
  EXPECT_NE(seen.dataB, nullptr);
  EXPECT_EQ(host::CallCount("NewPtr"), 1);
}

TEST_F(RenderFrameTest, OutsidePremiereNothingIsRendered) {
  // Without the video segment suite, the render returns suiteError_Fail, the worker is never
  // called, and the output stays untouched.
  host::SetSuiteMissing(kPrSDKVideoSegmentSuite);
  std::vector<uint8_t> before = output.memory;
  EXPECT_EQ(Render(host::TimeAtProgress(0.5), true, false), suiteError_Fail);
  EXPECT_EQ(workerRuns, 0);
  EXPECT_EQ(output.memory, before);
}

TEST_F(RenderFrameTest, MissingPixelFormatSuiteFailsWithTheHostMessage) {
  // The missing pixel format suite is reported through the host's message and the display-error
  // flag, as well as through the returned error.
  host::SetSuiteMissing(kPFPixelFormatSuite);
  EXPECT_EQ(Render(host::TimeAtProgress(0.5), true, false), A_Err_MISSING_SUITE);
  EXPECT_EQ(workerRuns, 0);
  EXPECT_STREQ(instance.outData.return_msg, "Not able to acquire AEFX Suite.");
  EXPECT_TRUE(instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
}

TEST_F(RenderFrameTest, UnansweredPixelFormatReachesTheWorkerAsInvalid) {
  // The final false makes the host leave the pixel format question unanswered. RenderFrame still
  // runs the worker and passes PrPixelFormat_Invalid, leaving the decision to the worker.
  ASSERT_EQ(host::RenderEffectFrame(instance, &clipA, &clipB, &output, host::TimeAtProgress(0.5),
                                    false),
            PF_Err_NONE);
  EXPECT_EQ(seen.pixelFormat, PrPixelFormat_Invalid);
}

TEST_F(RenderFrameTest, FailingCheckoutGivesAnEmptyInputLayer) {
  // A failed checkout is not a render error; it only marks the Input layer missing.
  host::FailCall("checkout_param", PF_Err_BAD_CALLBACK_PARAM);
  ASSERT_EQ(Render(), PF_Err_NONE);
  EXPECT_EQ(seen.flags, uint32_t(MissingB));
}

// Frames the worker would read past their end are never handed to it as they are.
TEST_F(RenderFrameTest, FramesThatCannotHoldTheOutputAreNotRead) {
  host::MakeWorld(&clipA, W - 1, H, PrPixelFormat_BGRA_4444_8u);  // narrower than the output
  host::MakeWorld(&clipB, W, H, PrPixelFormat_BGRA_4444_8u);
  // W × 2 = 32 row bytes are less than the output's W × 4 = 64. Both clips are flagged missing,
  // yet, unlike with empty layers, no NewPtr call is counted.
  clipB.def.rowbytes = W * 2;  // rows shorter than the output's
  ASSERT_EQ(Render(), PF_Err_NONE);
  EXPECT_EQ(seen.flags, uint32_t(MissingA | MissingB));
  EXPECT_EQ(host::CallCount("NewPtr"), 0);

  host::MakeWorld(&clipA, W, H, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&clipB, W, H, PrPixelFormat_BGRA_4444_8u);
  // INT_MIN has no positive counterpart in int32, so no row stride can be taken from it, and the
  // worker is handed no output data.
  output.def.rowbytes = INT_MIN;
  ASSERT_EQ(Render(), PF_Err_NONE);
  EXPECT_EQ(seen.dataOut, nullptr) << "an output the worker leaves alone";
}

// --- The timeline walk --------------------------------------------------------------------

struct WalkCase {
  const char* name;
  void (*build)();
  uint32_t flags;
};

// The walk only considers segments whose runtime instance id matches instance 42. In
// AddTransitionSegment's input arguments, -1 marks an absent input, and a value with bit 0 set
// marks it flagged: 1 and 3 flag, 2 does not. Matching segments OR their flags together.
const WalkCase kWalks[] = {
    {"NoSegments", [] {}, 0},
    {"BothInputsPresent", [] { host::AddTransitionSegment(42); }, 0},
    {"SecondInputAbsent", [] { host::AddTransitionSegment(42, 0, -1); }, MissingB},
    {"FirstInputAbsent", [] { host::AddTransitionSegment(42, -1, 0); }, MissingA},
    {"BothFlagged", [] { host::AddTransitionSegment(42, 1, 3); }, FlaggedA | FlaggedB},
    {"OnlyBitZeroCounts", [] { host::AddTransitionSegment(42, 2, 0); }, 0},
    {"AnotherInstance", [] { host::AddTransitionSegment(7, -1, -1); }, 0},
    {"SegmentsAddUp",
     [] {
       host::AddTransitionSegment(42, 1, 0);
       host::AddTransitionSegment(42, 0, -1);
     },
     FlaggedA | MissingB},
    {"ThirdInputCountsAsSecond",
     [] {
       const int32_t t = host::AddTransitionSegment(42);
       // A third input on a segment whose two default inputs are both present turns the result
       // into MissingB.
       host::Timeline().nodes[t].inputs.push_back(0);
     },
     MissingB},
    {"IdWithBlanksAndSign",
     [] {
       const int32_t t = host::AddTransitionSegment(42, -1, 0);
       // The id "  +42xyz", with leading blanks, a sign and trailing text, still matches instance
       // 42, so this segment's absent first input is reported.
       host::Timeline().nodes[t].properties[kVideoSegmentProperty_Transition_RuntimeInstanceID] =
           "  +42xyz";
     },
     MissingA},
    {"UnreadableId",
     [] {
       const int32_t t = host::AddTransitionSegment(42, -1, 0);
       // Without the id property the segment matches no instance and sets no flags, even though
       // its first input is absent.
       host::Timeline().nodes[t].properties.clear();
     },
     0},
    {"NotUnderACompositor",
     [] {
       const int32_t t = host::AddTransitionSegment(42, -1, -1);
       // Replaces the last listed segment with the transition node itself, so the node is not
       // found under a compositor and its absent inputs count for nothing.
       host::Timeline().segments.back() = t;
     },
     0},
};

class TimelineWalkTest : public RenderFrameTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(TimelineWalkTest, FlagsTheTransitionInputs) {
  GetParam().build();
  // Clips A and B are real worlds here, so any Missing bit must come from the timeline walk alone.
  ASSERT_EQ(Render(), PF_Err_NONE);
  EXPECT_EQ(seen.flags, GetParam().flags);
  // Substitutes are decided by the worlds alone.
  EXPECT_EQ(seen.dataA, clipA.def.data);
  EXPECT_EQ(seen.dataB, clipB.def.data);
}

// Names each instance after the case's name field, so a failure reports which timeline it was.
INSTANTIATE_TEST_SUITE_P(Timelines, TimelineWalkTest, testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
