# The tests of each kind, registered by one function each for every platform:
# kespar_kernel_tests() (the kernel's programs, the digest of this build's
# kernel, the fuzz seeds), kespar_runner_tests() (a module through the runner
# that loads it) and, in modules/checks.cmake, kespar_file_check() (a module
# read as a file). KESPAR_TEST_LAUNCHER runs a program of this build: nothing
# on the build machine, the emulator of a cross build for another processor,
# Wine for Windows.

# kespar_kernel_tests()
# The kernel's GoogleTest programs: where ctest lists their tests (the build
# machine, the emulator), one ctest test per GoogleTest test; under Wine, one
# per program (kernel_tests, worst_case). The kernel on many threads
# (kernel_threads). The digest of this build's kernel (digest_kernel) against
# the reference of the run (digest_reference): the build machine's kernel,
# built once more for a cross build. Against the same reference, the plain
# reading of the walk and the switched builds, each a digest_walk_<name> test
# (bits_digest --build <name>). The fuzz harnesses' seeds.
function(kespar_kernel_tests)
  add_executable(kernel_tests ${KESPAR_KERNEL_TEST_SOURCES})
  add_executable(worst_case_test kernel/worst_case_test.cpp)
  foreach(program kernel_tests worst_case_test)
    target_link_libraries(${program} PRIVATE kespar_test_support GTest::gtest_main)
  endforeach()
  add_executable(kernel_threads_test kernel/kernel_threads_test.cpp)
  target_link_libraries(kernel_threads_test PRIVATE tv1d GTest::gtest_main)
  target_include_directories(kernel_threads_test PRIVATE support)
  if(WIN32)
    foreach(test "kernel_tests;kernel_tests" "worst_case;worst_case_test")
      list(GET test 0 name)
      list(GET test 1 program)
      add_test(NAME ${name} COMMAND ${KESPAR_TEST_LAUNCHER} $<TARGET_FILE:${program}>)
    endforeach()
  else()
    find_package(Threads REQUIRED)
    target_link_libraries(kernel_threads_test PRIVATE Threads::Threads)
    gtest_discover_tests(kernel_tests NO_PRETTY_VALUES PROPERTIES LABELS kernel)
    gtest_discover_tests(worst_case_test PROPERTIES LABELS kernel)
  endif()
  add_test(NAME kernel_threads COMMAND ${KESPAR_TEST_LAUNCHER} $<TARGET_FILE:kernel_threads_test>)

  add_executable(bits_digest modules/bits_digest.cpp)
  target_link_libraries(bits_digest PRIVATE kespar_test_support)
  if(CMAKE_CROSSCOMPILING)
    include(modules/native_digest.cmake)
    add_test(NAME digest_reference COMMAND ${KESPAR_WRITE_DIGEST} ${KESPAR_NATIVE_DIGEST})
    add_test(NAME digest_kernel
      COMMAND ${KESPAR_CHECK_DIGEST} ${KESPAR_TEST_LAUNCHER} $<TARGET_FILE:bits_digest>)
    set_tests_properties(digest_kernel PROPERTIES FIXTURES_REQUIRED digest_reference)
  else()
    add_test(NAME digest_reference COMMAND ${KESPAR_WRITE_DIGEST} $<TARGET_FILE:bits_digest>)
  endif()
  set_tests_properties(digest_reference PROPERTIES FIXTURES_SETUP digest_reference)
  foreach(build IN ITEMS reference plain skip-sides monotone-stretches right-end-passes passages)
    string(REPLACE "-" "_" name ${build})
    add_test(NAME digest_walk_${name}
      COMMAND ${KESPAR_CHECK_DIGEST} ${KESPAR_TEST_LAUNCHER} $<TARGET_FILE:bits_digest> --build ${build})
    set_tests_properties(digest_walk_${name} PROPERTIES FIXTURES_REQUIRED digest_reference)
  endforeach()

  kespar_fuzz_replays(LAUNCHER ${KESPAR_TEST_LAUNCHER})
endfunction()

# kespar_runner_tests(<suffix> RUNNER <program>... ARGS <argument>... [TABLE <test>]
#                     [DIGEST])
# The module of the platform <suffix> (a row of cmake/platforms.txt) through
# the runner that loads it, RUNNER ARGS (ARGS name the module): the gateway
# table (test <test>, gateway_table unless given) and the gateway fuzz seeds
# (seeds_<suffix>, RUNNER --seeds ARGS -- SEED...); with DIGEST, the corpus
# digest of the module against the reference (digest_<suffix>, RUNNER
# --digest ARGS). The Mach-O runner has no DIGEST: its table run compares the
# corpus's bits itself.
function(kespar_runner_tests suffix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DIGEST" "TABLE" "RUNNER;ARGS")
  if(NOT suffix IN_LIST KESPAR_PLATFORMS)
    message(FATAL_ERROR "kespar_runner_tests: ${suffix} is not a row of ${KESPAR_PLATFORM_TABLE}")
  endif()
  if(NOT arg_TABLE)
    set(arg_TABLE gateway_table)
  endif()
  add_test(NAME ${arg_TABLE} COMMAND ${arg_RUNNER} ${arg_ARGS})
  add_test(NAME seeds_${suffix} COMMAND ${arg_RUNNER} --seeds ${arg_ARGS} -- ${KESPAR_GATEWAY_SEEDS})
  if(arg_DIGEST)
    add_test(NAME digest_${suffix} COMMAND ${KESPAR_CHECK_DIGEST} ${arg_RUNNER} --digest ${arg_ARGS})
    set_tests_properties(digest_${suffix} PROPERTIES FIXTURES_REQUIRED digest_reference)
  endif()
endfunction()
