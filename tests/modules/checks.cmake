# The file checks of the modules (inspectors/check.py, which reads each file
# with its own ELF, PE or Mach-O reader), registered the same way on every
# platform, and the broken copies that must fail them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KESPAR_CHECK_FILE ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/inspectors/check.py)
# The checks of machine code read llvm-objdump's disassembly for the
# instructions; every other fact comes from the readers.
find_program(KESPAR_LLVM_OBJDUMP llvm-objdump-14)

# kespar_file_check(<name> <check> <argument>... [FAILS <regex>])
# The test <name>: check.py <check> on the arguments. With FAILS, a broken
# file, which the check must fail on, saying <regex> (what it prints only when
# it fails).
function(kespar_file_check name check)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FAILS" "")
  add_test(NAME ${name}
    COMMAND ${KESPAR_CHECK_FILE} ${check} ${arg_UNPARSED_ARGUMENTS} --objdump ${KESPAR_LLVM_OBJDUMP})
  if(arg_FAILS)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${arg_FAILS}")
  endif()
endfunction()

# kespar_fixture_check(<name> MUTATE <macho_mutate...> MODULE <file> FIXTURE <copy>
#                      MUTATION <mutation>... [POST_LINK] EXPECT <regex>
#                      COMMAND <program and options>...)
# A broken copy <copy> of the Mach-O file <file>, made by macho_mutate with
# <mutation> (and with POST_LINK, passed through the post-link step), on which
# COMMAND (given the copy as its first argument after the program and its
# options) must fail and say <regex>: the Mach-O runner, or a file check.
function(kespar_fixture_check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "POST_LINK" "MODULE;FIXTURE;EXPECT"
                        "MUTATE;MUTATION;COMMAND;ARGS")
  set(post_link "")
  if(arg_POST_LINK)
    set(post_link -DPOST_LINK=${PROJECT_SOURCE_DIR}/cmake/modules/macos-dyld-info.cmake)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} "-DMUTATE=${arg_MUTATE}" "-DRUNNER=${arg_COMMAND}" -DMODULE=${arg_MODULE}
            -DFIXTURE=${arg_FIXTURE} "-DMUTATION=${arg_MUTATION}" "-DLIBS=${arg_ARGS}"
            "-DEXPECT=${arg_EXPECT}" ${post_link}
            -P ${PROJECT_SOURCE_DIR}/testbed/macho/check_fixture.cmake)
endfunction()
