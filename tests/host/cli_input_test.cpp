// The command-line host given what a new user may give it: values it cannot read, numbers its
// controls cannot hold, frame sizes, damaged image files, endless runs, output names, progress
// values, waits, an odd update server and writes that the machine cuts short. Each is answered
// with a message and an exit code, never a crash, an abort or a silent guess. Runs that a careless
// host would fill memory with are run with their memory bounded well below what that would take.
#include <ImfChannelList.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/compat/loopback_http_server.h"
#include "tests/support/temp_folder.h"
#include "tests/host/damaged_frames.h"
#include "tests/host/host_process.h"
#include "tests/host/needs_a_library/library_needing.h"
#include "tests/support/byte_units.h"

namespace {

using namespace test_frames;
using testing_support::FolderNames;
using testing_support::LinkText;

// Enough for the host to load a plug-in and read a clip, far from a frame of 16384 a side.
constexpr uint64_t kBoundForClips = 768 * kMiB;
// Enough to render small frames as well.
constexpr uint64_t kBoundForRenders = 2048 * kMiB;

// Each case runs in a process of its own (ctest runs every case apart), so the process's folder
// is the case's own.
const std::string& CaseFolder() {
  static const TempFolder folder;
  return folder.path;
}
std::string Temp(const std::string& name) { return CaseFolder() + "/cli_" + name; }

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A file a case reads, written by the case itself.
struct CaseFile {
  const char* name;  // under Temp()
  std::function<Bytes()> bytes;
  // Makes what stands at the name instead, where it is no file of bytes.
  std::function<void(const std::string& path)> make = nullptr;
};

struct InputCase {
  std::vector<std::string> arguments;
  int exitCode;
  std::string says;
  uint64_t memoryBytes = 0;
  // A case whose host must see an allocation fail and go on, which a sanitized allocator never
  // lets it (it ends the process instead).
  bool needsFailingAllocation = false;
  std::optional<CaseFile> file = std::nullopt;
  uint64_t dataBytes = 0;  // the data-size limit (ulimit -d); 0: none
  // Set in the host's environment.
  std::vector<std::pair<std::string, std::string>> environment = {};
};

// The arguments, each path by its file name.
void PrintTo(const InputCase& c, std::ostream* os) {
  for (const std::string& a : c.arguments)
    *os << "'" << (a[0] == '/' ? a.substr(a.rfind('/') + 1) : a) << "' ";
}

// An EXR of 8 x 4 grey pixels in whose layers a luminance channel each makes a picture.
Bytes LayeredExr(const std::vector<std::string>& layers) {
  const std::string path = Temp("layered.exr");
  std::vector<float> grey(8 * 4, 0.5f);
  Imf::Header header(8, 4);
  Imf::FrameBuffer frame;
  for (const std::string& layer : layers) {
    header.channels().insert(layer + ".Y", Imf::Channel(Imf::FLOAT));
    frame.insert(layer + ".Y", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(grey.data()),
                                          sizeof(float), 8 * sizeof(float)));
  }
  WriteExr(path, header, frame);
  Bytes exr = FileBytes(path);
  std::remove(path.c_str());
  return exr;
}

Bytes FirstBytes(const Bytes& bytes, size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + std::min(count, bytes.size()));
}

std::string Warp() { return Plugin("AE_Kelda_Warp"); }
std::string Slice() { return Plugin("AE_Kelda_Slice"); }
std::string Kaleido() { return Plugin("AE_Kelda_Kaleido"); }
std::string Dezarir() { return Plugin("AE_Kelda_Dezarir"); }
std::string Dissolve() { return Plugin("AE_Kelda_Dissolve"); }

