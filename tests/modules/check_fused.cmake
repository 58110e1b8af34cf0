# Counts the arm64 fused multiply-add instructions (fmadd, fmsub, fnmadd,
# fnmsub, and the vector fmla, fmls) in the disassembly of each file in FILES
# and in the list of files that the file OBJECTS_LIST holds, if given.
# With FUSED OFF every file must have none; with FUSED ON (the same source
# compiled with contraction allowed) each must have some, which shows that the
# check sees them and that the compiler flag is what keeps them out.
cmake_minimum_required(VERSION 3.25)
if(OBJECTS_LIST)
  file(READ ${OBJECTS_LIST} objects)
  string(STRIP "${objects}" objects)
  list(APPEND FILES ${objects})
endif()
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${file} OUTPUT_VARIABLE text
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[\t ](fn?m(add|sub)|fml[as])[\t ][^\n]*" fused "${text}")
  list(LENGTH fused count)
  string(REGEX MATCHALL "\n[ \t]*[0-9a-f]+:[ \t]+[a-z]" instructions "${text}")
  list(LENGTH instructions total)
  if(total EQUAL 0)
    message(FATAL_ERROR "${file}: no instructions disassembled")
  endif()
  if(FUSED AND count EQUAL 0)
    message(FATAL_ERROR "${file}: no fused multiply-add among ${total} instructions")
  elseif(NOT FUSED AND count GREATER 0)
    list(JOIN fused "\n" fused)
    message(FATAL_ERROR "${file}: ${count} fused multiply-adds:\n${fused}")
  endif()
  get_filename_component(name ${file} NAME)
  message(STATUS "${name}: ${count} fused multiply-adds among ${total} instructions")
endforeach()
