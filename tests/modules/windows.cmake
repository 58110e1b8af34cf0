# The cross build's tests, run under Wine: the whole kernel suite, the gateway
# table against kespar.mexw64 over the stand-in libmx.dll and libmex.dll, the
# corpus digests of the Windows kernel and of the module against the digest of
# the build machine's kernel, and the module's export and import tables.

# GoogleTest from Debian's sources, with its own Windows threading rather than
# winpthreads.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
include(support/googletest.cmake)

# The kernel tests, as on the build machine: the listed values, the seeded
# walk, the bounds, the skip, margin and monotone tests with the checked
# build, the accuracy, the floating-point environment, the worst case and
# many threads.
add_executable(kernel_tests ${KESPAR_KERNEL_TEST_SOURCES})
add_executable(worst_case_test kernel/worst_case_test.cpp)
add_executable(kernel_threads_test kernel/kernel_threads_test.cpp)
foreach(test kernel_tests worst_case_test kernel_threads_test)
  target_link_libraries(${test} PRIVATE kespar_test_support gtest_main)
endforeach()

add_executable(bits_digest modules/bits_digest.cpp)
target_link_libraries(bits_digest PRIVATE kespar_test_support)

add_executable(gateway_tests ${KESPAR_GATEWAY_TEST_SOURCES})
target_link_libraries(gateway_tests PRIVATE kespar_test_support mx mex)
add_dependencies(gateway_tests kespar_mexw64)

# The build machine's kernel's digest is the reference of the run.
include(modules/native_digest.cmake)

# One Wine prefix and one wineserver for the whole run.
set(KESPAR_WINE ${PROJECT_SOURCE_DIR}/testbed/wine/wine.sh)
set(KESPAR_WINE_ENV WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix)
add_test(NAME wine_start COMMAND ${KESPAR_WINE} start)
add_test(NAME wine_stop COMMAND ${KESPAR_WINE} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

add_test(NAME gateway_table COMMAND gateway_tests $<TARGET_FILE:kespar_mexw64>)
add_test(NAME kernel_tests COMMAND kernel_tests)
add_test(NAME worst_case COMMAND worst_case_test)
add_test(NAME kernel_threads COMMAND kernel_threads_test)

add_test(NAME digest_reference COMMAND ${KESPAR_WRITE_DIGEST} ${KESPAR_NATIVE_DIGEST})
set_tests_properties(digest_reference PROPERTIES FIXTURES_SETUP digest_reference)
add_test(NAME digest_kernel
  COMMAND ${KESPAR_CHECK_DIGEST} ${KESPAR_WINE} run $<TARGET_FILE:bits_digest>)
add_test(NAME digest_mexw64
  COMMAND ${KESPAR_CHECK_DIGEST} ${KESPAR_WINE} run $<TARGET_FILE:gateway_tests> --digest
          $<TARGET_FILE:kespar_mexw64>)
set_tests_properties(digest_kernel digest_mexw64 PROPERTIES
  FIXTURES_REQUIRED "wine;digest_reference" TIMEOUT 60)

set(wine_tests gateway_table kernel_tests worst_case kernel_threads digest_kernel digest_mexw64)
set_tests_properties(wine_start wine_stop ${wine_tests} PROPERTIES ENVIRONMENT ${KESPAR_WINE_ENV})
set_tests_properties(gateway_table worst_case kernel_threads PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 60)
set_tests_properties(kernel_tests PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)

kespar_file_check(module_tables pe-module $<TARGET_FILE:kespar_mexw64>
                  --host-operations ${KESPAR_HOST_OPERATIONS})
# The stand-in host's libmx.dll exports the host operations, and more: the
# check fails on it.
kespar_file_check(module_tables_fail pe-module $<TARGET_FILE:mx>
                  --host-operations ${KESPAR_HOST_OPERATIONS}
                  FAILS "exports: mxCreateDoubleMatrix_700, .*; expected mexFunction alone")
