# Toolchain: kespar.mexmaci64, the macOS x86-64 bundle, cross-built with clang-14
# and ld64.lld-15 (see macos-clang.cmake).
set(KESPAR_MACOS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/macos-clang.cmake)
