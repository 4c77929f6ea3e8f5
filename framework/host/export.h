#pragma once

// Marks the entry points that leave a plug-in library; everything else stays hidden.
#if defined(_WIN32)
#define KELDA_EXPORT extern "C" __declspec(dllexport)
#else
#define KELDA_EXPORT extern "C" __attribute__((visibility("default")))
#endif