std::vector<std::string> RenderWarp(std::vector<std::string> more) {
  std::vector<std::string> arguments = {"render", Warp(), "--size", "8x4", "--hash"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

const char kSizeRefused[] = "--size takes WxH, each side a whole number from 1 to 16384 pixels";
const char kNotWritten[] = "the host writes .png, .exr and .raw files";
const char kPipeNotWritten[] = "a pipe, not a file: the host writes only regular files";
const char kDeviceNotWritten[] = "a device, not a file: the host writes only regular files";
const char kProgressRefused[] = "--progress takes numbers from 0 to 1 separated by commas";
const char kWaitRefused[] = "--wait takes a number of seconds, 0 or more";
const char kPopupRefused[] =
    "a popup takes one of its items (Bounce, Overshoot, Bezier) or its number, from 1 to 3";
const char kSliderRefused[] = "a float slider takes a decimal number";
const char kScaleRefused[] = "--scale takes a number above 0 and at most 16";
const char kCutShort[] = ": the file ends before its picture does: it is damaged or cut short\n";
const char kNoHostName[] =
    "a host name holds only letters, digits, hyphens, underscores and dots (at most 63 between "
    "two dots, 253 in all)\n";
// A host name of `bytes` bytes, from 203 on, in labels of at most 63, under localhost, which
// libcurl takes for the loopback address.
std::string HostNameOfBytes(size_t bytes) {
  return std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
         std::string(bytes - 202, 'd') + ".localhost";
}
const char kTooSlow[] =
    "a transition of 1000 frames at 1/40000 fps is longer than the editor's clock can count";
const char kHashWithOut[] =
    "kelda-host: --hash prints each frame's hash and writes no file; it does not go with --out\n"
    "kelda-host render --help lists the options\n";
const char kReservedHidden[] =
    "kelda-host: cannot set Reserved=on: \"Reserved\" names 5 hidden controls: the panel shows "
    "none of them\n";
// How a plug-in without its driver fails a GPU render: the GL transitions refuse the device,
// the Dissolve plug-in refuses an OpenCL device and takes a CUDA one, then fails each frame.
const char kDeviceRefused[] =
    "kelda-host: the GPU filter refused the device: suiteError_Fail (-2147483648), the GPU "
    "filter API's generic failure; ";
const char kFrameFailed[] =
    "kelda-host: progress 0.5000: the render failed: suiteError_Fail (-2147483648), the GPU "
    "filter API's generic failure; ";
// Past the length of an ELF header, so that the loader reads it as one.
Bytes NoLibrary() {
  const std::string text(100, 'x');
  return Bytes(text.begin(), text.end());
}
// A plug-in folder at `path` that holds, named as plug-ins, a FIFO, a folder and a link to
// nothing; and, where `withPlugins`, a file and a link to it.
std::function<void(const std::string& path)> PluginFolder(bool withPlugins) {
  return [withPlugins](const std::string& path) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    ASSERT_EQ(mkfifo((path + "/fifo.so").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((path + "/folder.so").c_str(), 0755), 0);
    ASSERT_EQ(symlink("nothing.so", (path + "/gone.so").c_str()), 0);
    if (!withPlugins) return;
    WriteBytes(path + "/plugin.so", NoLibrary());
    ASSERT_EQ(symlink("plugin.so", (path + "/link.so").c_str()), 0);
  };
}
// What list says of those entries, on standard error.
std::string NotPluginsIn(const std::string& folder) {
  return "kelda-host: " + folder + "/fifo.so: a pipe, not a file\nkelda-host: " + folder +
         "/folder.so: Is a directory\nkelda-host: " + folder +
         "/gone.so: No such file or directory\n";
}
// A GPU render on `path` whose plug-in binds its driver library from the file that `variable`
// names: none (missing), or a file that is no library.
InputCase UnloadableDriverCase(const std::string& plugin, const char* path, const char* variable,
                               bool missing, const char* failure) {
  const std::string named = missing ? "/nonexistent/driver.so" : Temp("no_library.so");
  const std::string reason = missing ? ": cannot open shared object file: No such file or directory"
                                     : ": invalid ELF header";
  return {{"render", plugin, "--size", "8x4", "--path", path, "--out", Temp("driver.exr")},
          1,
          failure + std::string(variable) + " names " + named + ", which cannot be loaded: " +
              named + reason + "\n",
          0,
          false,
          missing ? std::nullopt : std::optional<CaseFile>(CaseFile{"no_library.so", NoLibrary}),
          0,
          {{variable, named}}};
}

std::vector<InputCase> Cases() {
  std::vector<InputCase> cases = {
      // Values a control cannot take: refused, whichever command sets them.
      {{"set", Warp(), "Continuous Motion Controls/Rotation=nan"}, 1,
       "cannot set Continuous Motion Controls/Rotation=nan: an angle takes a number of degrees"},
      {RenderWarp({"Continuous Motion Controls/Rotation=inf"}), 1,
       "an angle takes a number of degrees"},
      {{"set", Warp(), "Timed Motion Controls/Scale=abc"}, 1, kSliderRefused},
      {{"set", Warp(), "Timed Motion Controls/Scale=12abc"}, 1, kSliderRefused},
      {{"sheet", Warp(), "--size", "8x4", "--out", Temp("scale.png"), "--row",
        "Timed Motion Controls/Scale=nan"},
       1, kSliderRefused},
      // Numbers are typed in decimals, as the panel shows them.
      {{"set", Warp(), "Timed Motion Controls/Scale=0x10"}, 1, kSliderRefused},
      {{"set", Warp(), "Timed Motion Controls/Scale=0x1p3"}, 1, kSliderRefused},
      {{"set", Warp(), "Continuous Motion Controls/Rotation=0x10"}, 1,
       "an angle takes a number of degrees"},
      {{"set", Warp(), "Timed Motion Controls/Move=0x10,0"}, 1,
       "a point takes x,y in layer pixels"},
      {RenderWarp({"--progress", "0x0.8p0"}), 2, kProgressRefused},
      {{"update", Warp(), "--wait", "0x10"}, 2, kWaitRefused},
      {{"graph", Warp(), "-o", Temp("hex.png"), "--scale", "0x10"}, 2, kScaleRefused},
      // A name that fits several controls names them all; a group's name inside which both lie
      // does not tell them apart.
      {{"set", Warp(), "Scale=5"}, 1,
       "kelda-host: cannot set Scale=5: \"Scale\" names 2 parameters (Continuous Motion "
       "Controls/Scale, Timed Motion Controls/Scale): give the name of the one meant\n"},
      {RenderWarp({"Move=1,1"}), 1,
       "\"Move\" names 2 parameters (Continuous Motion Controls/Move, Timed Motion "
       "Controls/Move)"},
      {{"set", Warp(), "Motion/Rotation=5"}, 1,
       "\"Motion/Rotation\" names 2 parameters (Continuous Motion Controls/Rotation, Timed "
       "Motion Controls/Rotation)"},
      {{"press", Warp(), "Scale"}, 1, "cannot press Scale: \"Scale\" names 2 parameters"},
      // Controls that hold no value a user types.
      {{"set", Warp(), "Curve Graph=1"}, 1,
       "kelda-host: cannot set Curve Graph=1: the host sets no value of an arbitrary data "
       "parameter\n"},
      {{"set", Warp(), "Curve Controls=1"}, 1,
       "kelda-host: cannot set Curve Controls=1: the host sets no value of a group start "
       "parameter\n"},
      // Controls the panel hides: of several a name fits, none is the one meant; a hidden button
      // (the update button until an update is found) takes no press, by name or by index, and a
      // shown one does.
      {{"set", Dezarir(), "Reserved=on"}, 1, kReservedHidden},
      {{"render", Kaleido(), "--size", "8x4", "--hash", "Reserved=on"}, 1, kReservedHidden},
      {{"sheet", Dezarir(), "--size", "8x4", "--out", Temp("reserved.png"), "--row",
        "Reserved=on"},
       1, kReservedHidden},
      {{"graph", Dissolve(), "Reserved=on", "-o", Temp("reserved_graph.png")}, 1,
       kReservedHidden},
      {{"press", Warp(), "Update Available!"}, 1,
       "kelda-host: cannot press Update Available!: \"Update Available!\" is a hidden control: "
       "the panel does not show it\n"},
      {{"press", Warp(), "#43"}, 1,
       "kelda-host: cannot press #43: \"#43\" is a hidden control: the panel does not show it\n"},
      {{"press", Warp(), "Random"}, 0,
       "  host control updated:  22  id 22  point          \"Move\""},
      // Items that are numbers are chosen by their text; "#6" is the sixth.
      {{"set", Kaleido(), "Segments=6"}, 1,
       "a popup takes one of its items (8, 12, 16, 20, 24, 28) or its number, from #1 to #6"},
      {{"set", Kaleido(), "Segments=#7"}, 1, "from #1 to #6"},
      {{"set", Warp(), "Enable Motion Blur=maybe"}, 1,
       "a checkbox is on/off, true/false, yes/no or 1/0"},
      {{"set", Warp(), "Type=4"}, 1, kPopupRefused},
      {{"set", Warp(), "Type=2x"}, 1, kPopupRefused},
      {{"graph", Warp(), "Type=Bezierx", "-o", Temp("graph.png")}, 1, kPopupRefused},
      {{"set", Warp(), "Timed Motion Controls/Move=1,2x"}, 1, "a point takes x,y in layer pixels"},
      {{"set", Warp(), "Timed Motion Controls/Move=nan,0"}, 1, "a point takes x,y in layer pixels"},
      {{"set", Slice(), "Burn Color=#12345"}, 1, "a colour is #rrggbb, six hexadecimal digits"},
      {{"set", Slice(), "Burn Color=#12345g"}, 1, "a colour is #rrggbb, six hexadecimal digits"},
      {{"set", Warp(), "#2x=1"}, 1, "the plug-in has no parameter \"#2x\""},
      // Numbers beyond what a control's storage holds: held at its end, with a note.
      {{"set", Warp(), "Continuous Motion Controls/Rotation=1e30"}, 0,
       "an angle holds -32768.00000 to 32767.99998 degrees: set to 32767.99998"},
      {RenderWarp({"Continuous Motion Controls/Rotation=-1e30"}), 0,
       "an angle holds -32768.00000 to 32767.99998 degrees: set to -32768.00000"},
      {RenderWarp({"Timed Motion Controls/Move=1e30,-1e30"}), 0,
       "a point holds -32768.00000 to 32767.99998 pixels each way: set to (32767.99998, "
       "-32768.00000)"},
      // A typed number is held within the slider's valid range, as the panel holds it.
      {{"set", Warp(), "Timed Motion Controls/Scale=5000"}, 0,
       "Timed Motion Controls/Scale=5000: this slider holds -1000 to 1000: set to 1000"},
      {{"set", Warp(), "Timed Motion Controls/Scale=-1e999"}, 0,
       "this slider holds -1000 to 1000: set to -1000"},
      {RenderWarp({"Flip X=-20.5"}), 0, "Flip X=-20.5: this slider holds -20 to 20: set to -20"},
      // Names and sizes that leave nothing to draw.
      {{"info", ""}, 1, "the plug-in's name is empty"},
      // A popup's items are listed whole, however many: the Dissolve plug-in's Ease has 21.
      {{"info", Plugin("AE_Kelda_Dissolve")}, 0, "|easeInCirc|easeOutCirc|easeInOutCirc\" "},
      {{"graph", Warp(), "-o", Temp("tiny.raw"), "--scale", "0.001"}, 1,
       "--scale 0.001 leaves no pixel of the 250 x 150 graph"},
      // Frame sizes: the sides of an image file, at most.
      {RenderWarp({"--size", "2147483647x2"}), 2, kSizeRefused},
      {RenderWarp({"--size", "536870912x1"}), 2, kSizeRefused},
      {RenderWarp({"--size", "100000x100000"}), 2, kSizeRefused},
      {RenderWarp({"--size", "16385x1"}), 2, kSizeRefused},
      {RenderWarp({"--size", "0x4"}), 2, kSizeRefused},
      {RenderWarp({"--size", "8x"}), 2, kSizeRefused},
      {RenderWarp({"--size", "8x4x"}), 2, kSizeRefused},
      {{"sheet", Warp(), "--size", "100000x100000", "--out", Temp("huge.png")}, 2, kSizeRefused},
      {{"sheet", Warp(), "--gap", "2000000000", "--out", Temp("gap.png")}, 2,
       "--gap takes a whole number of pixels from 0 to 16384"},
      {{"sheet", Warp(), "--frames", "1000", "--out", Temp("wide.png")}, 2,
       "sheets of at most 16384 pixels a side are made"},
      // Said before any clip or frame is made: in a memory that holds not even one clip of this
      // size.
      {{"sheet", Warp(), "--progress", "0,1", "--size", "16384x16384", "--out", Temp("big.png")},
       2,
       "kelda-host: a sheet of 2 x 1 tiles of 16384x16384 would be 32780 x 16392 pixels; sheets "
       "of at most 16384 pixels a side are made: fewer frames, a smaller --size or a smaller "
       "--gap\n",
       kBoundForClips},
      // Tiles of an image clip's size: --size changes nothing, and is not advised.
      {{"sheet", Plugin("AE_Kelda_Passthrough"), "--a", Temp("long.png"), "--b", Temp("long.png"),
        "--size", "100x8", "--frames", "4", "--out", Temp("long_sheet.png")},
       2,
       "a sheet of 4 x 1 tiles of 4092x8 would be 16388 x 16 pixels; sheets of at most 16384 "
       "pixels a side are made: fewer frames or a smaller --gap\n",
       0, false, CaseFile{"long.png", [] { return SamplePng(4092, 8); }}},
      {RenderWarp({"--aspect", "1:-1"}), 2, "--aspect takes N:D"},
      {RenderWarp({"--aspect", "1:0"}), 2, "--aspect takes N:D"},
      // The largest frames the host takes do not fit in a small memory: said, not aborted.
      {RenderWarp({"--size", "16384x16384", "--float"}), 1,
       "render: not enough memory for frames of this size within the address-space limit of 768 "
       "MiB (ulimit -v)\n",
       kBoundForClips, true},
      // Under a data-size limit (`ulimit -d`), or both limits, the tighter one is named.
      {RenderWarp({"--size", "16384x16384", "--float"}), 1,
       "render: not enough memory for frames of this size within the data-size limit of 768 MiB "
       "(ulimit -d)\n",
       0, true, std::nullopt, kBoundForClips},
      {RenderWarp({"--size", "16384x16384", "--float"}), 1,
       "render: not enough memory for frames of this size within the data-size limit of 768 MiB "
       "(ulimit -d)\n",
       kBoundForRenders, true, std::nullopt, kBoundForClips},
      // Frame rates too slow for the GPU path's 64-bit clock on 1000 frames, however the frames
      // are chosen.
      {RenderWarp({"--path", "gpu-cuda", "--frame-rate", "1/40000", "--progress",
                   "0.25,0.5,0.75"}),
       2, kTooSlow},
      {RenderWarp({"--frame-rate", "1/40000", "--frames", "3"}), 2, kTooSlow},
      {{"sheet", Warp(), "--size", "8x4", "--out", Temp("slow.png"), "--frame-rate", "1/40000"},
       2, kTooSlow},
      // Image files that are not there, and that claim more than they hold, whatever their
      // compression.
      {RenderWarp({"--a", "/nonexistent/clip.raw"}), 1,
       "/nonexistent/clip.raw: No such file or directory"},
      {RenderWarp({"--a", Temp("channels.exr")}), 1,
       "cli_channels.exr: its header claims 16384 x 16 pixels in 1001 channels", kBoundForClips,
       false, CaseFile{"channels.exr", [] {
         return ClaimingExr(1, 16, Imf::PIZ_COMPRESSION, 16384, 0, 1001);
       }}},
      // An attribute of 2 gigabytes claimed in the header of a file of a few hundred bytes.
      {RenderWarp({"--a", Temp("attribute.exr")}), 1,
       "cli_attribute.exr: its header claims more than the address-space limit of 768 MiB "
       "(ulimit -v) holds (the file holds ",
       kBoundForClips, true, CaseFile{"attribute.exr", [] {
         Bytes exr = ClaimingExr(1, 1, Imf::NO_COMPRESSION, 1);
         // After the magic number and the version: name, type name, size.
         const char attribute[] = "junk\0mystery\0\0\0\xf0\x7f";
         exr.insert(exr.begin() + 8, attribute, attribute + sizeof attribute - 1);
         return exr;
       }}},
      {RenderWarp({"--a", Temp("piz.exr")}), 1,
       Temp("piz.exr") + ": the file is damaged (OpenEXR: Error in Huffman-encoded data (decoded "
       "data are shorter than expected))\n",
       kBoundForClips, false,
       CaseFile{"piz.exr", [] { return ClaimingExr(1, 16384, Imf::PIZ_COMPRESSION, 16384); }}},
      {RenderWarp({"--a", Temp("dwab.exr")}), 1,
       Temp("dwab.exr") + ": the file is damaged (OpenEXR: Error uncompressing DWA data (packed AC "
       "buffer too small))\n",
       kBoundForClips, false,
       CaseFile{"dwab.exr", [] { return ClaimingExr(1, 16384, Imf::DWAB_COMPRESSION, 16384); }}},
      // Tiles over the host's limit, in OpenEXR's words.
      {RenderWarp({"--a", Temp("tiles.exr")}), 1,
       Temp("tiles.exr") + ": The width of the tiles exceeds the maximum width of 1024pixels.\n",
       kBoundForClips, false,
       CaseFile{"tiles.exr",
                [] { return ClaimingExr(1, 16384, Imf::PIZ_COMPRESSION, 16384, 2048); }}},
      {RenderWarp({"--a", Temp("cut.png")}), 1,
       Temp("cut.png") + ": the file is damaged (libpng: Not enough image data)\n",
       kBoundForClips, false,
       CaseFile{"cut.png", [] { return CutShortPng(16384, 16384, 1024, 34000); }}},
      // A file whose end is missing, as `head -c` or a broken copy leaves it: in its rows, and
      // in its header.
      {RenderWarp({"--a", Temp("ends.png")}), 1,
       "cli_ends.png: the file ends before its picture does: it is damaged or cut short\n", 0,
       false, CaseFile{"ends.png", [] {
         const Bytes png = SamplePng(320, 180);
         return FirstBytes(png, png.size() / 2);
       }}},
      {RenderWarp({"--a", Temp("header.png")}), 1,
       "cli_header.png: the file ends before its picture does: it is damaged or cut short\n", 0,
       false, CaseFile{"header.png", [] { return FirstBytes(SamplePng(320, 180), 40); }}},
      // An EXR whose end is missing, saved as other programs save one (uncompressed, and in
      // blocks of lines or tiles that zlib compresses): in its header and in its last block.
      {RenderWarp({"--a", Temp("exr_header.exr")}), 1, Temp("exr_header.exr") + kCutShort, 0,
       false, CaseFile{"exr_header.exr", [] {
         return FirstBytes(SampleExr(320, 180, Imf::ZIP_COMPRESSION), 100);
       }}},
      {RenderWarp({"--a", Temp("exr_last_line.exr")}), 1, Temp("exr_last_line.exr") + kCutShort,
       0, false, CaseFile{"exr_last_line.exr", [] {
         const Bytes exr = SampleExr(320, 180, Imf::NO_COMPRESSION);
         return FirstBytes(exr, exr.size() - 100);
       }}},
      {RenderWarp({"--a", Temp("exr_last_chunk.exr")}), 1,
       Temp("exr_last_chunk.exr") + kCutShort, 0, false, CaseFile{"exr_last_chunk.exr", [] {
         const Bytes exr = SampleExr(320, 180, Imf::ZIP_COMPRESSION);
         return FirstBytes(exr, exr.size() - 100);
       }}},
      {RenderWarp({"--a", Temp("exr_last_tile.exr")}), 1, Temp("exr_last_tile.exr") + kCutShort,
       0, false, CaseFile{"exr_last_tile.exr", [] {
         const Bytes exr = SampleExr(320, 180, Imf::ZIP_COMPRESSION, 64);
         return FirstBytes(exr, exr.size() - 100);
       }}},
      // An EXR wider than the host's frames, refused in the words a PNG gets.
      {RenderWarp({"--a", Temp("exr_wide.exr")}), 1,
       "kelda-host: " + Temp("exr_wide.exr") + ": its header claims 16385 x 1 pixels; frames of "
       "at most 16384 pixels a side are read\n",
       0, false,
       CaseFile{"exr_wide.exr", [] { return ClaimingExr(16, 1, Imf::ZIP_COMPRESSION, 16385); }}},
      // A whole picture of 16384 x 16384 one-bit pixels in 33 kilobytes, too large for the
      // memory it is given.
      {RenderWarp({"--float", "--a", Temp("whole.png")}), 1,
       "cli_whole.png: its 16384 x 16384 pixels do not fit in the address-space limit of 768 "
       "MiB (ulimit -v)",
       kBoundForClips, true,
       CaseFile{"whole.png", [] { return CutShortPng(16384, 16384, 16384, 0); }}},
      {RenderWarp({"--float", "--a", Temp("whole_data.png")}), 1,
       "cli_whole_data.png: its 16384 x 16384 pixels do not fit in the data-size limit of 768 MiB "
       "(ulimit -d)",
       0, true, CaseFile{"whole_data.png", [] { return CutShortPng(16384, 16384, 16384, 0); }},
       kBoundForClips},
      {RenderWarp({"--float", "--a", Temp("whole_both.png")}), 1,
       "cli_whole_both.png: its 16384 x 16384 pixels do not fit in the address-space limit of 768 "
       "MiB (ulimit -v)",
       kBoundForClips, true,
       CaseFile{"whole_both.png", [] { return CutShortPng(16384, 16384, 16384, 0); }},
       kBoundForRenders},
      // A file that holds several pictures is read, with a note of the one read.
      {RenderWarp({"--a", Temp("layers.exr")}), 0,
       "kelda-host: " + Temp("layers.exr") + ": more than one layer holds a picture (layer "
       "\"diffuse\", layer \"specular\"): reading layer \"diffuse\"\n",
       0, false, CaseFile{"layers.exr", [] { return LayeredExr({"specular", "diffuse"}); }}},
      // A frame too small to show any of the error frame's text, in its colours where it has
      // them: the sample clips at 1x1 are one yellow pixel, as is the error frame. The host
      // cannot tell which it is, and says so; a larger --size is advised where it sets the
      // frame's size. The frame is not written, and --hash prints "error frame" for it.
      {{"render", Warp(), "--size", "1x1", "--hash"}, 1,
       "kelda-host: progress 0.5000: a frame of 1x1 in only the error frame's colours: too small "
       "to show an error code, so it cannot be told from a picture of those colours (a larger "
       "--size shows which it is)\n0.5000 error frame\n"},
      {{"render", Warp(), "--size", "1x1", "--out", Temp("tiny.png")}, 1,
       "kelda-host: progress 0.5000: a frame of 1x1 in only the error frame's colours: too small "
       "to show an error code, so it cannot be told from a picture of those colours (a larger "
       "--size shows which it is)\n"},
      {{"sheet", Warp(), "--size", "1x1", "--out", Temp("tiny_sheet.png")}, 1,
       "kelda-host: row 1, progress 0.0000: a frame of 1x1 in only the error frame's colours: "
       "too small to show an error code, so it cannot be told from a picture of those colours "
       "(a larger --size shows which it is)\n"},
      {{"render", Plugin("AE_Kelda_Passthrough"), "--a", Temp("yellow.png"), "--b",
        Temp("yellow.png"), "--hash"},
       1,
       "kelda-host: progress 0.5000: a frame of 4x4 in only the error frame's colours: too small "
       "to show an error code, so it cannot be told from a picture of those colours\n0.5000 "
       "error frame\n",
       0, false, CaseFile{"yellow.png", [] { return OneColourPng(4, 4, 255, 255, 0); }}},
      // Output names: only the kinds the host writes.
      {{"render", Warp(), "--size", "8x4", "--out", Temp("x.jpg")}, 2, kNotWritten},
      {{"render", Warp(), "--size", "8x4", "--out", Temp("x.tif")}, 2, kNotWritten},
      {{"render", Warp(), "--size", "8x4", "--out", Temp("no_extension")}, 2, kNotWritten},
      {{"sheet", Warp(), "--size", "8x4", "--out", Temp("sheet.jpg")}, 2, kNotWritten},
      {{"graph", Warp(), "-o", Temp("graph.jpg")}, 2, kNotWritten},
      // --hash writes no file, wherever --out stands.
      {RenderWarp({"--out", Temp("hash.png")}), 2, kHashWithOut},
      {{"render", Warp(), "--out", Temp("hash_first.png"), "--size", "8x4", "--hash"}, 2,
       kHashWithOut},
      // A command that takes no arguments takes none.
      {{"list", "extra"},
       2,
       "usage:\n  kelda-host list                              the plug-ins of this build\n"},
      // A plug-in folder that holds none, or is not there, is said, with where the host looked;
      // an empty KELDA_PLUGIN_DIR, as an unset shell variable gives, names no folder.
      {{"list"}, 1,
       "kelda-host: no plug-ins in " KELDA_SOURCE_DIR "/docs (KELDA_PLUGIN_DIR sets the folder)\n",
       0, false, std::nullopt, 0, {{"KELDA_PLUGIN_DIR", KELDA_SOURCE_DIR "/docs"}}},
      {{"list"}, 1,
       "kelda-host: no plug-ins in " KELDA_SOURCE_DIR "/docs/none: No such file or directory "
       "(KELDA_PLUGIN_DIR sets the folder)\n",
       0, false, std::nullopt, 0, {{"KELDA_PLUGIN_DIR", KELDA_SOURCE_DIR "/docs/none"}}},
      {{"list"}, 0, "/AE_Kelda_Warp.so\n", 0, false, std::nullopt, 0, {{"KELDA_PLUGIN_DIR", ""}}},
      // Only plug-in files are listed, links followed (standard error is written first): an
      // entry named as one that is none is said on standard error with what it is, and is no
      // plug-in, nor counted as one. Nothing is opened to tell: the FIFO holds no listing.
      {{"list"}, 0,
       NotPluginsIn(Temp("listed")) + Temp("listed") + "/link.so\n" + Temp("listed") +
           "/plugin.so\n",
       0, false, CaseFile{"listed", nullptr, PluginFolder(true)}, 0,
       {{"KELDA_PLUGIN_DIR", Temp("listed")}}},
      {{"list"}, 1,
       NotPluginsIn(Temp("unlisted")) + "kelda-host: no plug-ins in " + Temp("unlisted") +
           " (KELDA_PLUGIN_DIR sets the folder)\n",
       0, false, CaseFile{"unlisted", nullptr, PluginFolder(false)}, 0,
       {{"KELDA_PLUGIN_DIR", Temp("unlisted")}}},
      // A file's name is shown as other text from files is: no byte of it reaches the terminal
      // as a control.
      {{"list"}, 0, CaseFolder() + "/cli_tinted\\x1B[31m\\x07.so\n", 0, false,
       CaseFile{"tinted\x1b[31m\a.so", NoLibrary}, 0, {{"KELDA_PLUGIN_DIR", CaseFolder()}}},
      // An empty clip name, as an unset shell variable gives, names no file: it never stands for
      // the sample clip.
      {RenderWarp({"--a", ""}), 2,
       "kelda-host: --a takes the name of an image file (given: \"\")\n"},
      {{"sheet", Warp(), "--b", "", "--out", Temp("empty_b.png")}, 2,
       "kelda-host: --b takes the name of an image file (given: \"\")\n"},
      // A driver library named in the environment that cannot be loaded, for the CUDA driver and
      // the OpenCL library alike: missing, or a file that is no library.
      UnloadableDriverCase(Warp(), "gpu-cuda", "KELDA_CUDA_DRIVER", true, kDeviceRefused),
      UnloadableDriverCase(Warp(), "gpu-cuda", "KELDA_CUDA_DRIVER", false, kDeviceRefused),
      UnloadableDriverCase(Dissolve(), "gpu-cuda", "KELDA_CUDA_DRIVER", true, kFrameFailed),
      UnloadableDriverCase(Dissolve(), "gpu-cuda", "KELDA_CUDA_DRIVER", false, kFrameFailed),
      UnloadableDriverCase(Warp(), "gpu-opencl", "KELDA_OPENCL_LIBRARY", true, kDeviceRefused),
      UnloadableDriverCase(Dissolve(), "gpu-opencl", "KELDA_OPENCL_LIBRARY", false,
                           kDeviceRefused),
      // The loader's reason quotes the name of a library the file needs as text.
      {{"render", Warp(), "--size", "8x4", "--path", "gpu-cuda", "--out", Temp("driver.exr")},
       1,
       kDeviceRefused + ("KELDA_CUDA_DRIVER names " + Temp("needs_red.so") +
                         ", which cannot be loaded: lib\\x1B[31mred\\x07.so: cannot open shared "
                         "object file: No such file or directory\n"),
       0,
       false,
       CaseFile{"needs_red.so", [] { return LibraryNeeding("lib\x1B[31mred\x07.so"); }},
       0,
       {{"KELDA_CUDA_DRIVER", Temp("needs_red.so")}}},
      // Progress values and waits.
      {RenderWarp({"--progress", "nan"}), 2, kProgressRefused},
      {RenderWarp({"--progress", "-1"}), 2, kProgressRefused},
      {RenderWarp({"--progress", "2"}), 2, kProgressRefused},
      {RenderWarp({"--progress", "0.5x"}), 2, kProgressRefused},
      {RenderWarp({"--progress", "0.5,,1"}), 2, kProgressRefused},
      {{"sheet", Warp(), "--out", Temp("progress.png"), "--progress", "0,1.5"}, 2,
       kProgressRefused},
      {{"update", Warp(), "--wait", "abc"}, 2, kWaitRefused},
      {{"update", Warp(), "--wait", "nan"}, 2, kWaitRefused},
      {{"update", Warp(), "--wait", "-1"}, 2, kWaitRefused},
      {{"update", Warp(), "--wait", "inf"}, 2, kWaitRefused},
      // An update host the plug-ins cannot ask makes no check to wait for; one that names no
      // host makes a check that reaches no one. The setting is shown as text from a file is.
      {{"update", Warp(), "--wait", "30"}, 1,
       "kelda-host: KELDA_UPDATE_HOST=\"127.0.0.1:99999\" is no update host the check can use: "
       "set a host name, or name:port with a port from 1 to 65535\n",
       0, false, std::nullopt, 0, {{"KELDA_UPDATE_HOST", "127.0.0.1:99999"}}},
      {{"update", Warp(), "--wait", "30"}, 1,
       "kelda-host: KELDA_UPDATE_HOST=\"a b\" is no update host the check can use: " +
           std::string(kNoHostName),
       0, false, std::nullopt, 0, {{"KELDA_UPDATE_HOST", "a b"}}},
      {{"update", Warp(), "--wait", "30"}, 1,
       "kelda-host: KELDA_UPDATE_HOST=\"bad_host!:80\" is no update host the check can use: " +
           std::string(kNoHostName),
       0, false, std::nullopt, 0, {{"KELDA_UPDATE_HOST", "bad_host!:80"}}},
      {{"update", Warp(), "--wait", "30"}, 1,
       "kelda-host: KELDA_UPDATE_HOST=\"updates\\x1B[2J.test\" is no update host the check can "
       "use: " +
           std::string(kNoHostName),
       0, false, std::nullopt, 0, {{"KELDA_UPDATE_HOST", "updates\x1b[2J.test"}}},
      {{"update", Warp(), "--wait", "30"}, 1, kNoHostName, 0, false, std::nullopt, 0,
       {{"KELDA_UPDATE_HOST", std::string(64, 'a') + ".localhost"}}},
      {{"update", Warp(), "--wait", "30"}, 1, kNoHostName, 0, false, std::nullopt, 0,
       {{"KELDA_UPDATE_HOST", HostNameOfBytes(254)}}},
      {{"update", Warp(), "--wait"}, 2,
       "update <plugin> [--wait SECONDS]  wait at most SECONDS (default 20) for the background "
       "update check to end"},
  };
  return cases;
}

class CliInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(CliInput, IsAnsweredWithAMessageAndAnExitCode) {
  const InputCase& c = GetParam();
  if (c.needsFailingAllocation && kSanitizedAllocator)
    GTEST_SKIP() << "the sanitizer's allocator ends the process instead of failing";
  if (c.dataBytes > 0 && kSanitizedAllocator)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit a data-size limit";
  if (c.file && c.file->make) c.file->make(Temp(c.file->name));
  if (c.file && !c.file->make) WriteBytes(Temp(c.file->name), c.file->bytes());
  std::vector<std::string> outputs;
  for (size_t i = 0; i + 1 < c.arguments.size(); ++i)
    if (c.arguments[i] == "--out" || c.arguments[i] == "-o") outputs.push_back(c.arguments[i + 1]);
  for (const std::string& out : outputs) std::remove(out.c_str());

  HostLimits limits;
  limits.memoryBytes = c.memoryBytes;
  limits.dataBytes = c.dataBytes;
  limits.environment = c.environment;
  const HostRun run = RunHost(c.arguments, limits);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  if (c.exitCode != 0) {
    for (const std::string& out : outputs) EXPECT_FALSE(Exists(out)) << out << " was written";
  }
}

INSTANTIATE_TEST_SUITE_P(Host, CliInput, ::testing::ValuesIn(Cases()));

// An image file whose bytes its library refuses is said to be damaged, with the library's reason;
// one that cannot be read, is of another kind or goes past the host's limits keeps its own words.
// Either way the render stops before its frame and writes nothing.
TEST(CliInputTest, ImageFilesTheirLibraryRefusesAreSaidToBeDamaged) {
  const auto text = [] {
    const std::string words = "not a picture\n";
    return Bytes(words.begin(), words.end());
  };
  struct FileCase {
    const char* name;  // in the case's folder, or where it is for a name that starts with '/'
    std::function<Bytes()> bytes;
    std::string says;  // after "kelda-host: <path>: "
    // Makes what stands at the name where it is no file of bytes.
    std::function<void(const std::string& path)> make = nullptr;
  };
  const FileCase cases[] = {
      {"idat_crc.png", [] { return BadCrcPng("IDAT"); },
       "the file is damaged (libpng: IDAT: CRC error)"},
      {"plte_crc.png", [] { return BadCrcPng("PLTE"); },
       "the file is damaged (libpng: PLTE: CRC error)"},
      {"far_back.png", FarBackPng,
       "the file is damaged (libpng: IDAT: invalid distance too far back)"},
      // As a transfer in text mode leaves a PNG: the CR of the CR LF in its signature dropped.
      {"text_mode.png",
       [] {
         Bytes png = SamplePng(8, 4);
         png.erase(png.begin() + 4);
         return png;
       },
       "the file is damaged (libpng: PNG file corrupted by ASCII conversion)"},
      {"display_window.exr",
       [] {
         Bytes exr = SampleExr(8, 4, Imf::NO_COMPRESSION);
         const int32_t window[4] = {0, 0, -1, 3};  // ends before it starts
         SetExrAttribute(&exr, "displayWindow", "box2i", 0, window, sizeof window);
         return exr;
       },
       "the file is damaged (OpenEXR: Invalid display window in image header)"},
      {"pixel_type.exr",
       [] {
         Bytes exr = SampleExr(8, 4, Imf::NO_COMPRESSION);
         // Of the first channel by name, "A", after its name: a pixel type past the last one.
         const int32_t type = Imf::NUM_PIXELTYPES;
         SetExrAttribute(&exr, "channels", "chlist", 2, &type, sizeof type);
         return exr;
       },
       "the file is damaged (OpenEXR: Pixel type of \"A\" image channel is invalid)"},
      // A channel's name quoted by OpenEXR reaches the terminal only as text.
      {"escape.exr",
       [] {
         const std::string path = Temp("escape.exr"), name = "\x1B[2J";
         std::vector<float> zeros(8 * 4);
         Imf::Header header(8, 4);
         Imf::FrameBuffer frame;
         for (const std::string& channel : {name, std::string("R")}) {
           header.channels().insert(channel, Imf::Channel(Imf::FLOAT));
           frame.insert(channel, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(zeros.data()),
                                            sizeof(float), 8 * sizeof(float)));
         }
         WriteExr(path, header, frame);
         Bytes exr = FileBytes(path);
         std::remove(path.c_str());
         // Of the first channel by name, after its name: a pixel type past the last one.
         const int32_t type = Imf::NUM_PIXELTYPES;
         SetExrAttribute(&exr, "channels", "chlist", name.size() + 1, &type, sizeof type);
         return exr;
       },
       "the file is damaged (OpenEXR: Pixel type of \"\\x1B[2J\" image channel is invalid)"},
      // The first entry of the table of chunks where no file could reach, the rest as they
      // were.
      {"offsets.exr",
       [] {
         Bytes exr = SampleExr(8, 4, Imf::NO_COMPRESSION);
         // The table of the 4 lines follows the header, and its first entry is where it ends.
         for (size_t at = 8; at + 8 <= exr.size(); ++at) {
           uint64_t entry;
           std::memcpy(&entry, &exr[at], sizeof entry);
           if (entry != at + 4 * sizeof entry) continue;
           const uint64_t beyond = ~uint64_t(0);
           std::memcpy(&exr[at], &beyond, sizeof beyond);
           break;
         }
         return exr;
       },
       "the file is damaged (OpenEXR: offset 18446744073709551615 lies past the file's end)"},
      // The last block's zlib checksum off by one bit; OpenEXR names the file before its reason.
      {"block.exr",
       [] {
         Bytes exr = SampleExr(320, 180, Imf::ZIP_COMPRESSION);
         exr.back() ^= 1;
         return exr;
       },
       "the file is damaged (OpenEXR: Data decompression (zlib) failed)"},
      // Not damaged: files that are not there, that the system does not read (the process's own
      // memory, read as a PNG, from its first page, which is never mapped), of another kind, or
      // beyond the host's limits (libpng's own, a million pixels a side, is not the host's).
      {"/nonexistent/clip.png", nullptr, "No such file or directory"},
      {"/nonexistent/clip.exr", nullptr, "No such file or directory"},
      {"/proc/self/mem", nullptr, "Input/output error"},
      {"socket.png", nullptr,
       "a socket, not a file: a clip is read more than once, from its start; save it to a file "
       "first",
       [](const std::string& path) { ASSERT_TRUE(testing_support::MakeSocket(path)); }},
      {"text.png", text, "not a PNG file"},
      {"text.exr", text, "not an OpenEXR file"},
      {"wide.png", [] { return ClaimingPng(2000000, 1); },
       "its header claims 2000000 x 1 pixels; frames of at most 16384 pixels a side are read"},
  };
  for (const FileCase& c : cases) {
    const TempFolder temp;
    const bool inFolder = c.name[0] != '/';
    const std::string path = inFolder ? temp.path + "/" + c.name : c.name;
    if (c.bytes) WriteBytes(path, c.bytes());
    if (c.make) c.make(path);
    const HostRun run = RunHost(
        {"render", Warp(), "--size", "8x4", "--a", path, "--out", temp.path + "/frame.png"});
    EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + path + ": " + c.says + "\n") << c.name;
    EXPECT_EQ(FolderNames(temp.path),
              inFolder ? std::vector<std::string>{c.name} : std::vector<std::string>{})
        << c.name;
  }
}

