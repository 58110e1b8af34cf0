# No GoogleTest is packaged for a cross compiler: Debian's sources are built
# with it, as part of the build.
set(KESPAR_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
add_subdirectory(${KESPAR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
