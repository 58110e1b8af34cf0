# cmake -DREFERENCE=FILE [-DWRITE=ON] -P check_digest.cmake -- PROGRAM [ARGS...]
# Runs PROGRAM, takes the "digest 0x..." line it prints, and writes it to
# REFERENCE (WRITE set: the reference run) or fails unless it equals the one
# REFERENCE holds.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/command_after_dashes.cmake)

execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCH "digest 0x[0-9a-f]+" got "${out}")
if(NOT rc EQUAL 0 OR NOT got)
  message(FATAL_ERROR "${command} failed (${rc}):\n${out}${err}")
endif()

if(WRITE)
  file(WRITE ${REFERENCE} "${got}\n")
  message(STATUS "reference ${got}")
  return()
endif()
file(READ ${REFERENCE} want)
string(STRIP "${want}" want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "${got} differs from the reference ${want}:\n${out}")
endif()
message(STATUS "${got}, as the reference")
