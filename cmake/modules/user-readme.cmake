# The README of a folder that users add to the path (cmake --install, the
# MATLAB archive), written from matlab/README.md.in with the module files the
# folder holds, so that it names only what is there:
#   kespar_user_readme(OUTPUT VERSION CHECKSUMS MODULE...)
# CHECKSUMS is ON where the folder holds SHA256SUMS.
# The host of each module is the table's (cmake/platforms.txt).
set(KESPAR_USER_README_IN ${CMAKE_CURRENT_LIST_DIR}/../../matlab/README.md.in)
include(${CMAKE_CURRENT_LIST_DIR}/platforms.cmake)

function(kespar_user_readme output version checksums)
  set(KESPAR_MODULE_ROWS "")
  foreach(module IN LISTS ARGN)
    get_filename_component(name ${module} NAME)
    string(REGEX REPLACE "^[^.]*\\." "" suffix ${name})
    # list(FIND), not IN_LIST: this also runs in script mode, under old policies.
    list(FIND KESPAR_PLATFORMS "${suffix}" row)
    if(row LESS 0)
      message(FATAL_ERROR "no host is known for the module ${name}")
    endif()
    string(APPEND KESPAR_MODULE_ROWS "| `${name}` | ${KESPAR_PLATFORM_${suffix}_HOST} |\n")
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
