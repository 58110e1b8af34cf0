# The cross-built macOS modules: kespar.mexmaci64 is inspected as a file, the
# i386 build as its compiled objects (see cmake/module-macos.cmake).
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()
find_program(KESPAR_LLVM_OBJDUMP llvm-objdump-14 REQUIRED)
find_program(KESPAR_LLVM_NM llvm-nm-14 REQUIRED)

add_test(NAME macos_x86_64_bundle
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESPAR_LLVM_OBJDUMP} -DMODULE=$<TARGET_FILE:kespar_module>
          "-DDYLIBS=$<TARGET_PROPERTY:kespar_module,KESPAR_DYLIBS>"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_macho_bundle.cmake)
add_test(NAME macos_i386_objects
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KESPAR_LLVM_OBJDUMP} -DNM=${KESPAR_LLVM_NM}
          -DOBJECTS_LIST=${KESPAR_MEXMACI_OBJECTS} "-DHOST_OPERATIONS=${KESPAR_HOST_OPERATIONS}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_macho_i386_objects.cmake)
