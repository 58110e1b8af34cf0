# Toolchain: kespar.mexmaci64, the macOS x86-64 bundle, cross-built with clang-14
# and ld64.lld-15 (see macos-clang.cmake).
set(KESPAR_MACOS_ARCH x86_64)
set(KESPAR_MACOS_MIN 10.5)
set(KESPAR_DARWIN_VERSION 9)
include(${CMAKE_CURRENT_LIST_DIR}/macos-clang.cmake)
