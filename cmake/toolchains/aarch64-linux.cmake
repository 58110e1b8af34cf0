# Cross build for Linux on arm64 (aarch64): clang-14 for aarch64-linux-gnu with
# Debian's cross C and C++ libraries (libc6-dev-arm64-cross,
# libstdc++-12-dev-arm64-cross), linked by ld.lld-14. Programs built here run
# under qemu-aarch64 with the cross libraries as the root of their loader.
#
# No aarch64 GCC is needed: clang finds the cross libstdc++ and start-up files
# in /usr/lib/gcc-cross/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KESPAR_AARCH64_ROOT /usr/aarch64-linux-gnu)
# GoogleTest's project enables C as well.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)
set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=lld-14)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -fuse-ld=lld-14)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -fuse-ld=lld-14)

set(CMAKE_FIND_ROOT_PATH ${KESPAR_AARCH64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The loader's root is given in the environment rather than by qemu's -L, so
# that the emulator's command line has no option that `cmake -P`, which runs
# some tests' programs, would take for its own.
find_program(KESPAR_QEMU_AARCH64 qemu-aarch64 REQUIRED)
find_program(KESPAR_ENV env REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${KESPAR_ENV} QEMU_LD_PREFIX=${KESPAR_AARCH64_ROOT} ${KESPAR_QEMU_AARCH64})
