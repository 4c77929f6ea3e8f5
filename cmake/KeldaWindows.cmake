# What the Windows build adds to the tree: the system libraries behind the plug-ins' Win32 calls,
# and the OpenCL headers.

# The Win32 calls the plug-ins make, from the real system libraries (compat/ stands in for them
# on Linux).
add_library(kelda_win32 INTERFACE)
target_link_libraries(kelda_win32 INTERFACE winhttp shell32 ole32 user32 gdi32 opengl32 glu32)

# <windows.h> without the COM and shell headers, whose global names (StartParam, ...) collide
# with ours, and without the min and max macros. Sources that need a shell or COM header include
# it themselves.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# OpenCL is bound at run time; only its declarations are compiled in. The Khronos headers are the
# same for every platform, so Debian's serve the cross-build without the rest of /usr/include.
set(khronos ${CMAKE_BINARY_DIR}/khronos)
file(MAKE_DIRECTORY ${khronos})
file(CREATE_LINK /usr/include/CL ${khronos}/CL SYMBOLIC)
include_directories(SYSTEM ${khronos})