int CountLinesStartingWith(const std::string& output, const std::string& start) {
  int lines = 0;
  for (size_t at = 0; at < output.size(); at = output.find('\n', at) + 1) {
    if (output.compare(at, start.size(), start) == 0) ++lines;
    if (output.find('\n', at) == std::string::npos) break;
  }
  return lines;
}

// What the host shows as a parameter's value after `set`: the word after its quoted name.
std::string ShownValue(const std::string& output, const std::string& name) {
  size_t at = output.find("\"" + name + "\"");
  if (at == std::string::npos) return "";
  at = output.find_first_not_of(' ', at + name.size() + 2);
  return output.substr(at, output.find(' ', at) - at);
}

TEST(CliInputTest, CheckboxesTakeTheUsualWordsInAnyCase) {
  const std::pair<const char*, const char*> words[] = {
      {"off", "off"}, {"on", "on"},  {"false", "off"}, {"true", "on"}, {"no", "off"},
      {"yes", "on"},  {"0", "off"},  {"1", "on"},      {"OFF", "off"}, {"Yes", "on"},
  };
  // The box starts on: each word is checked against the default and its opposite.
  for (const auto& w : words) {
    const HostRun run = RunHost({"set", Warp(), std::string("Enable Motion Blur=") + w.first});
    EXPECT_EQ(run.exitCode, 0) << w.first << "\n" << run.output;
    EXPECT_EQ(ShownValue(run.output, "Enable Motion Blur"), w.second) << w.first << "\n"
                                                                      << run.output;
  }
}

