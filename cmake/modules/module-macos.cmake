# The modules for MATLAB's macOS hosts, Mach-O bundles that export
# _mexFunction alone:
# - kespar.mexmaci64 (x86-64) and kespar.mexmaci (i386), for system version
#   10.5 or later, load libmx, libmex and libmat from the directory of the
#   loading module (@loader_path), plus the system library;
# - kespar.mexmaca64 (arm64, Apple silicon), for macOS 11 or later, loads
#   libmx and libmex from the run paths that MATLAB's process provides
#   (@rpath), plus the system library. The linker signs it (ad hoc), as macOS
#   requires of arm64 code; nothing may change the file after the link.
#
# Cross-built (cmake/toolchains/macos-x86_64.cmake, cmake/toolchains/macos-arm64.cmake): a bundle is
# linked by ld64.lld against text stubs made from the list of host operations
# (kespar_macos_stubs, mex/mex.cmake); the x86-64 build also makes the i386
# bundle in a nested build (cmake/toolchains/macos-i386.cmake), linked by LLVM 13's old
# Mach-O linker.
#
# On a Mac (no toolchain file; CMAKE_OSX_ARCHITECTURES i386, x86_64 or arm64,
# CMAKE_OSX_DEPLOYMENT_TARGET 10.5 or 11.0, MATLAB_ROOT the MATLAB
# installation): the bundle is linked by Apple's linker against the host's real
# libraries in MATLAB_ROOT/bin/maci, bin/maci64 or bin/maca64. The x86 bundles'
# references are rewritten to @loader_path afterwards; the arm64 libraries
# already have the @rpath names, which are kept, so the signed file is left as
# linked.
# The names, suffix and version are seen by the tests too (tests/modules/macos.cmake).
if(CMAKE_OSX_ARCHITECTURES)
  set(KESPAR_MACOS_ARCH ${CMAKE_OSX_ARCHITECTURES})
else()
  set(KESPAR_MACOS_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()
if(KESPAR_MACOS_ARCH STREQUAL "arm64")
  set(KESPAR_MEX_SUFFIX mexmaca64 CACHE INTERNAL "")
  set(KESPAR_MATLAB_ARCH maca64)
  set(KESPAR_MACOS_HOST_LIBS libmx libmex CACHE INTERNAL "")
  set(KESPAR_MACOS_INSTALL_PREFIX @rpath/ CACHE INTERNAL "")
  set(KESPAR_MACOS_MIN 11.0 CACHE INTERNAL "")
else()
  if(KESPAR_MACOS_ARCH STREQUAL "i386")
    set(KESPAR_MEX_SUFFIX mexmaci CACHE INTERNAL "")
    set(KESPAR_MATLAB_ARCH maci)
  else()
    set(KESPAR_MEX_SUFFIX mexmaci64 CACHE INTERNAL "")
    set(KESPAR_MATLAB_ARCH maci64)
  endif()
  set(KESPAR_MACOS_HOST_LIBS libmx libmex libmat CACHE INTERNAL "")
  set(KESPAR_MACOS_INSTALL_PREFIX @loader_path/ CACHE INTERNAL "")
  set(KESPAR_MACOS_MIN 10.5 CACHE INTERNAL "")
endif()

# kespar_macos_post_link(<target>)
# For the 10.5 loader, after the link of the x86 bundle <target>:
# LC_DYLD_INFO_ONLY becomes LC_DYLD_INFO, which that loader ignores
# (cmake/modules/macos-dyld-info.cmake).
function(kespar_macos_post_link target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}>
            -P ${PROJECT_SOURCE_DIR}/cmake/modules/macos-dyld-info.cmake
    VERBATIM)
endfunction()

