# Toolchain: kespar.mexmaci, the macOS i386 bundle, compiled with clang-14 (see
# macos-clang.cmake) and linked by LLVM 13's old Mach-O linker
# (cmake/modules/module-macos.cmake).
set(KESPAR_MACOS_ARCH i386)
set(KESPAR_MACOS_MIN 10.5)
set(KESPAR_DARWIN_VERSION 9)
include(${CMAKE_CURRENT_LIST_DIR}/macos-clang.cmake)
