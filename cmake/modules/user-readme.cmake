# The README of a folder that users add to the path (cmake --install, the
# MATLAB archive), written from matlab/README.md.in with the module files the
# folder holds, so that it names only what is there:
#   kespar_user_readme(OUTPUT VERSION CHECKSUMS MODULE...)
# CHECKSUMS is ON where the folder holds SHA256SUMS.
set(KESPAR_USER_README_IN ${CMAKE_CURRENT_LIST_DIR}/../../matlab/README.md.in)

function(kespar_user_readme output version checksums)
  set(host_mex "GNU Octave, the version and platform it was built for")
  set(host_mexa64 "MATLAB, Linux x86-64")
  set(host_mexw64 "MATLAB, Windows x86-64")
  set(host_mexmaci64 "MATLAB, macOS x86-64 (Intel)")
  set(host_mexmaci "MATLAB, macOS i386 (32-bit Intel)")
  set(host_mexmaca64 "MATLAB, macOS arm64 (Apple silicon)")
  set(KESPAR_MODULE_ROWS "")
  foreach(module IN LISTS ARGN)
    get_filename_component(name ${module} NAME)
    string(REGEX REPLACE "^[^.]*\\." "" suffix ${name})
    if(NOT DEFINED host_${suffix})
      message(FATAL_ERROR "no host is known for the module ${name}")
    endif()
    string(APPEND KESPAR_MODULE_ROWS "| `${name}` | ${host_${suffix}} |\n")
  endforeach()
  if(checksums)
    set(KESPAR_CHECKSUMS "`LICENSE`, and `SHA256SUMS`, the checksums of the other files \
(`sha256sum -c SHA256SUMS` in this folder).")
  else()
    set(KESPAR_CHECKSUMS "and `LICENSE`.")
  endif()
  set(KESPAR_VERSION ${version})
  configure_file(${KESPAR_USER_README_IN} ${output} @ONLY)
endfunction()