if(CMAKE_CROSSCOMPILING AND KESPAR_MACOS_ARCH STREQUAL "i386")
  # kespar.mexmaci, linked by LLVM 13's old Mach-O linker, the one i386 Mach-O
  # linker here. Its stubs would hold absolute addresses without rebase
  # entries, so the gateway makes none: compiled with KESPAR_IMPORT_POINTERS,
  # it calls each host operation through a non-lazy symbol pointer of its own
  # (__DATA,__got), which the linker lists in the indirect symbol table and
  # binds. The definition is this cross build's alone: Apple's linker has not
  # been tried on those pointers.
  find_program(KESPAR_LD64_DARWINOLD ld64.lld.darwinold-13 REQUIRED)

  # kespar_mexmaci_objects(<target> <gateway source> [<definition>])
  # The gateway's object from <gateway source>, as the bundles compile it.
  function(kespar_mexmaci_objects target source)
    add_library(${target} OBJECT ${source})
    target_link_libraries(${target} PRIVATE tv1d kespar_mex_api)
    target_compile_definitions(${target} PRIVATE ${ARGN})
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endfunction()

  # kespar_mexmaci_bundle(<target> <name> <objects target> [POST_LINK])
  # The bundle <name>.mexmaci from the gateway's objects and the kernel,
  # exporting _mexFunction alone, linked against the stubs of the host's
  # libraries; with POST_LINK, made loadable by 10.5 as kespar.mexmaci64 is.
  function(kespar_mexmaci_bundle target name objects)
    kespar_add_module(mexmaci TARGET ${target} NAME ${name}
                      SOURCES $<TARGET_OBJECTS:${objects}> LIBRARIES tv1d)
    set_target_properties(${target} PROPERTIES
      LINKER_LANGUAGE CXX LINK_DEPENDS ${KESPAR_EXPORT_LIST})
    target_link_options(${target} PRIVATE --ld-path=${KESPAR_LD64_DARWINOLD}
                        LINKER:-exported_symbols_list,${KESPAR_EXPORT_LIST} LINKER:-sdk_version,10.5)
    kespar_macos_stubs(${target} TARGET i386-macos
                       INSTALL_PREFIX ${KESPAR_MACOS_INSTALL_PREFIX} LIBRARIES ${KESPAR_MACOS_HOST_LIBS})
    if("POST_LINK" IN_LIST ARGN)
      kespar_macos_post_link(${target})
    endif()
  endfunction()

  # The shipped bundle. Its objects are listed for the checks of the
  # enclosing build; the kernel's is tv1d's.
  kespar_mexmaci_objects(kespar_mexmaci_objects ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp
                         KESPAR_IMPORT_POINTERS)
  kespar_mexmaci_bundle(kespar_mexmaci kespar kespar_mexmaci_objects POST_LINK)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kespar_mexmaci.objects
       CONTENT "$<TARGET_OBJECTS:kespar_mexmaci_objects>;$<TARGET_OBJECTS:tv1d>\n")

  if(NOT KESPAR_MACOS_TEST_BUNDLES)
    return()
  endif()
  # For the tests only, never shipped, two bundles that the checks must
  # refuse: the gateway without its pointers, whose direct calls the linker
  # turns into stubs (kespar-stubs.mexmaci), and the gateway calling the host
  # through addresses taken in code, which clang keeps in __IMPORT,__pointers
  # and the old linker leaves unbound (kespar-unbound.mexmaci).
  kespar_mexmaci_objects(kespar_mexmaci_stub_objects ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp)
  kespar_mexmaci_bundle(kespar_mexmaci_stubs kespar-stubs kespar_mexmaci_stub_objects)
  kespar_mexmaci_objects(kespar_mexmaci_unbound_objects
                         ${PROJECT_SOURCE_DIR}/testbed/macho/address_taken_gateway.cpp)
  kespar_mexmaci_bundle(kespar_mexmaci_unbound kespar-unbound kespar_mexmaci_unbound_objects
                        POST_LINK)
  foreach(objects stub unbound)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kespar_mexmaci_${objects}.objects
         CONTENT "$<TARGET_OBJECTS:kespar_mexmaci_${objects}_objects>;$<TARGET_OBJECTS:tv1d>\n")
  endforeach()
  return()
endif()

