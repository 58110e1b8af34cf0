# Makes a broken copy FIXTURE of MODULE with MUTATE (arguments MUTATION), runs
# RUNNER on it with the install names LIBS, and fails unless the runner fails
# and says EXPECT (a regular expression).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${MUTATE} ${MODULE} ${FIXTURE} ${MUTATION} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${RUNNER} ${FIXTURE} ${LIBS} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE status)
message("${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the runner passed ${FIXTURE} (${MUTATION})")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "the runner failed on ${FIXTURE}, but without saying: ${EXPECT}")
endif()
