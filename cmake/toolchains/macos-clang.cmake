# Cross build of the macOS modules on a machine without Apple's SDK or linker:
# clang-14 for KESPAR_MACOS_ARCH and the minimum system version
# KESPAR_MACOS_MIN, which is Darwin KESPAR_DARWIN_VERSION (all three set by the
# including toolchain file), linked by ld64.lld-15.
#
# ld64.lld-14 copies the objects' __eh_frame without relocating it: its frame
# descriptions cover the wrong addresses (none covers _mexFunction), and it
# writes no __unwind_info, so an error that the host throws through the
# module's frames ends the host. ld64.lld-15 writes both right; lld 16 and 19
# give the same results in the tests (tests/modules/macos.cmake) and are not needed.
#
# Nothing here comes from an SDK. The kernel and the gateway need only
# <stdint.h> and <stddef.h>, which clang's own resource headers provide, so the
# host's system headers are kept out of the search path (-nostdlibinc keeps
# clang's resource directory, -nostdinc++ drops the C++ library headers). The
# link uses no start-up objects or default libraries (-nostdlib): a bundle
# needs none, and the system library comes from the project's own stub.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${KESPAR_MACOS_ARCH})
set(CMAKE_SYSTEM_VERSION ${KESPAR_DARWIN_VERSION})

set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET ${KESPAR_MACOS_ARCH}-apple-macosx${KESPAR_MACOS_MIN})
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)
set(CMAKE_OSX_DEPLOYMENT_TARGET ${KESPAR_MACOS_MIN})
set(CMAKE_OSX_SYSROOT "")
set(CMAKE_OSX_ARCHITECTURES "")

# The compiler flags reach the link line too, where the include flags mean
# nothing. For 10.5, -fno-plt: the host's functions are called through
# non-lazy pointers bound at load, not through stubs and lazily bound
# pointers, which the 10.5 loader cannot bind (see cmake/modules/module-macos.cmake).
set(CMAKE_CXX_FLAGS_INIT "-nostdlibinc -nostdinc++")
if(KESPAR_MACOS_MIN VERSION_LESS 10.6)
  string(APPEND CMAKE_CXX_FLAGS_INIT " -fno-plt")
endif()
find_program(KESPAR_LD64 ld64.lld-15 REQUIRED)
set(CMAKE_MODULE_LINKER_FLAGS_INIT "--ld-path=${KESPAR_LD64} -nostdlib -Wno-unused-command-line-argument")

# Compiler checks compile only: there is nothing to link a test program with.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
