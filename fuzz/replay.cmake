# The named seeds of fuzz/corpus, replayed through each harness by a plain
# program (replay_main.cpp), so that every build that runs the tests runs
# them too, with no fuzzer. Included by the tests, which also replay the
# gateway seeds through each module that a runner loads (replayGatewaySeeds,
# tests/gateway/gateway.cmake).
include_guard(GLOBAL)
set(KESPAR_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
foreach(harness kernel gateway)
  file(GLOB seeds CONFIGURE_DEPENDS ${KESPAR_FUZZ_DIR}/corpus/${harness}/*)
  list(SORT seeds)
  string(TOUPPER ${harness} name)
  set(KESPAR_${name}_SEEDS ${seeds})
endforeach()

# kespar_fuzz_replays([LAUNCHER <command>...])
# The tests kernel_fuzz_seeds and gateway_fuzz_seeds: each harness, built with
# its own main, on its seeds; the gateway harness with the gateway linked in.
# LAUNCHER runs a program of this build (Wine for a Windows one).
function(kespar_fuzz_replays)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "LAUNCHER")
  foreach(harness kernel gateway)
    add_executable(${harness}_replay ${KESPAR_FUZZ_DIR}/${harness}_fuzz.cpp
                                     ${KESPAR_FUZZ_DIR}/replay_main.cpp)
    target_link_libraries(${harness}_replay PRIVATE kespar_test_support)
    string(TOUPPER ${harness} name)
    add_test(NAME ${harness}_fuzz_seeds
      COMMAND ${arg_LAUNCHER} $<TARGET_FILE:${harness}_replay> ${KESPAR_${name}_SEEDS})
  endforeach()
  target_sources(gateway_replay PRIVATE ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp)
  target_link_libraries(gateway_replay PRIVATE kespar_gateway_table)
endfunction()
