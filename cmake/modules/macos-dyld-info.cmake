# Post-link step of the cross-built macOS bundles: turns the LC_DYLD_INFO_ONLY
# command of the Mach-O file MODULE into LC_DYLD_INFO, by clearing the bit
# 0x80000000 that marks it as required for the loader, and changes nothing
# else. The loaders of 10.6 and later read both commands alike; the loader of
# 10.5 does not know either and refuses only the one marked required. The
# file as linked is kept as MODULE.linked, for the check that only that bit
# changed (the 10.5 rules, tests/modules/inspectors/check.py).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/macho-commands.cmake)
macho_load_commands(commands ${MODULE})
set(found "")
foreach(c IN LISTS commands)
  string(REPLACE ":" ";" c ${c})
  list(GET c 0 at)
  list(GET c 1 cmd)
  if(cmd EQUAL 0x80000022) # LC_DYLD_INFO_ONLY
    list(APPEND found ${at})
  elseif(cmd EQUAL 0x22) # LC_DYLD_INFO
    message(FATAL_ERROR "${MODULE} already has LC_DYLD_INFO")
  endif()
endforeach()
list(LENGTH found n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "${MODULE}: ${n} LC_DYLD_INFO_ONLY commands, expected one")
endif()

# The command's last byte holds the bit.
file(COPY_FILE ${MODULE} ${MODULE}.linked)
math(EXPR byte "${found} + 3")
execute_process(COMMAND dd if=/dev/zero of=${MODULE} bs=1 seek=${byte} count=1 conv=notrunc
                        status=none
                COMMAND_ERROR_IS_FATAL ANY)
file(READ ${MODULE} after OFFSET ${found} LIMIT 4 HEX)
if(NOT after STREQUAL "22000000")
  message(FATAL_ERROR "${MODULE}: the command reads ${after} after the step")
endif()
