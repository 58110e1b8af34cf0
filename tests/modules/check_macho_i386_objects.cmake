# Fails unless the i386 objects listed in OBJECTS_LIST (the gateway's and the
# kernel's) follow the i386 modules' code rules (i386_code.cmake), leave only
# the host operations undefined (HOST_OPERATIONS, <library>:<name> each),
# define _mexFunction as their only global symbol, and call the host only
# through pointers that the gateway defines: no __IMPORT,__pointers section
# (addresses that the old linker would leave unbound) and no branch
# relocation to a host operation (a call that the linker would make a stub
# for). The objects are told apart by their file names alone, since the
# folders above them may have any name.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/i386_code.cmake)

file(READ ${OBJECTS_LIST} objects)
string(STRIP "${objects}" objects)
list(FILTER objects INCLUDE REGEX "\\.o$")
set(kernel "")
set(gateway "")
foreach(object IN LISTS objects)
  get_filename_component(name ${object} NAME)
  if(name STREQUAL "TV1D_denoise.cpp.o")
    list(APPEND kernel ${object})
  else()
    list(APPEND gateway ${object})
  endif()
endforeach()
list(LENGTH kernel nk)
list(LENGTH gateway ng)
if(NOT nk EQUAL 1 OR NOT ng EQUAL 1)
  message(FATAL_ERROR "expected one kernel and one gateway object in: ${objects}")
endif()

set(failures "")
set(code "")
foreach(object IN ITEMS ${kernel} ${gateway})
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${object} OUTPUT_VARIABLE text
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT text MATCHES "file format mach-o 32-bit i386")
    message(FATAL_ERROR "${object} is not a 32-bit i386 Mach-O object")
  endif()
  string(APPEND code "${text}\n")
endforeach()
i386_code_rules(failures "${code}")

# llvm-nm -m: "(undefined) external _name" or "(__TEXT,__text) [private ]external _name"
execute_process(COMMAND ${NM} -m ${kernel} ${gateway} OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\(undefined\\) external [^\n]+" undefined "${symbols}")
list(TRANSFORM undefined REPLACE "^.* " "")
string(REGEX MATCHALL "\\(__[A-Z]+,[^)]*\\) (private external|external) [^\n]+" defined "${symbols}")
set(globals ${defined})
list(FILTER globals INCLUDE REGEX "^\\([^)]*\\) external")
list(TRANSFORM globals REPLACE "^.* " "")
set(hidden ${defined})
list(FILTER hidden INCLUDE REGEX "^\\([^)]*\\) private external")
list(TRANSFORM hidden REPLACE "^.* " "")
list(REMOVE_ITEM undefined ${globals} ${hidden})
list(REMOVE_DUPLICATES undefined)
list(SORT undefined)
set(host ${HOST_OPERATIONS})
list(TRANSFORM host REPLACE "^[^:]*:" "_")
list(SORT host)
if(NOT undefined STREQUAL host)
  string(APPEND failures "undefined: ${undefined}; expected the host operations ${host}\n")
endif()
if(NOT globals STREQUAL "_mexFunction")
  string(APPEND failures "global definitions: ${globals}; expected _mexFunction alone\n")
endif()

# llvm-objdump --macho -r: "<address> True long True VANILLA False _name" is a
# pc-relative relocation against the external symbol _name: a direct call.
foreach(object IN ITEMS ${kernel} ${gateway})
  execute_process(COMMAND ${OBJDUMP} --macho --section-headers -r ${object} OUTPUT_VARIABLE text
                  COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(name ${object} NAME)
  if(text MATCHES "Relocation information \\(__IMPORT,__pointers\\)|\n +[0-9]+ __pointers ")
    string(APPEND failures "${name}: section __IMPORT,__pointers\n")
  endif()
  string(REGEX MATCHALL "\n[0-9a-f]+ +True +[a-z]+ +True +[A-Z]+ +False +_[A-Za-z0-9_]+" calls
         "${text}")
  list(TRANSFORM calls REPLACE "^.* " "")
  list(REMOVE_DUPLICATES calls)
  foreach(callee IN LISTS calls)
    if(callee IN_LIST host)
      string(APPEND failures "${name}: a direct call of ${callee}\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "the i386 objects break the rules:\n${failures}")
endif()
message(STATUS "undefined: host operations only; global: ${globals}; hidden: ${hidden}; "
               "host called through the gateway's pointers")