// A popup's item is chosen by its text, or by its number: plainly where no item's text is a
// number, after '#' always. Kaleido's Segments are 8, 12, ... 28 (the third by default), Zizo's
// Type is Bounce, Overshoot or Bezier (the third by default).
TEST(CliInputTest, PopupsTakeAnItemOrItsNumber) {
  struct Case {
    std::string plugin;
    const char* assignment;
    const char* name;
    const char* shown;  // the item's number
  };
  const Case cases[] = {
      {Kaleido(), "Segments=12", "Segments", "2"}, {Kaleido(), "Segments=28", "Segments", "6"},
      {Kaleido(), "Segments=#6", "Segments", "6"}, {Warp(), "Type=Overshoot", "Type", "2"},
      {Warp(), "Type=2", "Type", "2"},             {Warp(), "Type=#1", "Type", "1"},
  };
  for (const Case& c : cases) {
    const HostRun run = RunHost({"set", c.plugin, c.assignment});
    EXPECT_EQ(run.exitCode, 0) << c.assignment << "\n" << run.output;
    EXPECT_EQ(ShownValue(run.output, c.name), c.shown) << c.assignment << "\n" << run.output;
  }
}

// An output whose folder takes no file stops the run before any work, with the message the write
// would give: render before the first of a billion frames, and sheet, which writes once at the
// end, before it draws a tile. So does any other name a run would write that the write would
// refuse.
TEST(CliInputTest, AnOutputThatCannotBeWrittenStopsTheRun) {
  HostLimits limits;
  limits.runSeconds = 30;
  const HostRun render = RunHost({"render", Warp(), "--size", "8x4", "--frames", "1000000000",
                                  "--out", "/nonexistent/f.png"},
                                 limits);
  EXPECT_EQ(render.exitCode, 1) << render.output;
  EXPECT_NE(render.output.find("kelda-host: /nonexistent/f_0000.png: No such file or directory\n"),
            std::string::npos)
      << render.output;
  EXPECT_EQ(render.output.find("[1/"), std::string::npos) << render.output;

  const HostRun sheet =
      RunHost({"sheet", Warp(), "--size", "8x4", "--out", "/nonexistent/s.png"}, limits);
  EXPECT_EQ(sheet.exitCode, 1) << sheet.output;
  EXPECT_NE(sheet.output.find("kelda-host: /nonexistent/s.png: No such file or directory\n"),
            std::string::npos)
      << sheet.output;
  EXPECT_EQ(sheet.output.find("[1/"), std::string::npos) << sheet.output;

  // A name that is itself a folder, or a link to one, takes no file either; nor does a name
  // longer than a folder's entry holds (255 bytes), whose hidden temporary would be shorter. A
  // device or a FIFO there, or where a link there leads, is no file to replace: it is refused
  // without being opened (a FIFO would hold the host until a reader came) and stays as it was.
  // The device has /dev/null's numbers; only root may make one.
  const TempFolder temp;
  const std::string folder = temp.AddFolder("shots.png"), link = temp.path + "/link.png";
  const std::string device = temp.path + "/null.png", pipe = temp.path + "/pipe.png";
  ASSERT_EQ(symlink("shots.png", link.c_str()), 0);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  ASSERT_EQ(symlink("pipe.png", (temp.path + "/pipe-link.png").c_str()), 0);
  std::vector<std::pair<std::string, std::string>> outputs = {
      {folder, "Is a directory"},
      {link, "Is a directory"},
      {temp.path + "/" + std::string(252, 'n') + ".png", "File name too long"},
      {pipe, kPipeNotWritten},
      {temp.path + "/pipe-link.png", kPipeNotWritten},
  };
  std::vector<std::string> names = {"link.png", "pipe-link.png", "pipe.png", "shots.png"};
  if (geteuid() == 0) {
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(symlink("null.png", (temp.path + "/null-link.png").c_str()), 0);
    outputs.push_back({device, kDeviceNotWritten});
    outputs.push_back({temp.path + "/null-link.png", kDeviceNotWritten});
    names.insert(names.begin() + 1, {"null-link.png", "null.png"});
  }
  for (const auto& out : outputs) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"render", Warp(), "--size", "8x4", "--out", out.first},
          std::vector<std::string>{"sheet", Warp(), "--size", "8x4", "--out", out.first}}) {
      const HostRun run = RunHost(command, limits);
      const std::string what = command[0] + " --out " + out.first;
      EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
      EXPECT_NE(run.output.find("kelda-host: " + out.first + ": " + out.second + "\n"),
                std::string::npos)
          << what << "\n" << run.output;
      EXPECT_EQ(run.output.find("[1/"), std::string::npos) << what << "\n" << run.output;
    }
  }
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{});
  EXPECT_EQ(FolderNames(temp.path), names);
  struct stat st;
  EXPECT_TRUE(stat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  if (geteuid() == 0) {
    EXPECT_TRUE(stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
                st.st_rdev == makedev(1, 3));
  }

  // Every name a run writes is looked at, not the first alone: a folder at the third frame's
  // name, a link at the second's into a folder that does not exist, a FIFO at the second's, or a
  // name that only the ten-thousandth frame's longer number makes too long, stops the run before
  // the first frame, and nothing is written.
  const TempFolder frames;
  frames.AddFolder("f_0002.png");
  ASSERT_EQ(symlink("/nonexistent/g.png", (frames.path + "/g_0001.png").c_str()), 0);
  ASSERT_EQ(mkfifo((frames.path + "/r_0001.png").c_str(), 0644), 0);
  const std::string longest(246, 'n');  // with "_0000.png", the 255 bytes an entry holds
  const struct {
    std::string out;
    const char* frames;
    std::string says;
  } later[] = {
      {"f.png", "3", "f_0002.png: Is a directory"},
      {"g.png", "3", "g_0001.png: No such file or directory"},
      {"r.png", "2", "r_0001.png: " + std::string(kPipeNotWritten)},
      {longest + ".png", "10001", longest + "_10000.png: File name too long"},
  };
  for (const auto& c : later) {
    const HostRun run = RunHost({"render", Warp(), "--size", "8x4", "--frames", c.frames, "--out",
                                 frames.path + "/" + c.out},
                                limits);
    EXPECT_EQ(run.exitCode, 1) << c.says << "\n" << run.output;
    EXPECT_NE(run.output.find("kelda-host: " + frames.path + "/" + c.says + "\n"),
              std::string::npos)
        << c.says << "\n" << run.output;
    EXPECT_EQ(run.output.find("[1/"), std::string::npos) << c.says << "\n" << run.output;
  }
  EXPECT_EQ(FolderNames(frames.path),
            (std::vector<std::string>{"f_0002.png", "g_0001.png", "r_0001.png"}));
  EXPECT_TRUE(stat((frames.path + "/r_0001.png").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

  // A run that fails leaves a file that is there as it was.
  const std::string kept = Temp("kept.png");
  const Bytes before = {'n', 'o', 't', ' ', 'a', ' ', 's', 'h', 'e', 'e', 't'};
  WriteBytes(kept, before);
  const HostRun failing = RunHost({"sheet", Warp(), "--size", "8x4", "--out", kept, "--row",
                                   "Timed Motion Controls/Scale=abc"});
  EXPECT_EQ(failing.exitCode, 1) << failing.output;
  EXPECT_EQ(FileBytes(kept), before);
}

// A run never writes over one of its own clips, which it reads again for each frame: render and
// sheet refuse, before any work, an output name that is a clip's file, by the same name, through
// a link or as a hard link, whichever of a run's frames it is, and the message names both. The
// clips stay as they were, and nothing is made beside them.
TEST(CliInputTest, AnOutputThatIsOneOfTheRunsClipsStopsTheRun) {
  const TempFolder temp;
  for (const char* clip : {"x.png", "q_0000.png", "q_0001.png"})
    WriteBytes(temp.path + "/" + clip, SamplePng(8, 4));
  ASSERT_EQ(symlink("x.png", (temp.path + "/link.png").c_str()), 0);
  ASSERT_EQ(link((temp.path + "/x.png").c_str(), (temp.path + "/hard.png").c_str()), 0);
  const std::vector<std::string> names = FolderNames(temp.path);
  const auto bytes = [&] {
    std::vector<Bytes> all;
    for (const std::string& name : names) all.push_back(FileBytes(temp.path + "/" + name));
    return all;
  };
  const std::vector<Bytes> before = bytes();
  struct Case {
    const char* command;
    std::vector<std::string> arguments;  // after the plug-in
    const char* says;
  };
  const Case cases[] = {
      {"render", {"--a", "x.png", "--out", "x.png"},
       "x.png: the run would write over clip A (--a x.png)"},
      {"render", {"--a", "q_0001.png", "--b", "q_0000.png", "--frames", "3", "--out", "q.png"},
       "q_0000.png: the run would write over clip B (--b q_0000.png)"},
      // Only the second of three frames is a clip: the check looks at every name that exists.
      {"render", {"--a", "q_0001.png", "--frames", "3", "--out", "q.png"},
       "q_0001.png: the run would write over clip A (--a q_0001.png)"},
      {"render", {"--b", "./x.png", "--out", "link.png"},
       "link.png: the run would write over clip B (--b ./x.png)"},
      {"render", {"--a", "x.png", "--out", "hard.png"},
       "hard.png: the run would write over clip A (--a x.png)"},
      {"sheet", {"--a", "x.png", "--out", "x.png"},
       "x.png: the run would write over clip A (--a x.png)"},
      {"sheet", {"--b", "x.png", "--out", "hard.png"},
       "hard.png: the run would write over clip B (--b x.png)"},
  };
  HostLimits inFolder;
  inFolder.folder = temp.path;
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {c.command, Warp(), "--size", "8x4"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const HostRun run = RunHost(arguments, inFolder);
    const std::string what = std::string(c.command) + " " + c.says;
    EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + std::string(c.says) + "\n") << what;
    EXPECT_EQ(FolderNames(temp.path), names) << what;
    EXPECT_EQ(bytes(), before) << what;
  }
}

// A write that fails part way, here at a file-size limit as a shell's `ulimit -f` sets it (the
// host started with SIGXFSZ at its default, whatever this process does with it), leaves no part
// of the file: the file that stood under the name stays byte for byte, or there is none, nothing
// else is left in the folder, and the message names the file and the system's reason. Without
// the limit the same run writes the whole file over the earlier one, and leaves nothing else.
TEST(CliInputTest, AFileIsWrittenWholeOrNotAtAll) {
  // As a test runner may.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, nullptr), 0);
  struct WriteCase {
    const char* file;
    std::vector<std::string> arguments;  // before the output's option
    const char* outOption;
  };
  const WriteCase cases[] = {
      {"frame.png", {"render", Warp(), "--size", "64x36"}, "--out"},
      {"frame.exr", {"render", Warp(), "--size", "64x36", "--float"}, "--out"},
      {"frame.raw", {"render", Warp(), "--size", "64x36"}, "--out"},
      {"sheet.exr", {"sheet", Warp(), "--size", "16x8"}, "--out"},
      {"sheet.png", {"sheet", Warp(), "--size", "16x8"}, "--out"},
      {"graph.raw", {"graph", Warp()}, "-o"},
  };
  // Each of these files is larger than this.
  HostLimits limited;
  limited.fileBytes = 1024;
  const Bytes earlier(700, 'e');
  for (const WriteCase& c : cases) {
    const TempFolder temp;
    const std::string& folder = temp.path;
    ASSERT_FALSE(folder.empty()) << c.file;
    const std::string path = folder + "/" + c.file;
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {c.outOption, path});
    for (const bool existed : {false, true}) {
      const std::string what = std::string(c.file) + (existed ? " over an earlier file" : "");
      if (existed) WriteBytes(path, earlier);
      const HostRun run = RunHost(arguments, limited);
      EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
      EXPECT_NE(run.output.find(path + ": File too large\n"), std::string::npos)
          << what << "\n" << run.output;
      // The earlier file as it was, or none, and nothing else.
      EXPECT_EQ(FolderNames(folder), existed ? std::vector<std::string>{c.file}
                                             : std::vector<std::string>{})
          << what;
      EXPECT_EQ(FileBytes(path), existed ? earlier : Bytes{}) << what;
    }
    const HostRun whole = RunHost(arguments);
    EXPECT_EQ(whole.exitCode, 0) << c.file << "\n" << whole.output;
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{c.file}) << c.file;
    // Whole: the host reads it as a clip.
    const HostRun read = RunHost({"render", Warp(), "--a", path, "--hash"});
    EXPECT_EQ(read.exitCode, 0) << c.file << "\n" << read.output;
  }
}

