# Makes a broken copy FIXTURE of MODULE with MUTATE (arguments MUTATION), and
# with POST_LINK also passes it through that post-link script; runs RUNNER on
# it with the options RUNNER_OPTIONS and the install names LIBS, and fails
# unless the runner fails and says EXPECT (a regular expression).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${MUTATE} ${MODULE} ${FIXTURE} ${MUTATION} COMMAND_ERROR_IS_FATAL ANY)
if(POST_LINK)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMODULE=${FIXTURE} -P ${POST_LINK}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${RUNNER} ${RUNNER_OPTIONS} ${FIXTURE} ${LIBS} OUTPUT_VARIABLE out
                ERROR_VARIABLE err RESULT_VARIABLE status)
message("${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the runner passed ${FIXTURE} (${MUTATION})")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "the runner failed on ${FIXTURE}, but without saying: ${EXPECT}")
endif()
