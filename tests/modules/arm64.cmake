# arm64: compilers contract a multiply and an add into one fused instruction
# there unless told not to, which changes the bits. The kernel as built has no
# fused instruction; the same source compiled with contraction allowed has
# some, so the check can fail and the flag is what keeps the bits.
add_library(tv1d_contracted OBJECT ${PROJECT_SOURCE_DIR}/kernel/TV1D_denoise.cpp)
target_include_directories(tv1d_contracted PRIVATE ${PROJECT_SOURCE_DIR}/kernel)
target_compile_options(tv1d_contracted PRIVATE -ffp-contract=fast)

kespar_file_check(kernel_unfused fused $<TARGET_OBJECTS:tv1d> $<TARGET_FILE:kespar_mexa64>)
kespar_file_check(kernel_contracted_fuses fused --fused $<TARGET_OBJECTS:tv1d_contracted>)

if(NOT KESPAR_MEXMACA64)
  return()
endif()
# kespar.mexmaca64, from the nested build (gateway/CMakeLists.txt): its tables
# (the host operations imported under their 32-bit-size names, as mex.cmake
# lists them), no fused instruction in its kernel object or its code, and its
# signature.
set(KESPAR_MEXMACA64_FILE ${KESPAR_MEXMACA64_DIR}/gateway/kespar.mexmaca64)
set(KESPAR_MEXMACA64_RULES --cpu ARM64
    --dylibs /usr/lib/libSystem.B.dylib @rpath/libmex.dylib @rpath/libmx.dylib
    --minos 11.0 --version-command LC_BUILD_VERSION --host-operations ${KESPAR_HOST_OPERATIONS})
kespar_file_check(macos_arm64_bundle macho-bundle ${KESPAR_MEXMACA64_FILE} ${KESPAR_MEXMACA64_RULES})

# The control for Mach-O: the kernel compiled for the bundle's target with
# contraction allowed.
set(KESPAR_CONTRACTED_MACHO ${CMAKE_CURRENT_BINARY_DIR}/TV1D_denoise_contracted_arm64-apple.o)
add_custom_command(OUTPUT ${KESPAR_CONTRACTED_MACHO}
  COMMAND ${CMAKE_CXX_COMPILER} --target=arm64-apple-macos11 -nostdlibinc -nostdinc++ -std=c++17
          -O3 -ffp-contract=fast -c ${PROJECT_SOURCE_DIR}/kernel/TV1D_denoise.cpp
          -o ${KESPAR_CONTRACTED_MACHO}
  DEPENDS ${PROJECT_SOURCE_DIR}/kernel/TV1D_denoise.cpp)
add_custom_target(tv1d_contracted_macho ALL DEPENDS ${KESPAR_CONTRACTED_MACHO})
kespar_file_check(macos_arm64_unfused fused ${KESPAR_MEXMACA64_FILE}
                  --objects-list ${KESPAR_MEXMACA64_DIR}/kespar_mexmaca64.objects)
kespar_file_check(macos_arm64_contracted_fuses fused --fused ${KESPAR_CONTRACTED_MACHO})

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
kespar_runner_tests(mexmaca64 TABLE macos_arm64_run
                    RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:macho_run>
                    ARGS ${KESPAR_MEXMACA64_FILE} ${KESPAR_MEXMACA64_LIBS})
# Broken copies: with two names exchanged in the lazy-bind information, the
# rows that need either function fail (the runner binds the arm64 bundle's
# stubs by that information); with one lazy pointer's rebase dropped, the
# runner finds it leading nowhere; with __unwind_info saying nothing, the runner
# finds no frame for _mexFunction (its frames come from there alone). With an
# instruction that writes x18, the bundle fails its file check.
set(KESPAR_MUTATE_ARM64 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:macho_mutate>)
function(macho_arm64_fixture name expect)
  kespar_fixture_check(macos_arm64_fixture_${name} MUTATE ${KESPAR_MUTATE_ARM64}
    MODULE ${KESPAR_MEXMACA64_FILE} FIXTURE ${CMAKE_CURRENT_BINARY_DIR}/${name}.mexmaca64
    MUTATION ${ARGN} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:macho_run>
    ARGS ${KESPAR_MEXMACA64_LIBS} EXPECT ${expect})
endfunction()
macho_arm64_fixture(lazy_names_swapped
  "FAILED row: raised \"x must be a vector \\(double, non-sparse\\).\""
  names lazy-bind _mxIsDouble _mxIsSparse)
macho_arm64_fixture(rebase_dropped "refused: .*lazy pointer .* its rebase is missing" drop-rebase)
macho_arm64_fixture(no_unwind_info "refused: .*the unwinder finds no frame for _mexFunction"
  unwind-none)
kespar_fixture_check(macos_arm64_check_x18 MUTATE ${KESPAR_MUTATE_ARM64}
  MODULE ${KESPAR_MEXMACA64_FILE} FIXTURE ${CMAKE_CURRENT_BINARY_DIR}/check_x18.mexmaca64
  MUTATION x18 COMMAND ${KESPAR_CHECK_FILE} macho-bundle
  ARGS ${KESPAR_MEXMACA64_RULES} --objdump ${KESPAR_LLVM_OBJDUMP}
  EXPECT "the code uses x18, which Apple reserves: .*mov[\t ]+x18, x0")
