# What a user adds to MATLAB's or Octave's path, as cmake --install puts it in
# PREFIX/KESPAR_INSTALL_DIR (lib/kespar):
#   component files     the help text kespar.m, build_kespar.m, kespar_demo.m,
#                       the user's README.md (naming this build's modules) and
#                       its picture, the licence, and in src/ what build_kespar
#                       compiles there
#   component modules   the modules this build made, of the platforms in
#                       cmake/platforms.txt: kespar.mex (Octave, when
#                       mkoctfile is found) and kespar.mexa64 on Linux,
#                       kespar.mexw64 in the Windows build, the macOS bundle
#                       of a macOS build (not those of its nested builds)
# The MATLAB archive is the files component with the modules of several builds
# (package/matlab-archive.cmake).
set(KESPAR_INSTALL_DIR lib/kespar CACHE STRING
    "Folder under the install prefix for the M-files and the modules")

# What the module is compiled from, and the list of its exports: the gateway,
# the kernel's files that kernel/kernel_files.txt names (one a line; # starts
# a comment line), that list itself, which build_kespar.m and the Octave
# package's Makefile read beside them in src/, and the export list.
set(kernel_list ${PROJECT_SOURCE_DIR}/kernel/kernel_files.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kernel_list})
file(STRINGS ${kernel_list} kernel_files REGEX "^[ \t]*[^# \t\r]")
list(TRANSFORM kernel_files STRIP)
list(TRANSFORM kernel_files PREPEND ${PROJECT_SOURCE_DIR}/kernel/)
set(KESPAR_MODULE_SOURCES ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp ${kernel_files} ${kernel_list}
    ${KESPAR_EXPORT_MAP})

set(modules "")
foreach(suffix IN LISTS KESPAR_PLATFORMS)
  if(TARGET kespar_${suffix})
    get_target_property(type kespar_${suffix} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
      install(TARGETS kespar_${suffix} LIBRARY DESTINATION ${KESPAR_INSTALL_DIR} COMPONENT modules)
      list(APPEND modules kespar.${suffix})
    endif()
  endif()
endforeach()
include(cmake/modules/user-readme.cmake)
kespar_user_readme(${PROJECT_BINARY_DIR}/README.md ${PROJECT_VERSION} OFF ${modules})

install(FILES matlab/kespar.m matlab/build_kespar.m matlab/kespar_demo.m
              ${PROJECT_BINARY_DIR}/README.md docs/kespar_demo.png LICENSE
        DESTINATION ${KESPAR_INSTALL_DIR} COMPONENT files)
install(FILES ${KESPAR_MODULE_SOURCES} DESTINATION ${KESPAR_INSTALL_DIR}/src COMPONENT files)
