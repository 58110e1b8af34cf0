# Fails unless MODULE exports mexFunction alone and needs only the libraries in
# NEEDED (sorted; libmex.so and libmx.so when not given) and the C library.
if(NOT DEFINED NEEDED)
  set(NEEDED libmex.so libmx.so)
endif()
execute_process(COMMAND nm -D --defined-only ${MODULE} OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(exports "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" name "${line}")
  list(APPEND exports "${name}")
endforeach()
if(NOT exports STREQUAL "mexFunction")
  message(FATAL_ERROR "exports: ${exports}; expected mexFunction alone")
endif()

execute_process(COMMAND readelf -d ${MODULE} OUTPUT_VARIABLE dynamic
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
list(TRANSFORM needed REPLACE "Shared library: \\[([^]]+)\\]" "\\1")
list(REMOVE_ITEM needed libc.so.6)
list(SORT needed)
if(NOT needed STREQUAL "${NEEDED}")
  message(FATAL_ERROR "needed libraries: ${needed}; expected libc.so.6 and ${NEEDED}")
endif()
message(STATUS "exports: ${exports}; needs: ${needed}")
