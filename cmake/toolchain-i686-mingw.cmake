# Cross-build for 32-bit Windows with the i686 MinGW-w64 toolchain, tools
# found by name on the PATH. The posix thread model is preferred (the C++
# thread library is complete there); its winpthread is linked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(WVTREEN_MINGW_TRIPLE i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${WVTREEN_MINGW_TRIPLE}-gcc-posix ${WVTREEN_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${WVTREEN_MINGW_TRIPLE}-g++-posix ${WVTREEN_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${WVTREEN_MINGW_TRIPLE}-windres REQUIRED)
find_program(CMAKE_OBJDUMP NAMES ${WVTREEN_MINGW_TRIPLE}-objdump REQUIRED)
find_program(CMAKE_DLLTOOL NAMES ${WVTREEN_MINGW_TRIPLE}-dlltool REQUIRED)

# Libraries and headers come from the toolchain's own root; programs that
# run during the build (wine, objdump) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${WVTREEN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
