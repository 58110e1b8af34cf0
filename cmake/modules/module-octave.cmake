# kespar.mex: the module for GNU Octave, built against Octave's own mex.h. It is
# there whenever mkoctfile is found. Octave's libraries are not linked: their
# symbols resolve when Octave loads the module, so undefined symbols are allowed.
find_program(KESPAR_MKOCTFILE NAMES mkoctfile)
if(KESPAR_MKOCTFILE)
  execute_process(COMMAND ${KESPAR_MKOCTFILE} -p OCTINCLUDEDIR
                  OUTPUT_VARIABLE KESPAR_OCTINCLUDEDIR OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  # The folder a user puts on Octave's path: the module beside its help text.
  set(KESPAR_OCTAVE_DIR ${PROJECT_BINARY_DIR}/matlab)
  configure_file(${PROJECT_SOURCE_DIR}/matlab/kespar.m ${KESPAR_OCTAVE_DIR}/kespar.m COPYONLY)

  kespar_add_module(mex SOURCES ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp LIBRARIES tv1d)
  target_include_directories(kespar_mex PRIVATE ${KESPAR_OCTINCLUDEDIR})
  # -fPIC, as mkoctfile compiles, comes with POSITION_INDEPENDENT_CODE. Octave's
  # mex.h gives mexFunction no visibility, so the version script alone decides
  # the exports.
  set_target_properties(kespar_mex PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${KESPAR_OCTAVE_DIR}
    LINK_DEPENDS ${KESPAR_EXPORT_MAP})
  target_link_options(kespar_mex PRIVATE
    -Wl,--version-script=${KESPAR_EXPORT_MAP} -Wl,--as-needed)
endif()
