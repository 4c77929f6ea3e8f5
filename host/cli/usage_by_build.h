// The lines of the usage texts that differ between the builds, each build's side by side: each
// says what its own build does. The Windows build reads and writes raw frame dumps only
// (host/lib/frame_files.h), and its GPU path has a CUDA device without a driver and no OpenCL
// device (host/lib/gpu_device_frameworks.h).
#pragma once

namespace cli {

#if defined(_WIN32)
// Rows of the command list.
constexpr char kGraphCommandUsage[] =
    "graph <plugin> [<name>=<value>...] -o out.raw   draw its curve graph (graph --help)";
constexpr char kSheetCommandUsage[] =
    "sheet <plugin> [options] --out sheet.raw   contact sheet of a transition (sheet --help)";
// First lines of graph --help and sheet --help.
constexpr char kGraphUsageLine[] =
    "usage: kelda-host graph <plugin> [<name>=<value>...] -o out.raw [options]\n";
constexpr char kSheetUsageLine[] = "usage: kelda-host sheet <plugin> [options] --out sheet.raw\n";
// Options of render --help and sheet --help.
constexpr char kClipFilesUsage[] =
    "  --a FILE, --b FILE   clips A and B (raw frame dumps); default: the built-in sample clips\n";
constexpr char kFloatUsage[] =
    "  --float              render 32-bit float frames; default 8-bit, or float for a plug-in\n"
    "                       that takes only float frames\n";
constexpr char kGpuPathUsage[] =
    "  --path P             effect (default), or the GPU path: gpu-cuda (a CUDA device without\n"
    "                       a driver) or gpu-opencl (no OpenCL device in this build); GPU\n"
    "                       frames are 16-bit float, 32-bit with --float\n";
constexpr char kRenderOutUsage[] =
    "  --out PATH           output file: .raw, a raw frame dump (no other kind); with several\n"
    "                       frames _NNNN goes before the extension (default render.raw)\n";
constexpr char kSheetOutUsage[] = "  --out PATH           the sheet: .raw, a raw frame dump\n";
#else
constexpr char kGraphCommandUsage[] =
    "graph <plugin> [<name>=<value>...] -o out.png   draw its curve graph (graph --help)";
constexpr char kSheetCommandUsage[] =
    "sheet <plugin> [options] --out sheet.png   contact sheet of a transition (sheet --help)";
constexpr char kGraphUsageLine[] =
    "usage: kelda-host graph <plugin> [<name>=<value>...] -o out.png [options]\n";
constexpr char kSheetUsageLine[] = "usage: kelda-host sheet <plugin> [options] --out sheet.png\n";
constexpr char kClipFilesUsage[] =
    "  --a FILE, --b FILE   clips A and B (PNG, EXR or raw); default: the built-in sample clips\n";
constexpr char kFloatUsage[] =
    "  --float              render 32-bit float frames (written as EXR); default 8-bit (PNG), or\n"
    "                       float for a plug-in that takes only float frames\n";
constexpr char kGpuPathUsage[] =
    "  --path P             effect (default), or the GPU path: gpu-cuda (test CUDA device; in\n"
    "                       the Windows build one without a driver) or gpu-opencl; GPU frames\n"
    "                       are 16-bit float, 32-bit with --float, and are written as EXR\n";
constexpr char kRenderOutUsage[] =
    "  --out PATH           output file: .png, .exr or .raw (no other kind); with several\n"
    "                       frames _NNNN goes before the extension (default render.png or\n"
    "                       render.exr)\n";
constexpr char kSheetOutUsage[] = "  --out PATH           the sheet: .png, .exr or .raw\n";
#endif

}  // namespace cli
