# cmake -DSOURCE=DIR -P platform_lists.cmake
# Fails unless every text that lists the module files names those of the
# table of platforms (cmake/platforms.txt), no more and no fewer: the help of
# matlab/kespar.m and matlab/build_kespar.m, and the table of builds in
# docs/building.md (one row per module).
cmake_minimum_required(VERSION 3.25)
include(${SOURCE}/cmake/modules/platforms.cmake)
set(expected ${KESPAR_PLATFORMS})
list(SORT expected)

set(failures "")
foreach(text "matlab/kespar.m;kespar\\.(mex[a-z0-9]*)"
             "matlab/build_kespar.m;kespar\\.(mex[a-z0-9]*)"
             "docs/building.md;\n\\| `kespar\\.(mex[a-z0-9]*)` \\|")
  list(GET text 0 file)
  list(GET text 1 pattern)
  file(READ ${SOURCE}/${file} content)
  string(REGEX MATCHALL "${pattern}" names "${content}")
  list(TRANSFORM names REPLACE "^.*kespar\\.(mex[a-z0-9]*).*$" "\\1")
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  if(NOT names STREQUAL expected)
    string(APPEND failures "${file} names ${names}; the table has ${expected}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the help texts and docs/building.md name the table's ${expected}")
