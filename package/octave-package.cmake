# Makes the Octave package OUTPUT (kespar-VERSION.tar.gz) from the sources in
# SOURCE_DIR, staged in STAGE:
#   kespar-VERSION/DESCRIPTION   the package's description, from DESCRIPTION.in
#   kespar-VERSION/COPYING       the licence
#   kespar-VERSION/inst/         the help text, the demo, and the Octave test
#                                files TESTS in inst/tests, where pkg test
#                                finds them and pkg load puts nothing on the path
#   kespar-VERSION/src/          SOURCES (the gateway, the kernel, the export
#                                list) and the Makefile that pkg install runs,
#                                which also puts the help text beside the module
#   cmake -DSOURCE_DIR=.. -DVERSION=.. -DSTAGE=.. -DOUTPUT=.. -DSOURCES=.. -DTESTS=.. -P octave-package.cmake
set(PROJECT_VERSION ${VERSION})
set(top ${STAGE}/kespar-${VERSION})
file(REMOVE_RECURSE ${STAGE})

configure_file(${SOURCE_DIR}/package/octave/DESCRIPTION.in ${top}/DESCRIPTION @ONLY)
configure_file(${SOURCE_DIR}/LICENSE ${top}/COPYING COPYONLY)
file(COPY ${SOURCE_DIR}/matlab/kespar.m ${SOURCE_DIR}/matlab/kespar_demo.m DESTINATION ${top}/inst)
file(COPY ${TESTS} DESTINATION ${top}/inst/tests)
file(COPY ${SOURCES} ${SOURCE_DIR}/package/octave/Makefile DESTINATION ${top}/src)

file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT} kespar-${VERSION}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
