# Fails unless MODULE is an x86-64 Mach-O bundle for macOS 10.5 or later that
# exports _mexFunction alone and loads exactly the libraries DYLIBS (sorted
# install names: the host's libraries and the system library).
function(objdump out)
  execute_process(COMMAND ${OBJDUMP} --macho ${ARGN} ${MODULE} OUTPUT_VARIABLE text
                  COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

cmake_minimum_required(VERSION 3.25)

# magic, cputype, cpusubtype, caps, filetype
objdump(header --private-header)
if(NOT header MATCHES "\nMH_MAGIC_64 +X86_64 +[A-Z0-9_]+ +0x[0-9a-f]+ +BUNDLE ")
  message(FATAL_ERROR "not an x86-64 bundle:\n${header}")
endif()

objdump(trie --exports-trie)
string(REGEX MATCHALL "\n0x[0-9A-Fa-f]+ +[^\n]+" exports "${trie}")
list(TRANSFORM exports REPLACE "^\n0x[0-9A-Fa-f]+ +" "")
if(NOT exports STREQUAL "_mexFunction")
  message(FATAL_ERROR "exports: ${exports}; expected _mexFunction alone")
endif()

objdump(used --dylibs-used)
string(REGEX MATCHALL "\n\t[^\n]+ \\(compatibility version [^\n]+" dylibs "${used}")
list(TRANSFORM dylibs REPLACE "^\n\t([^\n]+) \\(compatibility version .*" "\\1")
list(SORT dylibs)
if(NOT dylibs STREQUAL DYLIBS)
  message(FATAL_ERROR "dylibs: ${dylibs}; expected ${DYLIBS}")
endif()

objdump(commands --private-headers)
if(NOT commands MATCHES "cmd LC_VERSION_MIN_MACOSX\n +cmdsize [0-9]+\n +version 10\\.5\n")
  message(FATAL_ERROR "no LC_VERSION_MIN_MACOSX 10.5 among the load commands")
endif()

# Which form of dynamic-linker information the loader has to read.
string(REGEX MATCHALL "cmd LC_DYLD_[A-Z_]+" dyld "${commands}")
list(TRANSFORM dyld REPLACE "cmd " "")
message(STATUS "exports: ${exports}; dylibs: ${dylibs}; minimum macOS 10.5; ${dyld}")
