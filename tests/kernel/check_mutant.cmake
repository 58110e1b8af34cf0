# cmake -P check_mutant.cmake -- PROGRAM [ARGS...]
# Runs a GoogleTest program built against a weakened kernel, which must fail:
# passes when the program ran to its end and reported failed tests, and names
# them; fails when every test passed or the program did not finish (a crash
# says nothing about the tests).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/command_after_dashes.cmake)

execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCHALL "\\[  FAILED  \\] [A-Za-z0-9_]+\\.[A-Za-z0-9_]+ \\(" failed "${out}")
if(rc EQUAL 0 OR NOT failed OR NOT out MATCHES "\\[==========\\] [0-9]+ tests? from [0-9]+ test suites? ran")
  message(FATAL_ERROR "the weakened kernel was not caught (${rc}):\n${out}${err}")
endif()
list(REMOVE_DUPLICATES failed)
string(REGEX REPLACE "\\[  FAILED  \\] ([^ ]+) \\(" "\\1" failed "${failed}")
message(STATUS "caught by: ${failed}")
