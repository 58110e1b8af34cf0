# The named seeds of fuzz/corpus, replayed through each harness by a plain
# program (replay_main.cpp), so that every build that runs the tests runs
# them too, with no fuzzer. Included by the tests.
set(KESPAR_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(harnesses kernel gateway)
foreach(harness IN LISTS harnesses)
  add_executable(${harness}_replay ${KESPAR_FUZZ_DIR}/${harness}_fuzz.cpp
                                   ${KESPAR_FUZZ_DIR}/replay_main.cpp)
  target_link_libraries(${harness}_replay PRIVATE kespar_test_support)
  file(GLOB seeds CONFIGURE_DEPENDS ${KESPAR_FUZZ_DIR}/corpus/${harness}/*)
  list(SORT seeds)
  add_test(NAME ${harness}_fuzz_seeds COMMAND ${harness}_replay ${seeds})
endforeach()
target_sources(gateway_replay PRIVATE ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp)
target_link_libraries(gateway_replay PRIVATE mx mex)
