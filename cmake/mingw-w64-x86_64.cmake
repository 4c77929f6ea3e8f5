# Cross-build of the Windows x64 plug-ins and host with Debian's mingw-w64. The -posix compilers:
# the win32 variants have no std::thread.
#
# Boost.Thread and Boost.System for this target come from scripts/build-boost-mingw; their
# prefix is KELDA_MINGW_BOOST (default: build/windows-deps/boost of this source tree).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELDA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELDA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELDA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELDA_MINGW_TRIPLE}-windres)

if(NOT KELDA_MINGW_BOOST)
  get_filename_component(KELDA_MINGW_BOOST "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/boost"
                         ABSOLUTE)
endif()
set(KELDA_MINGW_BOOST "${KELDA_MINGW_BOOST}" CACHE PATH "Boost built for mingw-w64")

# Libraries and headers of the target only; programs (Python, the code generators) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KELDA_MINGW_TRIPLE} ${KELDA_MINGW_BOOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The DLLs and the host carry the C++, GCC and winpthread runtimes inside: they import only
# system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# Release DLLs ship without their symbol tables; the exports stay.
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

# Boost.Thread is linked statically (its headers default to that on mingw).
set(Boost_USE_STATIC_LIBS ON)
set(Boost_USE_STATIC_RUNTIME ON)
set(Boost_USE_MULTITHREADED ON)
