# The table of platforms (cmake/platforms.txt), read into
#   KESPAR_PLATFORMS                    the suffixes, in the table's order
#   KESPAR_PLATFORM_<suffix>_<column>   PRESET, FILE, RUNNER, ARCHIVE, HOST, TESTED
# Also read in script mode (package/matlab-archive.cmake), so it uses no
# project variables.
set(KESPAR_PLATFORM_TABLE ${CMAKE_CURRENT_LIST_DIR}/../platforms.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KESPAR_PLATFORM_TABLE})
set(KESPAR_PLATFORMS "")
file(STRINGS ${KESPAR_PLATFORM_TABLE} rows REGEX "^[^# ]")
foreach(row IN LISTS rows)
  string(REGEX REPLACE " *\\| *" ";" fields "${row}")
  list(LENGTH fields count)
  if(NOT count EQUAL 7)
    message(FATAL_ERROR "${KESPAR_PLATFORM_TABLE}: not 7 columns: ${row}")
  endif()
  list(POP_FRONT fields suffix)
  string(STRIP "${suffix}" suffix)
  list(APPEND KESPAR_PLATFORMS ${suffix})
  foreach(column PRESET FILE RUNNER ARCHIVE HOST TESTED)
    list(POP_FRONT fields value)
    string(STRIP "${value}" KESPAR_PLATFORM_${suffix}_${column})
  endforeach()
endforeach()

# kespar_add_module(<suffix> [TARGET <target>] [NAME <name>] SOURCES <source>...
#                   [LIBRARIES <library>...] [HIDDEN])
# The module <name>.<suffix> (name kespar unless given) of a platform in the
# table, as the target kespar_<suffix> (or <target>, for a test build that is
# never shipped), from the sources, linked against the libraries in that
# order. HIDDEN compiles it with hidden visibility, so that only what the
# export list or mex.h marks is exported. The platform's module file adds its
# link options and properties.
function(kespar_add_module suffix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HIDDEN" "TARGET;NAME" "SOURCES;LIBRARIES")
  if(NOT suffix IN_LIST KESPAR_PLATFORMS)
    message(FATAL_ERROR "kespar_add_module: ${suffix} is not a row of ${KESPAR_PLATFORM_TABLE}")
  endif()
  if(NOT arg_TARGET)
    set(arg_TARGET kespar_${suffix})
  endif()
  if(NOT arg_NAME)
    set(arg_NAME kespar)
  endif()
  add_library(${arg_TARGET} MODULE ${arg_SOURCES})
  target_link_libraries(${arg_TARGET} PRIVATE ${arg_LIBRARIES})
  set_target_properties(${arg_TARGET} PROPERTIES OUTPUT_NAME ${arg_NAME} PREFIX "" SUFFIX .${suffix})
  if(arg_HIDDEN)
    set_target_properties(${arg_TARGET} PROPERTIES
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()
