// The command-line host as a user drives it: it asks each plug-in only for pixel formats the
// plug-in takes, renders the frames of a timeline at the times the editor gives them (so a strobe
// holds its pictures on every path), says what the loaded plug-in does with a smaller clip B,
// answers bad input with a message and a non-zero exit, and ends a command that fails in a way
// no code expects in its own words.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/lib/frame_files.h"
#include "tests/host/host_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<uint8_t> Picture(const host::World& w) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < w.def.height; ++y)
    bytes.insert(bytes.end(), w.Row(y), w.Row(y) + w.RowBytesUsed());
  return bytes;
}

// The picture of a frame file, in `format`.
std::vector<uint8_t> Read(const std::string& path, PrPixelFormat format,
                          host::World* world = nullptr) {
  host::World read;
  if (!world) world = &read;
  std::string error;
  EXPECT_TRUE(host::ReadFrameFile(path, format, world, &error)) << error;
  return Picture(*world);
}

// Without --float the Dissolve plug-in, which takes only float frames, renders in float and the
// 8-bit file holds that picture: handed 8-bit frames, which it ignores, it would leave the output
// untouched and transparent.
TEST(CliTest, DissolveWithoutFloatWritesItsFloatPictureInEightBits) {
  const TempFolder temp;
  const std::string dir = temp.path + "/";
  const std::string common =
      "render " + Plugin("AE_Kelda_Dissolve") + " --size 96x54 --progress 0.4";
  const HostRun eight = RunHostCommandLine(common + " --out " + dir + "dissolve.png");
  ASSERT_EQ(eight.exitCode, 0) << eight.output;
  EXPECT_NE(eight.output.find("Kelda Dissolve takes only 32-bit float frames"), std::string::npos)
      << eight.output;
  const HostRun inFloat = RunHostCommandLine(common + " --float --out " + dir + "dissolve.exr");
  ASSERT_EQ(inFloat.exitCode, 0) << inFloat.output;

  const std::vector<uint8_t> pixels = Read(dir + "dissolve.png", PrPixelFormat_BGRA_4444_8u);
  host::World floats, expected;
  Read(dir + "dissolve.exr", PrPixelFormat_BGRA_4444_32f, &floats);
  host::ConvertWorld(floats, PrPixelFormat_BGRA_4444_8u, &expected);
  EXPECT_EQ(pixels, Picture(expected));
  // Both sample clips are opaque, and so is every pixel of the dissolve between them.
  for (size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 255) << "pixel " << i / 4;
}

struct StrobeCase {
  const char* plugin;
  const char* path;
  const char* rate;
  int strobe;
  const char* settings;  // more assignments
};

void PrintTo(const StrobeCase& c, std::ostream* os) {
  *os << c.plugin << " " << c.path << " at " << c.rate << " fps, Strobe " << c.strobe;
}

constexpr char kDezarirSteps[] = "Rotation=20 \"Limit Dezarirs=off\"";

class TimelineStrobe : public ::testing::TestWithParam<StrobeCase> {};

