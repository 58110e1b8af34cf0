# The gateway table and the corpus run through a module's mexFunction
# (gateway_table.h), and the gateway fuzz harness replayed through it on the
# harness's seeds (gateway_seeds.h), for every program that loads a module:
# gateway_tests here, and the Mach-O runner (testbed/macho), whose build
# includes this file.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../support/support.cmake)
add_library(kespar_gateway_table STATIC EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_LIST_DIR}/gateway_table.cpp ${CMAKE_CURRENT_LIST_DIR}/gateway_corpus.cpp)
target_include_directories(kespar_gateway_table PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kespar_gateway_table PUBLIC kespar_test_support mx mex)

add_library(kespar_gateway_seeds STATIC EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_LIST_DIR}/gateway_inputs.cpp ${CMAKE_CURRENT_LIST_DIR}/gateway_seeds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/replay.cpp)
target_include_directories(kespar_gateway_seeds PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kespar_gateway_seeds PUBLIC kespar_test_support mx mex)
