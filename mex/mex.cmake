# The host's MEX interface as the shipped modules see it: the header they
# compile against, the host operations they import and from which library, and
# what the cross builds make from that list to link against where the host's
# libraries are not at hand (Windows import libraries, macOS text stubs). These
# only tell the linker what the host provides; nothing of them goes into a
# module.
set(KESPAR_MEX_DIR ${CMAKE_CURRENT_LIST_DIR})

# mex.h, for every module build but Octave's (which has its own).
add_library(kespar_mex_api INTERFACE)
target_include_directories(kespar_mex_api INTERFACE ${KESPAR_MEX_DIR})

# The host operations kespar calls, <library>:<name>, in the order mex.h
# declares them. The library names are the host's on every platform
# (libmx.dll, libmx.dylib, libmx.so).
set(KESPAR_HOST_OPERATIONS
  libmx:mxIsDouble
  libmx:mxIsComplex
  libmx:mxIsSparse
  libmx:mxGetNumberOfDimensions_700
  libmx:mxGetM
  libmx:mxGetN
  libmx:mxGetNumberOfElements
  libmx:mxGetPr
  libmx:mxGetScalar
  libmx:mxCreateDoubleMatrix_700
  libmex:mexErrMsgTxt)

# The symbols a module may export: mexFunction alone, as a GNU version script
# (Linux, Octave) and as a Darwin export list.
set(KESPAR_EXPORT_MAP ${KESPAR_MEX_DIR}/mexFunction.map)
set(KESPAR_EXPORT_LIST ${KESPAR_MEX_DIR}/mexFunction.exp)

# <out> = the names of the host operations that <library> provides.
function(kespar_host_operations out library)
  set(names ${KESPAR_HOST_OPERATIONS})
  list(FILTER names INCLUDE REGEX "^${library}:")
  list(TRANSFORM names REPLACE "^[^:]*:" "")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# <out> = the host libraries, in the order of their first host operation.
function(kespar_host_libraries out)
  set(libraries ${KESPAR_HOST_OPERATIONS})
  list(TRANSFORM libraries REPLACE ":.*" "")
  list(REMOVE_DUPLICATES libraries)
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# kespar_windows_import_libs(<out>)
#
# For each host library, <library>.def listing its host operations and, made
# from it by dlltool, the import library <library>.def.a for <library>.dll.
# <out> = the import libraries, to link a module with.
function(kespar_windows_import_libs out)
  kespar_host_libraries(libraries)
  set(implibs "")
  foreach(library IN LISTS libraries)
    kespar_host_operations(names ${library})
    list(JOIN names "\n    " exports)
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${library}.def)
    configure_file(${KESPAR_MEX_DIR}/import.def.in ${def} @ONLY)
    set(implib ${CMAKE_CURRENT_BINARY_DIR}/${library}.def.a)
    add_custom_command(OUTPUT ${implib}
      COMMAND ${KESPAR_DLLTOOL} --input-def ${def} --output-lib ${implib}
      DEPENDS ${def}
      COMMENT "Import library for ${library}.dll")
    list(APPEND implibs ${implib})
  endforeach()
  set(${out} ${implibs} PARENT_SCOPE)
endfunction()

# kespar_macos_stubs(<module> TARGET <arch>-macos INSTALL_PREFIX <prefix>
#                    LIBRARIES <library>...)
#
# Links the bundle <module> against text stubs of the given host libraries, each
# exporting its host operations under the install name
# <prefix><library>.dylib, and of the system library (the dynamic linker's
# binding routine, under /usr/lib/libSystem.B.dylib). A library without host
# operations (libmat) is loaded and provides nothing. The stubs are written to
# <module>.stubs/ in the current binary directory; the module's property
# KESPAR_DYLIBS lists, sorted, the install names it loads.
function(kespar_macos_stubs module)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TARGET;INSTALL_PREFIX" "LIBRARIES")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${module}.stubs)
  set(target ${arg_TARGET})
  set(stubs "")
  set(dylibs "")
  foreach(library IN LISTS arg_LIBRARIES ITEMS libSystem)
    if(library STREQUAL "libSystem")
      set(install_name /usr/lib/libSystem.B.dylib)
      set(symbols dyld_stub_binder)
    else()
      set(install_name ${arg_INSTALL_PREFIX}${library}.dylib)
      kespar_host_operations(symbols ${library})
      list(TRANSFORM symbols PREPEND _)
      list(SORT symbols)
    endif()
    set(exports "")
    if(symbols)
      list(JOIN symbols ", " symbols)
      string(CONCAT exports "exports:\n"
                            "  - targets:     [ ${target} ]\n"
                            "    symbols:     [ ${symbols} ]\n")
    endif()
    configure_file(${KESPAR_MEX_DIR}/stub.tbd.in ${dir}/${library}.tbd @ONLY)
    list(APPEND stubs ${dir}/${library}.tbd)
    list(APPEND dylibs ${install_name})
  endforeach()
  list(SORT dylibs)
  target_link_libraries(${module} PRIVATE ${stubs})
  set_target_properties(${module} PROPERTIES KESPAR_DYLIBS "${dylibs}")
endfunction()

# kespar_linux_stub_libs(<out>)
#
# For each host library, a shared library lib<name>.so (libmx.so, libmex.so)
# that defines its host operations as empty functions, under the host's own
# library name. A Linux module links against these where the host's libraries
# are not at hand: it keeps only their names, and every host operation it calls
# must be in the list. They are never loaded; the host's own libraries are.
# <out> = their targets, in the order of the list of host operations.
function(kespar_linux_stub_libs out)
  kespar_host_libraries(libraries)
  set(targets "")
  foreach(library IN LISTS libraries)
    kespar_host_operations(names ${library})
    set(definitions "")
    foreach(name IN LISTS names)
      string(APPEND definitions "extern \"C\" void ${name}() {}\n")
    endforeach()
    set(source ${CMAKE_BINARY_DIR}/mex-stubs/${library}.cpp)
    file(CONFIGURE OUTPUT ${source}
         CONTENT "// Link-time stub of ${library}: the names of its host operations.\n${definitions}")
    set(target kespar_stub_${library})
    add_library(${target} SHARED ${source})
    string(REGEX REPLACE "^lib" "" name ${library})
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${name} PREFIX "lib"
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/mex-stubs)
    list(APPEND targets ${target})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