# kespar_macos_bundle(<target> <name>)
#
# The bundle <name> with the platform's suffix, from the gateway and the
# kernel, exporting _mexFunction alone; cross-built, against the stubs of the
# host's libraries. MODULE is -bundle on Darwin. Every library given is kept as
# a load command (no -dead_strip_dylibs), so libmat stays though nothing in it
# is called.
function(kespar_macos_bundle target name)
  kespar_add_module(${KESPAR_MEX_SUFFIX} TARGET ${target} NAME ${name} SOURCES ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp
                    LIBRARIES tv1d kespar_mex_api HIDDEN)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${KESPAR_EXPORT_LIST})
  target_link_options(${target} PRIVATE LINKER:-exported_symbols_list,${KESPAR_EXPORT_LIST})
  if(CMAKE_CROSSCOMPILING)
    kespar_macos_stubs(${target} TARGET ${KESPAR_MACOS_ARCH}-macos
                       INSTALL_PREFIX ${KESPAR_MACOS_INSTALL_PREFIX} LIBRARIES ${KESPAR_MACOS_HOST_LIBS})
    target_link_options(${target} PRIVATE
      LINKER:-platform_version,macos,${KESPAR_MACOS_MIN},${KESPAR_MACOS_MIN})
  endif()
endfunction()

set(module kespar_${KESPAR_MEX_SUFFIX})
kespar_macos_bundle(${module} kespar)

if(CMAKE_CROSSCOMPILING)
  if(KESPAR_MACOS_ARCH STREQUAL "arm64")
    # The kernel's object, listed for the checks of the enclosing build. The
    # 10.5 rewrite below is for the x86 bundles: the signed arm64 one is left
    # as linked.
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kespar_mexmaca64.objects
         CONTENT "$<TARGET_OBJECTS:tv1d>\n")
    return()
  endif()

  # Compiled with -fno-plt (cmake/toolchains/macos-clang.cmake), the bundle has no stubs
  # and no lazy pointers, and nothing to rebase: what the 10.5 loader reads,
  # the indirect symbol table's non-lazy pointers by two-level ordinal, binds
  # every host function.
  kespar_macos_post_link(${module})

  kespar_nested_build(kespar_mexmaci i386
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/macos-i386.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DKESPAR_TESTS=OFF
               -DKESPAR_MACOS_TEST_BUNDLES=${KESPAR_TESTS})
  set(KESPAR_MEXMACI_OBJECTS ${CMAKE_BINARY_DIR}/i386/kespar_mexmaci.objects CACHE INTERNAL
      "The i386 objects of kespar.mexmaci, listed by the nested build")
  set(KESPAR_MEXMACI ${CMAKE_BINARY_DIR}/i386/gateway/kespar.mexmaci CACHE INTERNAL
      "kespar.mexmaci, linked by the nested build")
else()
  set(MATLAB_ROOT "" CACHE PATH "MATLAB installation whose host libraries to link")
  foreach(library IN LISTS KESPAR_MACOS_HOST_LIBS)
    string(REGEX REPLACE "^lib" "" lib ${library})
    find_library(KESPAR_LIB${lib} ${lib} PATHS ${MATLAB_ROOT}/bin/${KESPAR_MATLAB_ARCH}
                 NO_DEFAULT_PATH REQUIRED)
    target_link_libraries(${module} PRIVATE ${KESPAR_LIB${lib}})
    # The library's install name (otool -D prints the file, then the name).
    execute_process(COMMAND otool -D ${KESPAR_LIB${lib}} OUTPUT_VARIABLE id
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "^[^\n]*\n([^\n]*).*" "\\1" id "${id}")
    if(id STREQUAL "${KESPAR_MACOS_INSTALL_PREFIX}${library}.dylib")
      continue()
    elseif(KESPAR_MACOS_ARCH STREQUAL "arm64")
      message(FATAL_ERROR "${KESPAR_LIB${lib}} is named ${id}, not "
                          "${KESPAR_MACOS_INSTALL_PREFIX}${library}.dylib: a rewrite after the "
                          "link would break the bundle's signature")
    endif()
    add_custom_command(TARGET ${module} POST_BUILD
      COMMAND install_name_tool -change ${id} ${KESPAR_MACOS_INSTALL_PREFIX}${library}.dylib
              $<TARGET_FILE:${module}>)
  endforeach()
endif()
