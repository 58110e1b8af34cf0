# arm64: compilers contract a multiply and an add into one fused instruction
# there unless told not to, which changes the bits. The kernel as built has no
# fused instruction; the same source compiled with contraction allowed has
# some, so the check can fail and the flag is what keeps the bits.
find_program(KESPAR_LLVM_OBJDUMP llvm-objdump-14 REQUIRED)
find_program(KESPAR_LLVM_NM llvm-nm-14 REQUIRED)
add_library(tv1d_contracted OBJECT ${PROJECT_SOURCE_DIR}/kernel/TV1D_denoise.cpp)
target_include_directories(tv1d_contracted PRIVATE ${PROJECT_SOURCE_DIR}/kernel)
target_compile_options(tv1d_contracted PRIVATE -ffp-contract=fast)

add_test(NAME kernel_unfused
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESPAR_LLVM_OBJDUMP} -DFUSED=OFF
          "-DFILES=$<TARGET_OBJECTS:tv1d>;$<TARGET_FILE:kespar_mexa64>"
          -P ${CMAKE_CURRENT_LIST_DIR}/check_fused.cmake)
add_test(NAME kernel_contracted_fuses
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESPAR_LLVM_OBJDUMP} -DFUSED=ON
          "-DFILES=$<TARGET_OBJECTS:tv1d_contracted>"
          -P ${CMAKE_CURRENT_LIST_DIR}/check_fused.cmake)

if(NOT KESPAR_MEXMACA64)
  return()
endif()
# kespar.mexmaca64, from the nested build (gateway/CMakeLists.txt): its tables
# (the host operations imported under their 32-bit-size names, as mex.cmake
# lists them), no fused instruction in its kernel object or its code, and its
# signature.
set(KESPAR_MEXMACA64_FILE ${KESPAR_MEXMACA64_DIR}/gateway/kespar.mexmaca64)
add_test(NAME macos_arm64_bundle
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESPAR_LLVM_OBJDUMP} -DMODULE=${KESPAR_MEXMACA64_FILE}
          "-DDYLIBS=/usr/lib/libSystem.B.dylib;@rpath/libmex.dylib;@rpath/libmx.dylib"
          -DCPU=ARM64 -DMINOS=11.0 -DVERSION_COMMAND=LC_BUILD_VERSION
          -DNM=${KESPAR_LLVM_NM} "-DHOST_OPERATIONS=${KESPAR_HOST_OPERATIONS}"
          -P ${CMAKE_CURRENT_LIST_DIR}/check_macho_bundle.cmake)

# The control for Mach-O: the kernel compiled for the bundle's target with
# contraction allowed.
set(KESPAR_CONTRACTED_MACHO ${CMAKE_CURRENT_BINARY_DIR}/TV1D_denoise_contracted_arm64-apple.o)
add_custom_command(OUTPUT ${KESPAR_CONTRACTED_MACHO}
  COMMAND ${CMAKE_CXX_COMPILER} --target=arm64-apple-macos11 -nostdlibinc -nostdinc++ -std=c++17
          -O3 -ffp-contract=fast -c ${PROJECT_SOURCE_DIR}/kernel/TV1D_denoise.cpp
          -o ${KESPAR_CONTRACTED_MACHO}
  DEPENDS ${PROJECT_SOURCE_DIR}/kernel/TV1D_denoise.cpp)
add_custom_target(tv1d_contracted_macho ALL DEPENDS ${KESPAR_CONTRACTED_MACHO})
add_test(NAME macos_arm64_unfused
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESPAR_LLVM_OBJDUMP} -DFUSED=OFF -DFILES=${KESPAR_MEXMACA64_FILE}
          -DOBJECTS_LIST=${KESPAR_MEXMACA64_DIR}/kespar_mexmaca64.objects
          -P ${CMAKE_CURRENT_LIST_DIR}/check_fused.cmake)
add_test(NAME macos_arm64_contracted_fuses
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESPAR_LLVM_OBJDUMP} -DFUSED=ON
          -DFILES=${KESPAR_CONTRACTED_MACHO} -P ${CMAKE_CURRENT_LIST_DIR}/check_fused.cmake)

# The signature check, run on the bundle and on damaged copies of it.
add_executable(macho_signature_test modules/macho_signature_test.cpp
                                    ${PROJECT_SOURCE_DIR}/testbed/macho/macho_signature.cpp
                                    ${PROJECT_SOURCE_DIR}/testbed/macho/sha256.cpp)
target_include_directories(macho_signature_test PRIVATE ${PROJECT_SOURCE_DIR}/testbed/macho)
target_link_libraries(macho_signature_test PRIVATE GTest::gtest)
add_test(NAME macos_arm64_signature COMMAND macho_signature_test ${KESPAR_MEXMACA64_FILE})

# The bundle runs: the Mach-O runner, built here for Linux arm64, loads it over
# the stand-in host under the emulator and runs the gateway table (with the
# host's error thrown through the bundle's frames) and the corpus through it.
add_subdirectory(${PROJECT_SOURCE_DIR}/testbed/macho ${CMAKE_BINARY_DIR}/testbed/macho)
set(KESPAR_MEXMACA64_LIBS
  @rpath/libmx.dylib=$<TARGET_FILE:mx>
  @rpath/libmex.dylib=$<TARGET_FILE:mex>
  /usr/lib/libSystem.B.dylib=)
add_test(NAME macos_arm64_run COMMAND macho_run ${KESPAR_MEXMACA64_FILE} ${KESPAR_MEXMACA64_LIBS})
# Broken copies: with two names exchanged in the lazy-bind information, the
# rows that need either function fail (the runner binds the arm64 bundle's
# stubs by that information); with one lazy pointer's rebase dropped, the
# runner finds it leading nowhere; with __unwind_info saying nothing, the runner
# finds no frame for _mexFunction (its frames come from there alone).
function(macho_arm64_fixture name expect)
  add_test(NAME macos_arm64_fixture_${name}
    COMMAND ${CMAKE_COMMAND}
            "-DMUTATE=${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:macho_mutate>"
            "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:macho_run>"
            -DMODULE=${KESPAR_MEXMACA64_FILE} -DFIXTURE=${CMAKE_CURRENT_BINARY_DIR}/${name}.mexmaca64
            "-DMUTATION=${ARGN}" "-DLIBS=${KESPAR_MEXMACA64_LIBS}" "-DEXPECT=${expect}"
            -P ${PROJECT_SOURCE_DIR}/testbed/macho/check_fixture.cmake)
endfunction()
macho_arm64_fixture(lazy_names_swapped
  "FAILED row: raised \"x must be a vector \\(double, non-sparse\\).\""
  names lazy-bind _mxIsDouble _mxIsSparse)
macho_arm64_fixture(rebase_dropped "refused: .*lazy pointer .* its rebase is missing" drop-rebase)
macho_arm64_fixture(no_unwind_info "refused: .*the unwinder finds no frame for _mexFunction"
  unwind-none)
