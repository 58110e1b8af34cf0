# kespar.mexw64: the module for MATLAB's Windows x86-64 host. A DLL that exports
# mexFunction alone and imports the host operations from libmx.dll and
# libmex.dll. The host's DLLs are not on a build machine: the module links
# against import libraries made from the list of host operations
# (mex/mex.cmake), so it can import nothing the host does not provide.
kespar_windows_import_libs(KESPAR_IMPORT_LIBS)
add_custom_target(kespar_import_libs DEPENDS ${KESPAR_IMPORT_LIBS})

# The stand-in's libraries are not linked here.
kespar_add_module(mexw64 SOURCES ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp
                  LIBRARIES tv1d kespar_mex_api ${KESPAR_IMPORT_LIBS})
add_dependencies(kespar_mexw64 kespar_import_libs)
set_target_properties(kespar_mexw64 PROPERTIES LINK_DEPENDS "${KESPAR_IMPORT_LIBS}")
# mexFunction is exported by its declaration in mex.h; nothing is exported
# automatically, neither of the module's own code nor of the static run-time.
target_link_options(kespar_mexw64 PRIVATE -Wl,--exclude-all-symbols -Wl,--no-undefined)
