# The cross build's tests, run under Wine: the gateway table against
# kespar.mexw64 over the stand-in libmx.dll and libmex.dll, the kernel's listed
# values, and the module's export and import tables.

# GoogleTest from Debian's sources, with its own Windows threading rather than
# winpthreads.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
include(googletest.cmake)

add_executable(kernel_tests kernel_values_test.cpp)
target_link_libraries(kernel_tests PRIVATE tv1d gtest_main)
target_compile_options(kernel_tests PRIVATE -ffp-contract=off)

add_executable(gateway_tests gateway_main.cpp gateway_table.cpp)
target_link_libraries(gateway_tests PRIVATE tv1d mx mex)
add_dependencies(gateway_tests kespar_mexw64)

# One Wine prefix and one wineserver for the whole run.
set(KESPAR_WINE ${PROJECT_SOURCE_DIR}/cmake/wine.sh)
set(KESPAR_WINE_ENV WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix)
add_test(NAME wine_start COMMAND ${KESPAR_WINE} start)
add_test(NAME wine_stop COMMAND ${KESPAR_WINE} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

add_test(NAME gateway_table COMMAND gateway_tests $<TARGET_FILE:kespar_mexw64>)
add_test(NAME kernel_values COMMAND kernel_tests)
set_tests_properties(wine_start wine_stop gateway_table kernel_values PROPERTIES
  ENVIRONMENT ${KESPAR_WINE_ENV})
set_tests_properties(gateway_table kernel_values PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 60)

add_test(NAME module_tables
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DMODULE=$<TARGET_FILE:kespar_mexw64>
          "-DHOST_OPERATIONS=${KESPAR_HOST_OPERATIONS}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_module.cmake)
