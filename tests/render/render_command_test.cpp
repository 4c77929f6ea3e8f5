// The command-line host's render command on the pass-through plug-in: it shows clip A, so the
// files it writes hold the built-in sample clip A, in PNG for 8-bit and EXR for float frames.
#include <gtest/gtest.h>

#include <string>

#include "host/lib/frame_files.h"
#include "tests/host/host_process.h"
#include "tests/support/temp_folder.h"

namespace {

// What the host says, with "(failed)" after it when it did not exit with 0.
std::string RunRender(const std::string& arguments) {
  const HostRun run = RunHostCommandLine("render " + Plugin("AE_Kelda_Passthrough") + " " +
                                         arguments);
  return run.output + (run.exitCode == 0 ? "" : "(failed)");
}

struct FileCase {
  const char* options;
  const char* file;
  PrPixelFormat format;
};

TEST(RenderCommandTest, WritesTheSampleClipThroughThePlugin) {
  const TempFolder temp;
  const std::string dir = temp.path + "/";
  const FileCase cases[] = {{"", "frame.png", PrPixelFormat_BGRA_4444_8u},
                            {"--float", "frame.exr", PrPixelFormat_BGRA_4444_32f}};
  for (const FileCase& c : cases) {
    const std::string path = dir + c.file;
    const std::string log =
        RunRender(std::string(c.options) +
                  " --size 48x27 --progress 0.25 \"Input Filter=Nearest\" --out " + path);
    EXPECT_NE(log.find("[1/1] progress 0.2500: " + path), std::string::npos) << log;
    host::World written, sample;
    std::string error;
    ASSERT_TRUE(host::ReadFrameFile(path, c.format, &written, &error)) << error;
    host::MakeWorld(&sample, 48, 27, c.format);
    host::FillSampleFrame(&sample, 0);
    EXPECT_EQ(written.memory, sample.memory) << c.file;
  }
}

TEST(RenderCommandTest, NumbersTheFramesOfASequence) {
  const TempFolder temp;
  const std::string base = temp.path + "/seq.png";
  const std::string log = RunRender("--size 16x8 --frames 3 --out " + base);
  for (const char* frame : {"seq_0000.png", "seq_0001.png", "seq_0002.png"}) {
    host::World w;
    std::string error;
    EXPECT_TRUE(host::ReadFrameFile(temp.path + "/" + frame, PrPixelFormat_BGRA_4444_8u, &w,
                                    &error))
        << error << "\n" << log;
  }
  EXPECT_NE(RunRender("--frames 0").find("--frames takes a whole number of frames, 1 or more"),
            std::string::npos);
}

}  // namespace
