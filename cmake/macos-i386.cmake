# Toolchain: the objects of kespar.mexmaci, the macOS i386 bundle, compiled with
# clang-14 (see macos-clang.cmake). No linker here makes a sound i386 bundle.
set(KESPAR_MACOS_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/macos-clang.cmake)