// A frame whose write fails part way stops the render: the frames after it would go the same way.
TEST(CliInputTest, AFrameThatCannotBeWrittenStopsTheRender) {
  const TempFolder temp;
  HostLimits limits;
  limits.fileBytes = 1024;  // less than a frame of 64x36
  limits.runSeconds = 30;
  const HostRun run = RunHost({"render", Warp(), "--size", "64x36", "--frames", "1000000000",
                               "--out", temp.path + "/f.raw"},
                              limits);
  // The failure alone, on a line of its own as every failure is: no frame was written.
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(run.output, "kelda-host: " + temp.path + "/f_0000.raw: File too large\n");
  EXPECT_EQ(FolderNames(temp.path), std::vector<std::string>{});
}

// A symbolic link at the output name is written through, as cp writes through one: the link
// stays and the file it names (here relative to the link's folder) takes the whole new file, or
// stays as it was when the write fails. A link into a folder that is not there stops a sheet
// before its first tile.
TEST(CliInputTest, ALinkAtTheOutputNameIsWrittenThrough) {
  struct LinkCase {
    const char* file;  // the link's name, and the name of the file it names in real/
    std::vector<std::string> arguments;  // before the output's option
    const char* outOption;
  };
  const LinkCase cases[] = {
      {"frame.raw", {"render", Warp(), "--size", "64x36"}, "--out"},
      {"sheet.png", {"sheet", Warp(), "--size", "16x8"}, "--out"},
      {"graph.raw", {"graph", Warp()}, "-o"},
  };
  HostLimits limited;
  limited.fileBytes = 1024;  // less than each of these files
  const Bytes earlier(700, 'e');
  for (const LinkCase& c : cases) {
    const TempFolder temp;
    const std::string link = temp.path + "/" + c.file, named = std::string("real/") + c.file;
    const std::string target = temp.AddFolder("real") + "/" + c.file;
    ASSERT_EQ(symlink(named.c_str(), link.c_str()), 0) << c.file;
    WriteBytes(target, earlier);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {c.outOption, link});
    std::vector<std::string> names = {c.file, "real"};
    std::sort(names.begin(), names.end());

    const HostRun failed = RunHost(arguments, limited);
    EXPECT_EQ(failed.exitCode, 1) << c.file << "\n" << failed.output;
    EXPECT_NE(failed.output.find(link + ": File too large\n"), std::string::npos)
        << c.file << "\n" << failed.output;
    EXPECT_EQ(LinkText(link), named) << c.file;
    EXPECT_EQ(FileBytes(target), earlier) << c.file;
    EXPECT_EQ(FolderNames(temp.path), names) << c.file;
    EXPECT_EQ(FolderNames(temp.path + "/real"), std::vector<std::string>{c.file}) << c.file;

    const HostRun written = RunHost(arguments);
    EXPECT_EQ(written.exitCode, 0) << c.file << "\n" << written.output;
    EXPECT_EQ(LinkText(link), named) << c.file;
    EXPECT_EQ(FolderNames(temp.path), names) << c.file;
    EXPECT_EQ(FolderNames(temp.path + "/real"), std::vector<std::string>{c.file}) << c.file;
    // The whole new file: the host reads it as a clip.
    const HostRun read = RunHost({"render", Warp(), "--a", target, "--hash"});
    EXPECT_EQ(read.exitCode, 0) << c.file << "\n" << read.output;
  }

  const TempFolder temp;
  const std::string link = temp.path + "/sheet.png";
  ASSERT_EQ(symlink("gone/sheet.png", link.c_str()), 0);
  const HostRun sheet = RunHost({"sheet", Warp(), "--size", "8x4", "--out", link});
  EXPECT_EQ(sheet.exitCode, 1) << sheet.output;
  EXPECT_NE(sheet.output.find("kelda-host: " + link + ": No such file or directory\n"),
            std::string::npos)
      << sheet.output;
  EXPECT_EQ(sheet.output.find("[1/"), std::string::npos) << sheet.output;
  EXPECT_EQ(FolderNames(temp.path), std::vector<std::string>{"sheet.png"});
}

