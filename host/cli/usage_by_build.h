// The pieces of the usage texts that differ between the builds, each build's side by side: each
// says what its own build does. The Windows build reads and writes raw frame dumps only
// (host/lib/frame_files.h), and its GPU path has a CUDA device without a driver and no OpenCL
// device (host/lib/gpu_device_frameworks.h). Literals, so that each text is still written whole
// where it is printed.
#pragma once

#if defined(_WIN32)
// The kind of file the examples write.
#define KELDA_USAGE_EXTENSION ".raw"
// Options of render --help and sheet --help.
#define KELDA_USAGE_CLIP_FILES \
  "  --a FILE, --b FILE   clips A and B (raw frame dumps); default: the built-in sample clips\n"
#define KELDA_USAGE_FLOAT                                                                      \
  "  --float              render 32-bit float frames; default 8-bit, or float for a plug-in\n" \
  "                       that takes only float frames\n"
#define KELDA_USAGE_GPU_PATH                                                                   \
  "  --path P             effect (default), or the GPU path: gpu-cuda (a CUDA device without\n" \
  "                       a driver) or gpu-opencl (no OpenCL device in this build); GPU\n"       \
  "                       frames are 16-bit float, 32-bit with --float\n"
#define KELDA_USAGE_RENDER_OUT                                                                 \
  "  --out PATH           output file: .raw, a raw frame dump (no other kind); with several\n" \
  "                       frames _NNNN goes before the extension (default render.raw)\n"
#define KELDA_USAGE_SHEET_OUT "  --out PATH           the sheet: .raw, a raw frame dump\n"
#else
#define KELDA_USAGE_EXTENSION ".png"
#define KELDA_USAGE_CLIP_FILES \
  "  --a FILE, --b FILE   clips A and B (PNG, EXR or raw); default: the built-in sample clips\n"
#define KELDA_USAGE_FLOAT                                                                        \
  "  --float              render 32-bit float frames (written as EXR); default 8-bit (PNG), or\n" \
  "                       float for a plug-in that takes only float frames\n"
#define KELDA_USAGE_GPU_PATH                                                                   \
  "  --path P             effect (default), or the GPU path: gpu-cuda (test CUDA device; in\n"   \
  "                       the Windows build one without a driver) or gpu-opencl; GPU frames\n"   \
  "                       are 16-bit float, 32-bit with --float, and are written as EXR\n"
#define KELDA_USAGE_RENDER_OUT                                                                 \
  "  --out PATH           output file: .png, .exr or .raw (no other kind); with several\n"     \
  "                       frames _NNNN goes before the extension (default render.png or\n"     \
  "                       render.exr)\n"
#define KELDA_USAGE_SHEET_OUT "  --out PATH           the sheet: .png, .exr or .raw\n"
#endif
