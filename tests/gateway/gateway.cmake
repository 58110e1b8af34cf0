# The gateway table, the corpus and the gateway fuzz harness's check of an
# input, run through a module's mexFunction (gateway_table.h): for every
# program that loads a module, gateway_tests here and the Mach-O runner
# (testbed/macho), whose build includes this file, and for the gateway fuzz
# harness and its replay (fuzz/), with the gateway linked in.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../support/support.cmake)
add_library(kespar_gateway_table STATIC EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_LIST_DIR}/gateway_table.cpp ${CMAKE_CURRENT_LIST_DIR}/gateway_corpus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gateway_inputs.cpp)
target_include_directories(kespar_gateway_table PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kespar_gateway_table PUBLIC kespar_test_support mx mex)

