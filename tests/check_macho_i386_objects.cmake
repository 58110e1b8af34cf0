# Fails unless the i386 objects listed in OBJECTS_LIST (the gateway's and the
# kernel's) do their double arithmetic in SSE2, the kernel without any x87
# instruction, leave only the host operations undefined, and define
# _mexFunction as their only global symbol.
cmake_minimum_required(VERSION 3.25)

file(READ ${OBJECTS_LIST} objects)
string(STRIP "${objects}" objects)
list(FILTER objects INCLUDE REGEX "\\.o$")
set(kernel ${objects})
list(FILTER kernel INCLUDE REGEX "TV1D_denoise")
set(gateway ${objects})
list(FILTER gateway INCLUDE REGEX "kespar")
list(LENGTH kernel nk)
list(LENGTH gateway ng)
if(NOT nk EQUAL 1 OR NOT ng EQUAL 1)
  message(FATAL_ERROR "expected one kernel and one gateway object in: ${objects}")
endif()

# The mnemonics of an object's code, one list entry per instruction.
function(mnemonics out object)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${object} OUTPUT_VARIABLE text
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT text MATCHES "file format mach-o 32-bit i386")
    message(FATAL_ERROR "${object} is not a 32-bit i386 Mach-O object")
  endif()
  string(REGEX MATCHALL "\n +[0-9a-f]+:[ \t]+[a-z0-9]+" lines "${text}")
  list(TRANSFORM lines REPLACE "^\n +[0-9a-f]+:[ \t]+" "")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

mnemonics(code ${kernel})
foreach(op add sub div)
  if(NOT "${op}sd" IN_LIST code AND NOT "${op}pd" IN_LIST code)
    message(FATAL_ERROR "kernel: no SSE2 ${op}sd/${op}pd")
  endif()
endforeach()
set(x87 ${code})
list(FILTER x87 INCLUDE REGEX "^f")
if(x87)
  list(REMOVE_DUPLICATES x87)
  message(FATAL_ERROR "kernel: x87 instructions ${x87}")
endif()

# mxGetScalar returns its double in st(0), as the i386 convention has it: the
# gateway may move it out with fstp (or load with fld), and nothing else x87.
mnemonics(code ${gateway})
if(NOT "ucomisd" IN_LIST code OR NOT "cvttsd2si" IN_LIST code)
  message(FATAL_ERROR "gateway: width and lambda not compared and converted in SSE2")
endif()
set(x87 ${code})
list(FILTER x87 INCLUDE REGEX "^f")
list(FILTER x87 EXCLUDE REGEX "^(fld|fstp)[lst]?$")
if(x87)
  list(REMOVE_DUPLICATES x87)
  message(FATAL_ERROR "gateway: x87 arithmetic ${x87}")
endif()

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
set(host _mexErrMsgTxt _mxCreateDoubleMatrix_700 _mxGetM _mxGetN _mxGetNumberOfDimensions_700
         _mxGetNumberOfElements _mxGetPr _mxGetScalar _mxIsComplex _mxIsDouble _mxIsSparse)
if(NOT undefined STREQUAL host)
  message(FATAL_ERROR "undefined: ${undefined}; expected the host operations ${host}")
endif()
if(NOT globals STREQUAL "_mexFunction")
  message(FATAL_ERROR "global definitions: ${globals}; expected _mexFunction alone")
endif()
message(STATUS "undefined: host operations only; global: ${globals}; hidden: ${hidden}")
