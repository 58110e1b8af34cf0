# Makes the MATLAB archive OUTPUT (kespar-VERSION-matlab.zip), staged in STAGE:
# one folder kespar/ with what the build BINARY_DIR installs in INSTALL_DIR as
# its component files (the help text, build_kespar, the demo, the user's README
# and its picture, the licence, the sources in src/), the modules named in
# MODULES, and SHA256SUMS of every other file in the folder.
#   cmake -DBINARY_DIR=.. -DINSTALL_DIR=.. -DVERSION=.. -DSTAGE=.. -DOUTPUT=.. -P matlab-archive.cmake
# MODULES is the list in the environment variable KESPAR_ARCHIVE_MODULES,
# which scripts/package.sh sets to the modules it has just built. Each must be
# a file that is there and not empty.
if(NOT DEFINED ENV{KESPAR_ARCHIVE_MODULES})
  message(FATAL_ERROR "The MATLAB archive takes the modules of several builds: "
                      "make it with scripts/package.sh")
endif()
set(MODULES $ENV{KESPAR_ARCHIVE_MODULES})
set(top ${STAGE}/kespar)
file(REMOVE_RECURSE ${STAGE})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --component files
                        --prefix ${STAGE}/prefix
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${STAGE}/prefix/${INSTALL_DIR} ${top})
file(REMOVE_RECURSE ${STAGE}/prefix)
# Its README names the modules this archive holds.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/modules/user-readme.cmake)
kespar_user_readme(${top}/README.md ${VERSION} ON ${MODULES})
foreach(module IN LISTS MODULES)
  file(SIZE ${module} size)
  if(NOT size GREATER 0)
    message(FATAL_ERROR "module ${module} is empty")
  endif()
  file(COPY ${module} DESTINATION ${top})
  # An ELF module is linked with the build tree's folder of the stand-in host
  # as its run path; the host's own libraries are what it must load.
  get_filename_component(name ${module} NAME)
  file(READ ${module} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    file(RPATH_REMOVE FILE ${top}/${name})
  endif()
endforeach()

# sha256sum's format, paths relative to kespar/: sha256sum -c SHA256SUMS there.
file(GLOB_RECURSE files RELATIVE ${top} ${top}/*)
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 ${top}/${file} sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE ${top}/SHA256SUMS "${sums}")

file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip kespar
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