// Every frame of a run of any length is made as it is drawn: a billion frames, or every frame of
// a transition of 900 million, start at once in a memory that listing their frames beforehand
// (16 bytes or more each) would overrun many times over. Three frames show it.
TEST(CliInputTest, LongRunsStartAtOnceInBoundedMemory) {
  for (const std::vector<std::string>& frames :
       {std::vector<std::string>{"--frames", "1000000000"},
        std::vector<std::string>{"--timeline", "900000000"}}) {
    HostLimits limits;
    limits.memoryBytes = kBoundForRenders;
    limits.enough = [](const std::string& output) {
      return CountLinesStartingWith(output, "0.0000 ") >= 3;
    };
    const HostRun run = RunHost(RenderWarp(frames), limits);
    EXPECT_TRUE(run.stopped) << frames[0] << "\n" << run.output;
  }
}

// The update check against servers on 127.0.0.1, as `update` and `dialog` show it.
class CliUpdate : public ::testing::Test {
 protected:
  HostRun Run(const std::vector<std::string>& arguments, const std::string& host,
              const std::string& portal = "https://portal.kelda.test/get-updates") {
    HostLimits limits;
    limits.environment = {{"KELDA_UPDATE_HOST", host},
                          {"KELDA_UPDATE_PORTAL", portal},
                          {"no_proxy", "127.0.0.1,localhost"}};
    // Well past what these checks take, far short of a wait that never ends.
    limits.runSeconds = 60;
    return RunHost(arguments, limits);
  }
};

