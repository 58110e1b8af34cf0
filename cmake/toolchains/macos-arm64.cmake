# Toolchain: kespar.mexmaca64, the macOS arm64 bundle for MATLAB on Apple
# silicon (macOS 11 or later), cross-built with clang-14 and ld64.lld (see
# macos-clang.cmake).
set(KESPAR_MACOS_ARCH arm64)
set(KESPAR_MACOS_MIN 11.0)
set(KESPAR_DARWIN_VERSION 20)
include(${CMAKE_CURRENT_LIST_DIR}/macos-clang.cmake)
