# Installs the build BINARY_DIR into PREFIX, emptied first, as a user runs
# cmake --install BINARY_DIR --prefix PREFIX.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${PREFIX}
                COMMAND_ERROR_IS_FATAL ANY)
