# Cross build for Windows x86-64 with the mingw-w64 tool chain (Debian's
# g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64). Programs built here run
# under Wine: wine.sh is the emulator that ctest puts in front of them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESPAR_MINGW x86_64-w64-mingw32)
# The posix thread model, whatever the system's default: its libstdc++ has
# std::mutex and std::thread (GoogleTest needs them), as the MinGW-w64 builds
# that MATLAB supports on Windows do.
set(CMAKE_C_COMPILER ${KESPAR_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESPAR_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KESPAR_MINGW}-windres)
find_program(KESPAR_DLLTOOL ${KESPAR_MINGW}-dlltool REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${KESPAR_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own run-time (libgcc, libstdc++ and the winpthread they use)
# goes into every DLL and program, so that each needs only the system's DLLs
# and a C++ exception thrown in one of them unwinds through the others.
# -static-libgcc and -static-libstdc++ leave winpthread a DLL; -static does not.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../testbed/wine/wine.sh run)
