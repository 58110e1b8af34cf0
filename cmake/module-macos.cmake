# kespar.mexmaci64 (x86-64) and kespar.mexmaci (i386): the modules for MATLAB's
# macOS hosts, Mach-O bundles for system version 10.5 or later. They export
# _mexFunction alone and load libmx, libmex and libmat from the directory of
# the loading module (@loader_path), plus the system library.
#
# Cross-built (cmake/macos-x86_64.cmake): the x86-64 bundle is linked by
# ld64.lld against text stubs made from the list of host operations
# (kespar_macos_stubs, mex/mex.cmake), and the i386
# objects are compiled in a nested build (cmake/macos-i386.cmake) and only
# compiled, since no linker here makes a sound i386 bundle.
#
# On a Mac (no toolchain file; CMAKE_OSX_ARCHITECTURES i386 or x86_64,
# CMAKE_OSX_DEPLOYMENT_TARGET 10.5, MATLAB_ROOT the MATLAB installation): the
# bundle is linked by Apple's linker against the host's real libraries in
# MATLAB_ROOT/bin/maci or bin/maci64, and their references are rewritten to
# @loader_path afterwards.
set(KESPAR_MACOS_HOST_LIBS libmx libmex libmat)
set(KESPAR_MACOS_INSTALL_PREFIX @loader_path/)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KESPAR_MEX_SUFFIX .mexmaci)
  set(KESPAR_MATLAB_ARCH maci)
else()
  set(KESPAR_MEX_SUFFIX .mexmaci64)
  set(KESPAR_MATLAB_ARCH maci64)
endif()

if(CMAKE_CROSSCOMPILING AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  # The i386 gateway object; the kernel is tv1d's. Their paths are listed for
  # the checks of the enclosing build.
  add_library(kespar_mexmaci_objects OBJECT ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp)
  target_link_libraries(kespar_mexmaci_objects PRIVATE tv1d kespar_mex_api)
  set_target_properties(kespar_mexmaci_objects PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kespar_mexmaci.objects
       CONTENT "$<TARGET_OBJECTS:kespar_mexmaci_objects>;$<TARGET_OBJECTS:tv1d>\n")
  return()
endif()

add_library(kespar_module MODULE ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp)
target_link_libraries(kespar_module PRIVATE tv1d kespar_mex_api)
set_target_properties(kespar_module PROPERTIES
  OUTPUT_NAME kespar PREFIX "" SUFFIX ${KESPAR_MEX_SUFFIX}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${KESPAR_EXPORT_LIST})
# MODULE is -bundle on Darwin. Every library given is kept as a load command
# (no -dead_strip_dylibs), so libmat stays though nothing in it is called.
target_link_options(kespar_module PRIVATE LINKER:-exported_symbols_list,${KESPAR_EXPORT_LIST})

if(CMAKE_CROSSCOMPILING)
  kespar_macos_stubs(kespar_module TARGET x86_64-macos INSTALL_PREFIX ${KESPAR_MACOS_INSTALL_PREFIX}
                     LIBRARIES ${KESPAR_MACOS_HOST_LIBS})
  target_link_options(kespar_module PRIVATE LINKER:-platform_version,macos,10.5,10.5)

  include(ExternalProject)
  ExternalProject_Add(kespar_mexmaci_i386
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/i386
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/macos-i386.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DKESPAR_TESTS=OFF
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  set(KESPAR_MEXMACI_OBJECTS ${CMAKE_BINARY_DIR}/i386/kespar_mexmaci.objects CACHE INTERNAL
      "The i386 objects of kespar.mexmaci, listed by the nested build")
else()
  set(MATLAB_ROOT "" CACHE PATH "MATLAB installation whose libmx, libmex and libmat to link")
  foreach(library IN LISTS KESPAR_MACOS_HOST_LIBS)
    string(REGEX REPLACE "^lib" "" lib ${library})
    find_library(KESPAR_LIB${lib} ${lib} PATHS ${MATLAB_ROOT}/bin/${KESPAR_MATLAB_ARCH}
                 NO_DEFAULT_PATH REQUIRED)
    target_link_libraries(kespar_module PRIVATE ${KESPAR_LIB${lib}})
    # The library's install name (otool -D prints the file, then the name).
    execute_process(COMMAND otool -D ${KESPAR_LIB${lib}} OUTPUT_VARIABLE id
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "^[^\n]*\n([^\n]*).*" "\\1" id "${id}")
    add_custom_command(TARGET kespar_module POST_BUILD
      COMMAND install_name_tool -change ${id} ${KESPAR_MACOS_INSTALL_PREFIX}${library}.dylib
              $<TARGET_FILE:kespar_module>)
  endforeach()
endif()
