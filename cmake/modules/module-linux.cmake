# kespar.mexa64: the module for MATLAB's Linux x86-64 host, built against
# mex/mex.h and linked against link-time stubs of the host's libraries
# (mex/mex.cmake), of which it keeps only the names. It exports mexFunction
# alone. It carries no run path: the host has its libraries loaded before it
# loads a module, and so has every program of the tests that loads one.
kespar_linux_stub_libs(KESPAR_STUB_LIBS)
kespar_add_module(mexa64 SOURCES ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp
                  LIBRARIES tv1d kespar_mex_api ${KESPAR_STUB_LIBS} HIDDEN)
set_target_properties(kespar_mexa64 PROPERTIES
  SKIP_BUILD_RPATH ON LINK_DEPENDS ${KESPAR_EXPORT_MAP})
# The product needs nothing of libstdc++: --as-needed keeps it off the list of
# needed libraries, and --no-undefined makes every host symbol resolve here.
target_link_options(kespar_mexa64 PRIVATE
  -Wl,--version-script=${KESPAR_EXPORT_MAP} -Wl,--as-needed -Wl,--no-undefined)

# GNU Octave on Linux loads its own build of the module, made against the
# installed Octave, so not in a cross build.
if(NOT CMAKE_CROSSCOMPILING)
  include(${PROJECT_SOURCE_DIR}/cmake/modules/module-octave.cmake)
endif()
