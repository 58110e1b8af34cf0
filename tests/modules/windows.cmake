# The cross build's tests run under Wine (KESPAR_TEST_LAUNCHER): the whole
# kernel suite, the fuzz seeds, the gateway table, the seeds and the corpus
# digest of kespar.mexw64 over the stand-in libmx.dll and libmex.dll, and the
# digest of the Windows kernel against that of the build machine's kernel.
# Included after they are registered; here, the module's export and import
# tables, and one Wine prefix and one wineserver for the whole run.
kespar_file_check(module_tables pe-module $<TARGET_FILE:kespar_mexw64>
                  --host-operations ${KESPAR_HOST_OPERATIONS})
# The stand-in host's libmx.dll exports the host operations, and more: the
# check fails on it.
kespar_file_check(module_tables_fail pe-module $<TARGET_FILE:mx>
                  --host-operations ${KESPAR_HOST_OPERATIONS}
                  FAILS "exports: mxCreateDoubleMatrix_700, .*; expected mexFunction alone")

set(KESPAR_WINE ${PROJECT_SOURCE_DIR}/testbed/wine/wine.sh)
get_property(wine_tests DIRECTORY PROPERTY TESTS)
list(FILTER wine_tests EXCLUDE REGEX "^module_tables")
add_test(NAME wine_start COMMAND ${KESPAR_WINE} start)
add_test(NAME wine_stop COMMAND ${KESPAR_WINE} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(wine_start wine_stop ${wine_tests} PROPERTIES
  ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix)
set_tests_properties(${wine_tests} PROPERTIES TIMEOUT 60)
set_property(TEST ${wine_tests} APPEND PROPERTY FIXTURES_REQUIRED wine)
set_tests_properties(kernel_tests PROPERTIES TIMEOUT 300)
