// The command-line host: one function per command, each in its own file, sharing the session
// helpers below.
#pragma once

#include <string>
#include <vector>

#include "host/lib/frame_time.h"
#include "host/lib/host_app.h"
#include "host/lib/plugin_library.h"
#include "host/lib/whole_file.h"
#include "host/lib/world.h"

namespace cli {

using Args = std::vector<std::string>;

// A plug-in loaded with one effect instance that has been set up as the editor does: global
// setup, parameter setup, the first UI update.
struct Session {
  host::PluginLibrary plugin;
  host::EffectInstance instance;
  std::string name;       // as the editor shows it: the PiPL's name ("Kelda Zizo"), printable
  std::string matchName;  // the PiPL's match name ("AE_Kelda_Warp")
};

// false (with a message on stderr) when the plug-in cannot be loaded.
bool OpenSession(const std::string& plugin, Session* session);

// A parameter as a user types it: by name ("Group/Name" where names repeat) or "#<index>"; -1,
// with the reason in *error, when the text fits none or several. Of several that a name fits,
// those the panel hides are not counted. host::FindParamByName takes names only and gives no
// reason.
int FindParamAsTyped(const Session& session, const std::string& name, std::string* error);

// Writes a value typed by a user into the host's copy of the parameter, by its kind: a decimal
// number (float slider), degrees (angle), "x,y" in layer pixels (point), "#rrggbb" (colour), an
// item's text or number (popup), on/off, true/false, yes/no or 1/0 (checkbox). false, with the
// reason in *error, for a value that is not of the kind; a number beyond what the parameter holds
// (a float slider's valid range, the 16.16 fixed point of angles and points) is brought to the
// nearest it holds, with a note in *note (else *note is emptied).
bool SetParamValue(PF_ParamDef& param, const std::string& text, std::string* note,
                   std::string* error);

// Sets the value of "<name>=<value>" in the host's copy of the parameter, with a note on stderr
// when it was brought into what the parameter holds. Returns the parameter's index, or -1 with a
// message when it cannot be set.
int SetAssignment(Session& session, const std::string& assignment);
// Sets each "<name>=<value>" as a user does (the value, then the user-changed-param command);
// false at the first one that cannot be set.
bool ApplyAssignments(Session& session, const std::vector<std::string>& assignments);

// What a user typed, read whole: false for anything more or less than the thing asked for.
// A whole number from `least` to `most`.
bool ReadWholeNumber(const std::string& text, int64_t least, int64_t most, int64_t* value);
// A finite decimal number (digits, a sign, a point and an exponent: no hexadecimal, no "inf");
// one too large for a double reads as an infinity with *overflowed set.
bool ReadNumber(const std::string& text, double* value, bool* overflowed = nullptr);
// "WxH", each side a whole number from 1 to host::kMaxFrameSide.
bool ReadFrameSize(const std::string& text, int32_t* width, int32_t* height);
// "kelda-host: <option> takes <what> (given: "<text>")" on stderr; returns false.
bool RefuseOption(const std::string& option, const std::string& what, const std::string& text);
// false, with a message, for an output path whose kind of file the host does not write.
bool CheckOutputPath(const std::string& option, const std::string& path);

// The value of the option at args[*i], with *i moved to it; false, with a message, when the
// option is the last argument.
bool TakeValue(const Args& args, size_t* i, std::string* value);

// The clips render and sheet draw from, their size when they are the sample clips, and the file
// they write.
struct ClipOptions {
  std::string clipA, clipB, out;
  int32_t width = 0, height = 0;
};
// args[*i] and its value when they are --a, --b, --out or --size: 1 taken (*i at the value), 0
// not one of them, -1 a bad value (with a message).
int TakeClipOption(const Args& args, size_t* i, ClipOptions* options);
// false, with the system's message, for the first of the `count` files a run writes that could
// not be written (host::CheckWholeFiles): files written after long work are tried before it. So
// with a message naming both, for the first that is the file of one of the run's clips (by its
// name, through links or as a hard link), which a write would take from the frames after it.
bool CheckOutputFiles(size_t count, const host::FileNames& nameOf, const ClipOptions& clips);

// Which frames render and sheet draw: progress values (--progress, --frames), each placed on a
// transition 1000 frames long, or every frame of a transition --timeline frames long; at the
// --frame-rate (default 25 fps).
struct FrameOptions {
  std::vector<double> progress;
  int32_t evenCount = 0;  // --frames
  int32_t timeline = 0;
  host::FrameRate rate;
};
// args[*i] and its value when they are a frame option: 1 taken (*i at the value), 0 not a frame
// option, -1 a bad value (with a message).
int TakeFrameOption(const Args& args, size_t* i, FrameOptions* options);
// The options render and sheet share: a frame option, else a clip option, as the two above.
int TakeFrameOrClipOption(const Args& args, size_t* i, FrameOptions* frames, ClipOptions* clips);
// The frames to draw, in order: the timeline's, --frames' or the progress values'
// (defaultProgress when none were given), each made as it is drawn. false, with a message, for
// options that do not go together.
bool ChooseFrames(const FrameOptions& options, const std::vector<double>& defaultProgress,
                  host::FrameSequence* frames);
// "progress 0.2500", or on a timeline "frame 3, progress 0.1000".
std::string FrameLabel(const host::FrameSequence& frames, const host::TransitionFrame& frame);

// true when a rendered frame holds a picture: the render call returned success (`result`) and
// the plug-in did not paint its error frame into `frame` (a frame of the GPU path when
// `gpuPath`). Otherwise reports the failure: says on stderr that the frame labelled `label`
// failed, with its code's name and what the code means (or what the host `explained` of it,
// host::RenderGpuWorldsAt), puts what --hash prints for it in *failure ("error <code>") and
// returns false. A frame in only the error frame's colours and too small to show its text is
// refused the same way, said to be either, with a larger --size advised where --size sets the
// frame's size (`sizeOption`).
bool CheckRenderedFrame(int32_t result, const host::World& frame, bool gpuPath, bool sizeOption,
                        const std::string& label, std::string* failure,
                        const std::string& explained = std::string());

// The pixel format of the frames the plug-in is given (host::ChooseRenderFormat): a note when it
// takes only float frames and 8-bit were asked for; false, with a message, when it takes none
// that the path can give.
bool ChooseFrameFormat(const Session& session, bool gpu, bool float32, PrPixelFormat* format);

// A clip from a PNG, EXR or raw file, or the built-in sample clip `which` (0: A, 1: B) of the
// given size, in `format`. false with a message.
bool LoadClip(const std::string& path, int which, int32_t width, int32_t height,
              PrPixelFormat format, host::World* world);

// Standard output, every write checked (a script may send it to a full disk). printf to it;
// false once a write to it has failed, now or before.
#if defined(__MINGW_PRINTF_FORMAT)
__attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)))
#else
__attribute__((format(printf, 1, 2)))
#endif
bool Print(const char* format, ...);
// Writes out what standard output holds; false once a write to it has failed.
bool FlushOutput();
// The end of a command that returned `code`: standard output written out, and where a write to
// it failed, "kelda-host: standard output: <the system's reason>" on stderr and an exit code of
// 1 in place of 0.
int EndOutput(int code);

// Each command: arguments after the command's name; returns the process's exit code.
int CommandList(const Args& args);
int CommandInfo(const Args& args);
int CommandSet(const Args& args);
int CommandPress(const Args& args);
int CommandGraph(const Args& args);
int CommandDialog(const Args& args);
int CommandUpdate(const Args& args);
int CommandRender(const Args& args);
int CommandSheet(const Args& args);

// A usage error: "kelda-host: <problem>" and the program's usage on stderr; returns 2.
int Usage(const std::string& problem);
// The usage error of an argument beyond those a command takes: "<takes>: "<extra>" is one
// argument too many".
int ArgumentTooMany(const std::string& takes, const std::string& extra);
// The usage texts of the commands that have options: each starts "usage: kelda-host <command>".
extern const char kRenderUsage[];
extern const char kSheetUsage[];
extern const char kGraphUsage[];

}  // namespace cli