// A wait of any length ends as soon as the check has: with an answer, without one, or with an
// error page. A host is named by its address or by its name, an underscore in it too (libcurl
// takes every name under localhost for the loopback address).
TEST_F(CliUpdate, WaitEndsWithTheCheck) {
  RefusingPort refusing;
  LoopbackHttpServer failing(HttpResponse(500, "<html>Internal Server Error</html>"));
  LoopbackHttpServer missing(HttpResponse(404, "4.0.0"));
  LoopbackHttpServer slowNewer(HttpResponse(200, "99.0.0"), 0, ReplyPace::BodyByteByByte);
  const std::pair<std::string, int> servers[] = {
      {refusing.HostAndPort(), 1},
      {failing.HostAndPort(), 1},
      {missing.HostAndPort(), 1},
      {slowNewer.HostAndPort(), 0},
      {"kelda_updates-1.localhost:" + std::to_string(slowNewer.port()), 0},
      {HostNameOfBytes(253) + ":" + std::to_string(slowNewer.port()), 0}};
  for (const auto& server : servers) {
    const HostRun run = Run({"update", Warp(), "--wait", "1e30"}, server.first);
    EXPECT_FALSE(run.overran) << server.first;
    EXPECT_EQ(run.exitCode, server.second) << server.first << "\n" << run.output;
    EXPECT_NE(run.output.find(server.second == 0
                                  ? "update available: the button shows"
                                  : "the update check has ended without a newer version"),
              std::string::npos)
        << server.first << "\n" << run.output;
  }
}

