# i386_code_rules(<out> <disassembly>)
#
# Appends to the variable <out> every rule of the i386 modules' code that
# <disassembly> (llvm-objdump -d --no-show-raw-insn of the objects or of the
# bundle) breaks: the kernel, _TV1D_denoise, does its double arithmetic in
# SSE2 and has no x87 instruction; _mexFunction compares and converts width
# and lambda in SSE2, and its only x87 instructions take mxGetScalar's double
# out of st(0), where the i386 convention returns it (fld, fstp).
function(i386_code_rules out text)
  set(found "")
  # The mnemonics of the function <name>, one list entry per instruction.
  macro(function_mnemonics out name)
    string(FIND "${text}" "<${name}>:\n" start)
    set(${out} "")
    if(start EQUAL -1)
      string(APPEND found "no function ${name} in the code\n")
    else()
      string(SUBSTRING "${text}" ${start} -1 body)
      string(FIND "${body}" "\n\n" end)
      string(SUBSTRING "${body}" 0 ${end} body)
      string(REGEX MATCHALL "\n +[0-9a-f]+:[ \t]+[a-z0-9]+" ${out} "${body}")
      list(TRANSFORM ${out} REPLACE "^\n +[0-9a-f]+:[ \t]+" "")
    endif()
  endmacro()

  function_mnemonics(code _TV1D_denoise)
  foreach(op add sub div)
    if(NOT "${op}sd" IN_LIST code AND NOT "${op}pd" IN_LIST code)
      string(APPEND found "kernel: no SSE2 ${op}sd/${op}pd\n")
    endif()
  endforeach()
  set(x87 ${code})
  list(FILTER x87 INCLUDE REGEX "^f")
  if(x87)
    list(REMOVE_DUPLICATES x87)
    string(APPEND found "kernel: x87 instructions ${x87}\n")
  endif()

  function_mnemonics(code _mexFunction)
  if(NOT "ucomisd" IN_LIST code OR NOT "cvttsd2si" IN_LIST code)
    string(APPEND found "gateway: width and lambda not compared and converted in SSE2\n")
  endif()
  set(x87 ${code})
  list(FILTER x87 INCLUDE REGEX "^f")
  list(FILTER x87 EXCLUDE REGEX "^(fld|fstp)[lst]?$")
  if(x87)
    list(REMOVE_DUPLICATES x87)
    string(APPEND found "gateway: x87 arithmetic ${x87}\n")
  endif()
  set(${out} "${${out}}${found}" PARENT_SCOPE)
endfunction()
