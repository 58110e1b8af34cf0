# Fails unless MODULE is a Mach-O bundle for the processor CPU (X86_64, I386 or
# ARM64, as llvm-objdump names it) that exports _mexFunction alone, loads exactly the
# libraries DYLIBS (sorted install names: the host's libraries and the system
# library), and gives macOS MINOS as its minimum system version in the load
# command VERSION_COMMAND (LC_VERSION_MIN_MACOSX or LC_BUILD_VERSION). With NM
# and HOST_OPERATIONS (<library>:<name> each) given, it must import exactly
# those and the loader's binder. An arm64 bundle must also leave x18 alone
# (Apple's platform register) and carry a code signature; an i386 bundle's code
# must follow the rules of i386_code.cmake (SSE2 arithmetic).
function(objdump out)
  execute_process(COMMAND ${OBJDUMP} --macho ${ARGN} ${MODULE} OUTPUT_VARIABLE text
                  COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/i386_code.cmake)

# magic, cputype, cpusubtype, caps, filetype
set(magic MH_MAGIC_64)
if(CPU STREQUAL "I386")
  set(magic MH_MAGIC)
endif()
objdump(header --private-header)
if(NOT header MATCHES "\n *${magic} +${CPU} +[A-Z0-9_]+ +0x[0-9a-f]+ +BUNDLE ")
  message(FATAL_ERROR "not an ${CPU} bundle:\n${header}")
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

if(HOST_OPERATIONS)
  execute_process(COMMAND ${NM} -u ${MODULE} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" imports "${text}")
  list(SORT imports)
  set(expected ${HOST_OPERATIONS})
  list(TRANSFORM expected REPLACE "^[^:]*:" "_")
  list(APPEND expected dyld_stub_binder)
  list(SORT expected)
  if(NOT imports STREQUAL expected)
    message(FATAL_ERROR "imports: ${imports}; expected ${expected}")
  endif()
endif()

objdump(commands --private-headers)
string(REPLACE "." "\\." minos "${MINOS}")
if(VERSION_COMMAND STREQUAL "LC_BUILD_VERSION")
  set(version "cmd LC_BUILD_VERSION\n +cmdsize [0-9]+\n +platform macos\n +sdk [0-9.]+\n +minos ${minos}\n")
else()
  set(version "cmd ${VERSION_COMMAND}\n +cmdsize [0-9]+\n +version ${minos}\n")
endif()
if(NOT commands MATCHES "${version}")
  message(FATAL_ERROR "no ${VERSION_COMMAND} for macOS ${MINOS} among the load commands")
endif()
string(REGEX MATCHALL "cmd LC_(VERSION_MIN_[A-Z]+|BUILD_VERSION)\n" versions "${commands}")
list(LENGTH versions count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${count} minimum-version commands; expected ${VERSION_COMMAND} alone")
endif()

if(CPU STREQUAL "ARM64")
  if(NOT commands MATCHES "cmd LC_CODE_SIGNATURE\n")
    message(FATAL_ERROR "no LC_CODE_SIGNATURE: macOS does not run unsigned arm64 code")
  endif()
  objdump(code -d --no-show-raw-insn)
  string(REGEX MATCHALL "\n[^\n]*[^a-z0-9_][wx]18[^0-9][^\n]*" x18 "${code}")
  if(x18)
    message(FATAL_ERROR "the code uses x18, which Apple reserves:${x18}")
  endif()
endif()

if(CPU STREQUAL "I386")
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${MODULE} OUTPUT_VARIABLE code
                  COMMAND_ERROR_IS_FATAL ANY)
  set(failures "")
  i386_code_rules(failures "${code}")
  if(failures)
    message(FATAL_ERROR "the bundle's code breaks the i386 rules:\n${failures}")
  endif()
endif()

# Which form of dynamic-linker information the loader has to read.
string(REGEX MATCHALL "cmd LC_DYLD_[A-Z_]+" dyld "${commands}")
list(TRANSFORM dyld REPLACE "cmd " "")
list(LENGTH imports nimports)
message(STATUS "exports: ${exports}; dylibs: ${dylibs}; ${nimports} imports; minimum macOS ${MINOS}; ${dyld}")
