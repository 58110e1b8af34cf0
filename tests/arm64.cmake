# arm64: compilers contract a multiply and an add into one fused instruction
# there unless told not to, which changes the bits. The kernel as built has no
# fused instruction; the same source compiled with contraction allowed has
# some, so the check can fail and the flag is what keeps the bits.
find_program(KESPAR_LLVM_OBJDUMP llvm-objdump-14 REQUIRED)
add_library(tv1d_contracted OBJECT ${PROJECT_SOURCE_DIR}/kernel/TV1D_denoise.cpp)
target_include_directories(tv1d_contracted PRIVATE ${PROJECT_SOURCE_DIR}/kernel)
target_compile_options(tv1d_contracted PRIVATE -ffp-contract=fast)

add_test(NAME kernel_unfused
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESPAR_LLVM_OBJDUMP} -DFUSED=OFF
          "-DFILES=$<TARGET_OBJECTS:tv1d>;$<TARGET_FILE:kespar_mexa64>"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_fused.cmake)
add_test(NAME kernel_contracted_fuses
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESPAR_LLVM_OBJDUMP} -DFUSED=ON
          "-DFILES=$<TARGET_OBJECTS:tv1d_contracted>"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_fused.cmake)
