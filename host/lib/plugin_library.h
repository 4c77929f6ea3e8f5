// Loading a plug-in library and finding its entry points and PiPL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/lib/pipl.h"
#include "sdk/ae_effect.h"

namespace host {

struct PluginLibrary {
  std::string path;
  // Where the PiPL bytes are: a file beside the library on Linux (beside the file that a link to
  // it names), a resource of the DLL itself on Windows.
  std::string piplPath;
  // piplPath as messages show it: as the user typed it where it is made of `path`; as text
  // (PrintableBytes) where a link's text gave it, which may hold any byte.
  std::string piplShown;
  void* handle = nullptr;
  EffectMainFunc effectMain = nullptr;
  void* gpuFilterEntry = nullptr;  // xGPUFilterEntry, null when the library has none
};

// Loads the library at `path`; false with a message in *error when it cannot be loaded or has no
// EffectMain. The Linux build follows the links of `path` once (FollowLinks) and takes the file
// they lead to for the library, and the PiPL beside it. Before the system's loader sees that
// file, the host looks at it and checks it, and refuses what the loader would hang or crash on,
// or refuse in misleading words: a folder, a FIFO, a socket or a device, never opened
// (OpenToRead, which without /proc opens nothing); an ELF file cut short, and another machine's
// library (CheckElfFile); a link it would not follow to write, such as another user's in /tmp;
// and a file in a sticky, world-writable folder such as /tmp whose library search path names
// $ORIGIN, where anyone may have put a library of a name it needs beside it. The loader is then
// handed the file's path, and opens it itself: the plug-in's $ORIGIN and the name the loader
// knows it by (dladdr) are its file's, so that it finds what lies beside it. What another program
// puts at that path between the check and the loader's open is what the loader meets; whoever
// can put a file at that path could give the host any code anyway. The loader's
// own reason is given as "<path>: <reason>", each byte that is not printable written as \xNN
// (the names of the libraries a plug-in needs are bytes of its file). A library is loaded once
// per process and stays loaded: loading its file again, by any name, gives the same library with
// its process-wide state. The loader knows a file it has loaded, and each path it was handed:
// another file put later at a path already loaded from gives the library loaded from there.
bool LoadPlugin(const std::string& path, PluginLibrary* plugin, std::string* error);
// Forgets the entry points; the library stays mapped (a detached update check may run in it).
void UnloadPlugin(PluginLibrary* plugin);

// Reads the plug-in's PiPL as the editor does: on Windows the resource of type "PIPL", id 16000,
// language 1033, from the DLL mapped as data. false with a message that names the PiPL as
// piplShown.
bool ReadPluginPipl(const PluginLibrary& plugin, Pipl* pipl, std::string* error);

// Where the plug-ins of this build are: the folder KELDA_PLUGIN_DIR names, where it is set and
// not empty, else the build's own.
std::string PluginDirectory();
// The library file a plug-in's name stands for, in *path: a path (a name with a folder in it) as
// it is; a plug-in of this build by its short or match name ("warp", "AE_Kelda_Warp"), whatever
// stands at its name in PluginDirectory() (LoadPlugin says what it is where it is no file, such
// as a FIFO or a link to nothing); else a file of that name in the current folder, as a path
// ("./mywarp.so"), never a library of that name that the system's loader would find in its own
// folders. false, with a message naming `name`, when the name is none of these, or names another
// user's entry in a sticky, world-writable current folder such as /tmp, where a mistyped name may
// meet a file anyone could have put there: the message advises giving it as a path only for a
// regular file, which then loads; it says of a link that the system does not follow it.
bool ResolvePluginPath(const std::string& name, std::string* path, std::string* error);

// An entry of PluginDirectory() named as a plug-in library that is no plug-in file, and why.
struct NotAPluginFile {
  std::string path;
  // What it is (NotAFileReason: "a pipe, not a file"), why a link on its way is not followed,
  // as LoadPlugin says it (FollowLinks: another user's in a sticky, world-writable folder), or
  // the system's reason where it cannot be looked at (a link to nothing: "No such file or
  // directory").
  std::string reason;
};

// The plug-in files in PluginDirectory() (regular files, links followed as LoadPlugin follows
// them), sorted; false, with "<folder>: <the system's reason>", when the folder cannot be listed.
// The other entries named as plug-in libraries, such as a folder or a FIFO named "x.so", or
// another user's link in a sticky, world-writable folder, are not plug-ins: they go, sorted,
// into *others where it is given. Nothing is opened to tell them apart.
bool ListPlugins(std::vector<std::string>* paths, std::string* error,
                 std::vector<NotAPluginFile>* others = nullptr);

}  // namespace host
