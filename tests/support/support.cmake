# The helpers that the tests, the benchmarks and the fuzz harnesses share: the
# signal generators (signals.h), bit patterns (bits.h), the optimality check
# (optimality.h), the first plain reading of the walk (reference_walk), the
# product kernel's counted and checked builds, its builds with weaker skip
# margins and with a weaker bound on the window sums, its builds with its
# shortcuts switched (the plain walk, and each shortcut alone with its replay:
# switched_kernels.h), the passages alone with each of their bounds dropped
# (passage_kernels.h), the corpus that every build's bits are compared on
# (corpus.h), and for the fuzz harnesses and the gateway's tests the reading of
# a fuzz input (fuzz_input.h) and the replay of seed files without the fuzzer
# (replay.h). Built only for what links it.
# Included by the tests, the benchmarks and fuzz harnesses, and the Mach-O
# runner's build (through tests/gateway/gateway.cmake).
include_guard(GLOBAL)
set(KESPAR_TEST_SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/counted_kernel.cpp ${CMAKE_CURRENT_LIST_DIR}/checked_kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/margin_kernels.cpp ${CMAKE_CURRENT_LIST_DIR}/weakened_kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/switched_kernels.cpp ${CMAKE_CURRENT_LIST_DIR}/passage_kernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_walk.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay.cpp)
add_library(kespar_test_support STATIC EXCLUDE_FROM_ALL ${KESPAR_TEST_SUPPORT_SOURCES})
target_include_directories(kespar_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kespar_test_support PUBLIC tv1d)