// Thirty frames of a 30-frame transition: with Strobe 10 three pictures, each held ten frames;
// with Strobe 1 a new picture every frame.
TEST_P(TimelineStrobe, HoldsEachPictureForStrobeFrames) {
  const StrobeCase& c = GetParam();
  const TempFolder temp;
  const std::string base = temp.path + "/strobe";
  const HostRun run =
      RunHostCommandLine("render " + Plugin(c.plugin) + " --size 32x18 --path " + c.path +
              " --timeline 30 --frame-rate " + c.rate + " Strobe=" + std::to_string(c.strobe) +
              " " + c.settings + " --out " + base + ".raw");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::vector<uint8_t>> pictures;
  for (int k = 0; k < 30; ++k) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%04d.raw", k);
    pictures.push_back(Read(base + suffix, PrPixelFormat_BGRA_4444_32f));
  }
  for (int k = 1; k < 30; ++k) {
    const bool newStep = k % c.strobe == 0;
    EXPECT_EQ(pictures[size_t(k)] != pictures[size_t(k - 1)], newStep) << "frame " << k;
  }
  if (c.strobe == 10) {
    EXPECT_NE(pictures[0], pictures[20]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Host, TimelineStrobe,
    ::testing::Values(StrobeCase{"AE_Kelda_Grunge", "effect", "25", 10, ""},
                      StrobeCase{"AE_Kelda_Grunge", "effect", "30000/1001", 10, ""},
                      StrobeCase{"AE_Kelda_Grunge", "effect", "25", 1, ""},
                      StrobeCase{"AE_Kelda_Grunge", "gpu-cuda", "25", 10, ""},
                      StrobeCase{"AE_Kelda_Grunge", "gpu-opencl", "30000/1001", 10, ""},
                      StrobeCase{"AE_Kelda_Grunge", "gpu-cuda", "25", 1, ""},
                      // Each step of Dezarir shows its clip turned by a random angle; without the
                      // limit the steps go on to the end of the transition.
                      StrobeCase{"AE_Kelda_Dezarir", "effect", "25", 10, kDezarirSteps},
                      StrobeCase{"AE_Kelda_Dezarir", "gpu-opencl", "25", 10, kDezarirSteps},
                      StrobeCase{"AE_Kelda_Dezarir", "gpu-cuda", "30000/1001", 1, kDezarirSteps}));

struct SmallerClipCase {
  const char* plugin;
  const char* says;
};

TEST(CliTest, SaysWhatThePluginDoesWithASmallerClipB) {
  const TempFolder temp;
  const std::string dir = temp.path + "/";
  for (const auto& clip : {std::make_pair("a.png", 48), std::make_pair("b.png", 24)}) {
    host::World world;
    host::MakeWorld(&world, clip.second, clip.second / 2, PrPixelFormat_BGRA_4444_8u);
    host::FillSampleFrame(&world, 0);
    std::string error;
    ASSERT_TRUE(host::WriteFrameFile(dir + clip.first, world, &error)) << error;
  }
  const SmallerClipCase cases[] = {
      {"AE_Kelda_Dissolve",
       "clip B (24x12) is smaller than clip A (48x24): Kelda Dissolve reads each clip within its "
       "own size and shows transparency outside it"},
      {"AE_Kelda_Warp",
       "clip B (24x12) is smaller than clip A (48x24): Kelda Zizo takes clip B as missing"},
  };
  for (const SmallerClipCase& c : cases) {
    const HostRun run =
        RunHostCommandLine("render " + Plugin(c.plugin) + " --a " + dir + "a.png --b " + dir +
                           "b.png --out " + dir + "smaller.png");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

// A frame larger than the GL driver holds (llvmpipe holds no 16-bit float texture of 16384 x
// 16384) ends the run at its first frame with the error frame's code and meaning and exit 1, and
// no file claims to be that frame. The host's own frames of that size take 3 GB; a run bounded
// below what the GPU path's float frames would take ends with the host's own message. Frames of
// a gigabyte are too slow for the sanitizer build.
// Field rendering halves the frames' pixel aspect on the effect path. The GPU filter API gives
// the field order with each frame and keeps its aspect, so there the picture is the one without
// --field, as render --help says.
TEST(CliTest, FieldRenderingChangesThePictureOnTheEffectPathOnly) {
  for (const std::string path : {"effect", "gpu-cuda"}) {
    std::string hashes[2];
    for (const bool field : {false, true}) {
      const HostRun run = RunHostCommandLine("render " + Plugin("AE_Kelda_Warp") +
                                             " --size 96x54 --progress 0.3 --hash --path " + path +
                                             (field ? " --field" : ""));
      ASSERT_EQ(run.exitCode, 0) << path << "\n" << run.output;
      hashes[field] = run.output;
    }
    EXPECT_EQ(hashes[0] != hashes[1], path == "effect") << path << "\n"
                                                        << hashes[0] << hashes[1];
  }
  const HostRun usage = RunHost({"render", "--help"});
  EXPECT_NE(usage.output.find("on the effect path the\n"
                              "                       frames' pixel aspect is halved; the GPU "
                              "path gives the field order\n"
                              "                       with each frame and keeps its aspect"),
            std::string::npos)
      << usage.output;
}

TEST(CliTest, ARenderAboveTheDriversLimitEndsWithItsErrorAndWritesNothing) {
  if (kSanitizedAllocator) GTEST_SKIP() << "gigabyte frames in the sanitizer build";
  const TempFolder temp;
  const std::string out = temp.path + "/above_the_limit.png";
  const struct {
    const char* path;
    const char* says;
  } cases[] = {
      {"effect",
       "frame 0, progress 0.0000: the render failed: error frame 400075, the GL context can hold "
       "no texture of the frame's size and format"},
      {"gpu-cuda", "not enough memory for frames of this size"},
  };
  HostLimits limits;
  limits.memoryBytes = uint64_t(6) << 30;
  limits.runSeconds = 60;
  for (const auto& c : cases) {
    const HostRun run =
        RunHost({"render", Plugin("AE_Kelda_Passthrough"), "--size", "16384x16384", "--path",
                 c.path, "--timeline", "3", "--out", out},
                limits);
    EXPECT_EQ(run.exitCode, 1) << c.path << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.path << ": " << run.output;
    EXPECT_EQ(run.output.find("progress 0.3333"), std::string::npos) << "the run went on";
    for (const char* file : {"above_the_limit_0000.png", "above_the_limit_0000.exr"})
      EXPECT_EQ(std::fopen((temp.path + "/" + file).c_str(), "rb"), nullptr) << file;
  }
}

struct BadInput {
  const char* options;
  std::string says;
};

// The whole line that refuses a frame rate: the value said once.
std::string RateRefused(const std::string& rate) {
  return "kelda-host: the frame rate \"" + rate +
         "\" is not a positive number of frames per second (such as 25, 29.97 or 30000/1001, "
         "with terms up to a million)\n";
}

TEST(CliTest, BadTimeOptionsAreRefusedWithAMessage) {
  const BadInput cases[] = {
      {"--timeline 0", "--timeline takes the transition's length"},
      {"--timeline -30", "--timeline takes the transition's length"},
      {"--timeline ten", "(given: \"ten\")"},
      {"--timeline 2.5", "(given: \"2.5\")"},
      {"--timeline", "--timeline needs a value"},
      {"--timeline 2147483647", "longer than the editor's clock can count"},
      {"--timeline 30 --frame-rate 0", RateRefused("0")},
      {"--timeline 30 --frame-rate -25", RateRefused("-25")},
      {"--timeline 30 --frame-rate fast", RateRefused("fast")},
      {"--timeline 30 --frame-rate 25/0", RateRefused("25/0")},
      {"--timeline 30 --frame-rate 29.9700001", RateRefused("29.9700001")},
      {"--timeline 30 --frame-rate 1000001/1", RateRefused("1000001/1")},
      {"--timeline 30 --frames 5", "goes with neither --progress nor --frames"},
      {"--progress 0.5 --timeline 3", "goes with neither --progress nor --frames"},
      {"--frames 0", "--frames takes a whole number"},
  };
  const TempFolder temp;
  const std::string out = temp.path + "/bad.png";
  for (const char* command : {"render", "sheet"}) {
    for (const BadInput& c : cases) {
      const HostRun run =
          RunHostCommandLine(std::string(command) + " " + Plugin("AE_Kelda_Grunge") + " --out " +
                             out + " " + c.options);
      EXPECT_EQ(run.exitCode, 2) << command << " " << c.options << "\n" << run.output;
      EXPECT_NE(run.output.find(c.says), std::string::npos) << c.options << "\n" << run.output;
      EXPECT_NE(std::remove(out.c_str()), 0) << c.options << ": a file was written";
    }
  }
}

// A sheet's columns are the frames of a timeline too: with Strobe 2 the columns come in pairs.
TEST(CliTest, SheetOfATimelineShowsTheStrobe) {
  const TempFolder temp;
  const std::string path = temp.path + "/sheet.png";
  const HostRun run = RunHostCommandLine("sheet " + Plugin("AE_Kelda_Grunge") +
                              " --size 16x8 --gap 0 --timeline 4 --row Strobe=2 --out " + path);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("[4/4] row 1, frame 3, progress 0.7500"), std::string::npos)
      << run.output;
  host::World sheet;
  Read(path, PrPixelFormat_BGRA_4444_8u, &sheet);
  ASSERT_EQ(sheet.def.width, 64);
  auto column = [&](int c) {
    std::vector<uint8_t> tile;
    for (int32_t y = 0; y < 8; ++y)
      tile.insert(tile.end(), sheet.Row(y) + c * 64, sheet.Row(y) + c * 64 + 64);
    return tile;
  };
  EXPECT_EQ(column(0), column(1));
  EXPECT_NE(column(1), column(2));
  EXPECT_EQ(column(2), column(3));
}

// --help, -h and help are answers: the usage asked for on standard output and exit 0, for the
// program or for one command (its --help anywhere among its arguments, after the plug-in's name
// too), and nothing else done; help on help is the program's. A usage error goes to standard
// error with exit 2: a line that says what was wrong, then the usage.
TEST(CliTest, HelpIsAnAnswerAndAUsageErrorIsNot) {
  const TempFolder temp;
  const std::string out = temp.path + "/frame.png", printed = temp.path + "/stdout.txt";
  const std::string warp = Plugin("AE_Kelda_Warp");
  const std::string kProgram = "usage:\n  kelda-host list ";
  const std::string kRender = "usage: kelda-host render <plugin> [options]";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string usage;  // what it prints first: on standard output for exit 0, else on stderr
  };
  const Case cases[] = {
      {{"--help"}, 0, kProgram},
      {{"-h"}, 0, kProgram},
      {{"help"}, 0, kProgram},
      {{"help", "help"}, 0, kProgram},
      {{"help", "--help"}, 0, kProgram},
      {{"help", "render"}, 0, kRender},
      {{"render", "--help"}, 0, kRender},
      {{"render", warp, "--size", "8x4", "--out", out, "-h"}, 0, kRender},
      {{"sheet", warp, "--help", "--out", out}, 0, "usage: kelda-host sheet <plugin>"},
      {{"graph", warp, "--help"}, 0, "usage: kelda-host graph <plugin>"},
      {{"info", warp, "--help"}, 0, "usage: kelda-host info <plugin>\n  PiPL and parameters\n"},
      {{}, 2, "kelda-host: no command given\n" + kProgram},
      {{"nosuch"}, 2, "kelda-host: no command \"nosuch\"\n" + kProgram},
      {{"help", "nosuch"}, 2, "kelda-host: no command \"nosuch\"\n" + kProgram},
      {{"help", "render", "sheet"}, 2, "kelda-host: help takes at most one command\n" + kProgram},
      {{"list", "extra"}, 2,
       "kelda-host: list takes no arguments: \"extra\" is one argument too many\n" + kProgram},
      {{"info"}, 2, "kelda-host: info needs a plug-in\n" + kProgram},
      {{"info", warp, "extra"}, 2,
       "kelda-host: info takes one plug-in: \"extra\" is one argument too many\n" + kProgram},
      {{"set", warp}, 2, "kelda-host: set needs a plug-in and a <name>=<value>\n" + kProgram},
      {{"press", warp}, 2, "kelda-host: press needs a plug-in and a button\n" + kProgram},
      {{"press", warp, "Random", "Random"}, 2,
       "kelda-host: press takes one button: \"Random\" is one argument too many\n" + kProgram},
      {{"dialog", warp, "--maybe"}, 2,
       "kelda-host: dialog takes --yes or --no, not \"--maybe\"\n" + kProgram},
      {{"dialog", warp, "--yes", "--no"}, 2,
       "kelda-host: dialog takes --yes or --no, not both\n" + kProgram},
      {{"update", warp, "--wait"}, 2, "kelda-host: --wait needs a value\n" + kProgram},
      {{"update", warp, "--later", "5"}, 2,
       "kelda-host: update takes --wait SECONDS, not \"--later\"\n" + kProgram},
      {{"update", warp, "--wait", "5", "6"}, 2,
       "kelda-host: update takes --wait SECONDS: \"6\" is one argument too many\n" + kProgram},
      {{"render"}, 2, "kelda-host: render needs a plug-in\n" + kRender},
  };
  for (const Case& c : cases) {
    std::string what = "kelda-host";
    for (const std::string& a : c.arguments) what += " " + a;
    HostLimits limits;
    limits.outputFile = printed;
    const HostRun run = RunHost(c.arguments, limits);
    const std::vector<uint8_t> bytes = testing_support::FileBytes(printed);
    const std::string standardOutput(bytes.begin(), bytes.end());
    EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.output;
    const std::string& usage = c.exitCode == 0 ? standardOutput : run.output;
    EXPECT_EQ(usage.rfind(c.usage, 0), 0u) << what << "\n" << usage;
    EXPECT_EQ(c.exitCode == 0 ? run.output : standardOutput, "") << what;
    EXPECT_EQ(testing_support::FolderNames(temp.path), std::vector<std::string>{"stdout.txt"})
        << what;
  }
}

// A failure that escapes a command, which no code of the host expects, still ends the host in its
// own words with exit 1, whatever was thrown, never by the runtime's abort. The host's listing of
// its plug-ins throws here (a preloaded opendir).
TEST(CliTest, AFailureNoCodeExpectsEndsTheCommandInTheHostsWords) {
  const std::pair<const char*, const char*> thrown[] = {
      {"exception",
       "kelda-host: list: stopped by an unexpected failure: a fault made by the test\n"},
      {"other", "kelda-host: list: stopped by an unexpected failure\n"},
  };
  for (const auto& t : thrown) {
    HostLimits limits;
    limits.environment = {{"KELDA_FAKE_THROW_IN_LISTING", t.first}};
    PreloadIntoHost(KELDA_FAKE_THROW_IN_LISTING_LIB, &limits);
    const HostRun run = RunHost({"list"}, limits);
    EXPECT_EQ(run.signal, 0) << t.first << "\n" << run.output;
    EXPECT_EQ(run.exitCode, 1) << t.first << "\n" << run.output;
    EXPECT_EQ(run.output, t.second) << t.first;
  }
}

}  // namespace
