# Fails unless the Mach-O bundle MODULE follows the rules of the macOS 10.5
# loader, which knows none of the compressed dynamic-linker information, and
# lists every rule it breaks:
# - no load command marked as required (bit 0x80000000) that 10.5 does not know;
# - no __stubs, __stub_helper or __la_symbol_ptr: lazy pointers are bound at
#   load only under RTLD_NOW, and through dyld_stub_binder, which came with 10.6;
# - every bind is a non-lazy symbol pointer that the indirect symbol table gives
#   the same symbol, a host operation of its library (HOST_OPERATIONS,
#   <library>:<name>); nothing is bound lazily;
# - every symbol the bundle imports (but the 10.6 binder, which nothing here
#   calls) is bound so, at load: a pointer that no bind and no indirect-table
#   entry names is left as linked, and a call through it jumps to its zero;
# - nothing to rebase, since the 10.5 loader rebases from local relocations
#   only and the linkers here write none; nothing in __TEXT in any case;
# - a frame description in __eh_frame for every function, the entries filling
#   the section exactly (check_macho_unwind.cmake with TILED).
# With LINKED, the file before the post-link step: the compressed information
# prints the same in both, and the files differ in one byte.
# OBJDUMP, NM and DWARFDUMP are llvm-objdump, llvm-nm and llvm-dwarfdump.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/modules/macho-commands.cmake)

function(objdump out file)
  execute_process(COMMAND ${OBJDUMP} --macho ${ARGN} ${file} OUTPUT_VARIABLE text
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "${file}" "FILE" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
set(failures "")

# The required commands 10.5 knows: LC_LOAD_WEAK_DYLIB, LC_RPATH, LC_REEXPORT_DYLIB.
macho_load_commands(commands ${MODULE})
foreach(c IN LISTS commands)
  string(REGEX REPLACE "^[0-9]+:" "" cmd ${c})
  math(EXPR required "${cmd} & 0x80000000")
  if(required AND NOT cmd EQUAL 0x80000018 AND NOT cmd EQUAL 0x8000001c
     AND NOT cmd EQUAL 0x8000001f)
    math(EXPR h "${cmd}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND failures "load command ${h}: marked as required, unknown to the 10.5 loader\n")
  endif()
endforeach()

objdump(sections ${MODULE} --section-headers)
foreach(s __stubs __stub_helper __la_symbol_ptr)
  if(sections MATCHES " ${s} ")
    string(APPEND failures "section ${s}\n")
  endif()
endforeach()

# Symbol pointers and their symbols, "<address>:<symbol>", from the indirect
# symbol table's non-lazy pointer sections.
objdump(indirect ${MODULE} --indirect-symbols)
string(REPLACE "\n" ";" lines "${indirect}")
set(pointers "")
set(in_pointers OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^Indirect symbols for \\(__DATA,(__got|__nl_symbol_ptr)\\)")
    set(in_pointers ON)
  elseif(line MATCHES "^Indirect symbols for")
    set(in_pointers OFF)
  elseif(in_pointers AND line MATCHES "^0x0*([0-9a-f]+) +[0-9]+ (.+)$")
    list(APPEND pointers "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  endif()
endforeach()

objdump(binds ${MODULE} --bind)
string(REGEX MATCHALL "\n__DATA +[_a-z]+ +0x0*[0-9A-Fa-f]+ +pointer +[-0-9]+ +[^ ]+ +[^\n]+" binds
       "${binds}")
set(bound "")
foreach(b IN LISTS binds)
  string(REGEX MATCH "0x0*([0-9A-Fa-f]+) +pointer +[-0-9]+ +([^ ]+) +([^\n]+)" _ "${b}")
  string(TOLOWER ${CMAKE_MATCH_1} address)
  set(library ${CMAKE_MATCH_2})
  set(name ${CMAKE_MATCH_3})
  if(NOT "${address}:${name}" IN_LIST pointers)
    string(APPEND failures "bind of ${name} at 0x${address}: no non-lazy pointer of that symbol\n")
  else()
    list(APPEND bound ${name})
  endif()
  string(REGEX REPLACE "^_" "" operation "${name}")
  if(NOT "${library}:${operation}" IN_LIST HOST_OPERATIONS)
    string(APPEND failures "${name}: ${library} exports no such symbol on 10.5\n")
  endif()
endforeach()
execute_process(COMMAND ${NM} -u ${MODULE} OUTPUT_VARIABLE imports COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" imports "${imports}")
list(REMOVE_ITEM imports dyld_stub_binder)
foreach(name IN LISTS imports)
  if(NOT name IN_LIST bound)
    string(APPEND failures "${name}: imported, and bound at load through no non-lazy pointer of "
                           "the indirect symbol table\n")
  endif()
endforeach()
objdump(lazy ${MODULE} --lazy-bind)
string(REGEX MATCHALL "\n__DATA +[_a-z]+ +0x[0-9A-Fa-f]+ +[^ ]+ +[^\n]+" lazy "${lazy}")
list(LENGTH lazy nlazy)
if(nlazy GREATER 0)
  string(APPEND failures "${nlazy} functions bound lazily\n")
endif()

objdump(rebases ${MODULE} --rebase)
string(REGEX MATCHALL "\n__[A-Z]+ +[_a-z0-9]+ +0x[0-9A-Fa-f]+ +[a-z]+" rebases "${rebases}")
list(LENGTH rebases nrebases)
if(nrebases GREATER 0)
  string(APPEND failures "${nrebases} pointers to rebase, and no local relocation\n")
endif()
list(FILTER rebases INCLUDE REGEX "^\n__TEXT")
if(rebases)
  string(APPEND failures "rebases in __TEXT\n")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DDWARFDUMP=${DWARFDUMP} -DTILED=ON
                        -DMODULE=${MODULE} -P ${CMAKE_CURRENT_LIST_DIR}/check_macho_unwind.cmake
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  string(REGEX REPLACE "\n+" "\n" err "${err}")
  string(APPEND failures "${err}")
endif()

if(LINKED)
  set(info --rebase --bind --lazy-bind --weak-bind --exports-trie)
  objdump(before ${LINKED} ${info})
  objdump(after ${MODULE} ${info})
  if(NOT before STREQUAL after)
    string(APPEND failures "the post-link step changed the compressed information\n")
  endif()
  execute_process(COMMAND cmp -l ${LINKED} ${MODULE} OUTPUT_VARIABLE differ)
  string(STRIP "${differ}" differ)
  string(REPLACE "\n" ";" differ "${differ}")
  list(LENGTH differ ndiffer)
  if(NOT ndiffer EQUAL 1)
    string(APPEND failures "the post-link step changed ${ndiffer} bytes, not one\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${MODULE} breaks the 10.5 loader's rules:\n${failures}")
endif()
list(LENGTH binds nbinds)
message(STATUS "10.5 rules: ${nbinds} non-lazy pointers bound by the indirect symbol table, "
               "no stubs, nothing to rebase, __eh_frame complete")
