// The OpenGL, GLU and WGL declarations the engine is written against. On Windows they are the
// system's; on Linux <windows.h> and <wingdi.h> are the compat subset, whose WGL runs over EGL.
#pragma once

#include <windows.h>
#include <wingdi.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>
