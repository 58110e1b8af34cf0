# kespar_nested_build(<name> <folder> <ExternalProject_Add options>...)
#
# The project configured and built once more, in <folder> of the build tree,
# with other settings (a cross toolchain, another word size, one program for
# the build machine): the target <name>, rebuilt with every build of the
# enclosing one, installing nothing. The options (CMAKE_ARGS, BUILD_COMMAND)
# say what differs.
include(ExternalProject)

function(kespar_nested_build name folder)
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${folder}
    ${ARGN}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endfunction()