TEST_F(CliUpdate, DialogSaysNoAnswerForAnErrorPageAndNamesOnlyAWebPortal) {
  LoopbackHttpServer failing(HttpResponse(500, "9.9.9"));
  const HostRun web = Run({"dialog", Warp()}, failing.HostAndPort());
  EXPECT_EQ(web.exitCode, 0) << web.output;
  EXPECT_NE(web.output.find("Could not receive update information from the internet.\n\n"
                            "Current Veltro 4 Version: 3.6.4\n\n"
                            "Visit portal.kelda.test/get-updates for updates.\n"),
            std::string::npos)
      << web.output;

  LoopbackHttpServer newer(HttpResponse(200, "99.0.0"), 0, ReplyPace::BodyByteByByte);
  // Neither a second word, nor a file, nor an address beyond ASCII (U+00A0 and u-umlaut in
  // UTF-8).
  for (const char* portal :
       {"https://x\n/bin/sh", "/etc/passwd", "http://a\xc2\xa0/bin/sh", "http://\xc3\xbc.test"}) {
    const HostRun noAnswer = Run({"dialog", Warp()}, failing.HostAndPort(), portal);
    EXPECT_NE(noAnswer.output.find("Current Veltro 4 Version: 3.6.4\n"), std::string::npos)
        << noAnswer.output;
    EXPECT_EQ(noAnswer.output.find("Visit"), std::string::npos) << noAnswer.output;
    // Yes to the newer version the slow server gave opens nothing.
    const HostRun yes = Run({"dialog", Warp(), "--yes"}, newer.HostAndPort(), portal);
    EXPECT_NE(yes.output.find("Available version:\t\t99.0.0"), std::string::npos) << yes.output;
    EXPECT_NE(yes.output.find("-> Yes"), std::string::npos) << yes.output;
    EXPECT_EQ(yes.output.find(portal), std::string::npos) << yes.output;
  }
}

// A reply of 200 whose body is no version, such as a hotel network's login page, is no answer:
// in Zizo, and in the Dissolve plug-in, whose entry is its own.
TEST_F(CliUpdate, DialogSaysNoAnswerForABodyWithoutAVersion) {
  LoopbackHttpServer login(HttpResponse(200, "<html>Log in to the hotel's network</html>"));
  for (const std::string& plugin : {Warp(), Plugin("AE_Kelda_Dissolve")}) {
    const HostRun run = Run({"dialog", plugin}, login.HostAndPort());
    EXPECT_EQ(run.exitCode, 0) << plugin << "\n" << run.output;
    EXPECT_NE(run.output.find("Could not receive update information from the internet."),
              std::string::npos)
        << plugin << "\n" << run.output;
    EXPECT_EQ(run.output.find("up to date"), std::string::npos) << plugin << "\n" << run.output;
  }
}

}  // namespace
