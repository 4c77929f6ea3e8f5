// The GL calls of compat_gl_control.h that fail on demand, for wgl.cpp.
#pragma once

namespace compat_gl {

// The wrapper that wglGetProcAddress hands out for `name` (an entry point that can fail on
// demand), or null for every other name.
void* WrappedGlEntry(const char* name);

// The driver's own limits again (CompatGlReset).
void ResetGlLimits();

}  // namespace compat_gl
