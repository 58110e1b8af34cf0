# The cross-built macOS modules, kespar.mexmaci64 and kespar.mexmaci: each is
# run through the Mach-O runner and inspected as a file, the i386 one also as
# its compiled objects (see cmake/modules/module-macos.cmake).
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

# Both bundles held to the same table checks; only the CPU differs (a copy
# with a library under another name fails them: macos_check_wrong_install_name,
# below).
set(KESPAR_MACOS_DYLIBS "$<TARGET_PROPERTY:kespar_mexmaci64,KESPAR_DYLIBS>")
set(KESPAR_MACOS_BUNDLE_RULES --dylibs ${KESPAR_MACOS_DYLIBS} --minos 10.5
    --version-command LC_VERSION_MIN_MACOSX --host-operations ${KESPAR_HOST_OPERATIONS})
foreach(bundle "x86_64;X86_64;$<TARGET_FILE:kespar_mexmaci64>" "i386;I386;${KESPAR_MEXMACI}")
  list(GET bundle 0 arch)
  list(GET bundle 1 cpu)
  list(GET bundle 2 module)
  kespar_file_check(macos_${arch}_bundle macho-bundle ${module} --cpu ${cpu}
                    ${KESPAR_MACOS_BUNDLE_RULES})
endforeach()
kespar_file_check(macos_i386_objects macho-i386-objects ${KESPAR_MEXMACI_OBJECTS}
                  --host-operations ${KESPAR_HOST_OPERATIONS})
# The objects of the two test bundles must fail: the gateway without its
# pointers calls the host directly, and the one that takes the host's
# addresses in code has them in __IMPORT,__pointers (cmake/modules/module-macos.cmake).
foreach(fixture "stub;a direct call of _mxIsDouble" "unbound;section __IMPORT,__pointers")
  list(GET fixture 0 objects)
  list(GET fixture 1 expect)
  kespar_file_check(macos_i386_${objects}_objects_fail macho-i386-objects
                    ${CMAKE_BINARY_DIR}/i386/kespar_mexmaci_${objects}.objects
                    --host-operations ${KESPAR_HOST_OPERATIONS} FAILS "${expect}")
endforeach()

# The gateway compiled for x87 arithmetic, beside the kernel as shipped (which
# refuses to compile without SSE2): the i386 code rules fail on it.
set(x87 ${CMAKE_CURRENT_BINARY_DIR}/x87)
set(x87_flags --target=i386-apple-macosx10.5 -nostdlibinc -nostdinc++ -std=c++17 -O3 -fno-plt
    -fvisibility=hidden -I${PROJECT_SOURCE_DIR}/kernel -I${PROJECT_SOURCE_DIR}/mex)
add_custom_command(OUTPUT ${x87}/kespar.cpp.o ${x87}/TV1D_denoise.cpp.o
  COMMAND ${CMAKE_CXX_COMPILER} ${x87_flags} -DKESPAR_IMPORT_POINTERS -mno-sse -mfpmath=387
          -c ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp -o ${x87}/kespar.cpp.o
  COMMAND ${CMAKE_CXX_COMPILER} ${x87_flags} -msse2 -mfpmath=sse -ffp-contract=off
          -c ${PROJECT_SOURCE_DIR}/kernel/TV1D_denoise.cpp -o ${x87}/TV1D_denoise.cpp.o
  DEPENDS ${PROJECT_SOURCE_DIR}/gateway/kespar.cpp ${PROJECT_SOURCE_DIR}/kernel/TV1D_denoise.cpp)
add_custom_target(kespar_x87_objects ALL DEPENDS ${x87}/kespar.cpp.o ${x87}/TV1D_denoise.cpp.o)
file(WRITE ${x87}/x87.objects "${x87}/kespar.cpp.o;${x87}/TV1D_denoise.cpp.o\n")
kespar_file_check(macos_i386_x87_objects_fail macho-i386-objects ${x87}/x87.objects
                  --host-operations ${KESPAR_HOST_OPERATIONS}
                  FAILS "gateway: x87 arithmetic f")

# The bundle runs here: the Mach-O runner (testbed/macho), built for this machine
# by a nested build of the project, loads it over the stand-in host and runs
# the gateway table and the corpus through it, and the gateway fuzz seeds
# (seeds_mexmaci64, seeds_mexmaci).
kespar_nested_build(macho_runner runner
  CMAKE_ARGS -DKESPAR_MACHO_RUNNER=ON -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE})
set(KESPAR_RUNNER ${CMAKE_BINARY_DIR}/runner/testbed/macho/macho_run)
set(KESPAR_RUNNER_HOST ${CMAKE_BINARY_DIR}/runner/testbed/host)
# What each required install name binds to: the stand-in host's libraries; the
# runner itself provides the one symbol of the system library.
set(KESPAR_RUNNER_LIBS
  ${KESPAR_MACOS_INSTALL_PREFIX}libmx.dylib=${KESPAR_RUNNER_HOST}/libmx.so
  ${KESPAR_MACOS_INSTALL_PREFIX}libmex.dylib=${KESPAR_RUNNER_HOST}/libmex.so
  ${KESPAR_MACOS_INSTALL_PREFIX}libmat.dylib=
  /usr/lib/libSystem.B.dylib=)

kespar_runner_tests(mexmaci64 TABLE macos_x86_64_run RUNNER ${KESPAR_RUNNER}
                    ARGS $<TARGET_FILE:kespar_mexmaci64> ${KESPAR_RUNNER_LIBS})

# kespar.mexmaci runs in a 32-bit runner over a 32-bit stand-in host, as a
# current loader and as the 10.5 loader would load it. The gateway linked
# without its import pointers (kespar-stubs.mexmaci, cmake/modules/module-macos.cmake)
# has the old linker's stubs, whose absolute operands have no rebase entries:
# the runner refuses it.
kespar_nested_build(macho_runner_i386 runner-i386
  CMAKE_ARGS -DKESPAR_MACHO_RUNNER=ON -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32 -DCMAKE_SHARED_LINKER_FLAGS=-m32)
set(KESPAR_RUNNER_I386 ${CMAKE_BINARY_DIR}/runner-i386/testbed/macho/macho_run)
set(KESPAR_I386_STUBS ${CMAKE_BINARY_DIR}/i386/gateway/kespar-stubs.mexmaci)
set(KESPAR_I386_UNBOUND ${CMAKE_BINARY_DIR}/i386/gateway/kespar-unbound.mexmaci)
set(KESPAR_RUNNER_I386_LIBS ${KESPAR_RUNNER_LIBS})
list(TRANSFORM KESPAR_RUNNER_I386_LIBS REPLACE "/runner/" "/runner-i386/")
kespar_runner_tests(mexmaci TABLE macos_i386_run RUNNER ${KESPAR_RUNNER_I386}
                    ARGS ${KESPAR_MEXMACI} ${KESPAR_RUNNER_I386_LIBS})
add_test(NAME macos_i386_run_10_5
  COMMAND ${KESPAR_RUNNER_I386} --macos-10.5 ${KESPAR_MEXMACI} ${KESPAR_RUNNER_I386_LIBS})
add_test(NAME macos_i386_stubs_refused
  COMMAND ${KESPAR_RUNNER_I386} ${KESPAR_I386_STUBS} ${KESPAR_RUNNER_I386_LIBS})
set_tests_properties(macos_i386_stubs_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "refused: .*stub .* jumps through .* which is no symbol pointer")

kespar_file_check(macos_x86_64_unwind macho-unwind $<TARGET_FILE:kespar_mexmaci64>)
kespar_file_check(macos_i386_unwind macho-unwind ${KESPAR_MEXMACI})

# The bundle as it was linked before, by ld64.lld-14, with stubs and lazy
# pointers, and without the post-link step: both the unwind check and the
# runner must find that no frame description covers _mexFunction, and the
# 10.5 checks must fail on it.
find_program(KESPAR_LD64_14 ld64.lld-14 REQUIRED)
kespar_macos_bundle(kespar_lld14 kespar-lld14)
target_compile_options(kespar_lld14 PRIVATE -fplt)
target_link_options(kespar_lld14 PRIVATE --ld-path=${KESPAR_LD64_14})
kespar_file_check(macos_lld14_unwind_fails macho-unwind $<TARGET_FILE:kespar_lld14>
                  FAILS "no frame description covers _mexFunction")
add_test(NAME macos_lld14_run_refused
  COMMAND ${KESPAR_RUNNER} $<TARGET_FILE:kespar_lld14> ${KESPAR_RUNNER_LIBS})
set_tests_properties(macos_lld14_run_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "refused: .*the unwinder finds no frame for _mexFunction")

# The 10.5 loader's rules (check.py macho-10.5), and the runner
# loading as that loader does: the shipped bundle passes both, and the one
# linked as before fails.
kespar_file_check(macos_x86_64_10_5_rules macho-10.5 $<TARGET_FILE:kespar_mexmaci64>
                  --host-operations ${KESPAR_HOST_OPERATIONS}
                  --linked $<TARGET_FILE:kespar_mexmaci64>.linked)
add_test(NAME macos_x86_64_run_10_5
  COMMAND ${KESPAR_RUNNER} --macos-10.5 $<TARGET_FILE:kespar_mexmaci64> ${KESPAR_RUNNER_LIBS})
kespar_file_check(macos_i386_10_5_rules macho-10.5 ${KESPAR_MEXMACI}
                  --host-operations ${KESPAR_HOST_OPERATIONS} --linked ${KESPAR_MEXMACI}.linked)
# The gateway that takes the host's addresses in code: nothing binds its
# pointers, so it fails the rules (and its first host call jumps to 0).
kespar_file_check(macos_i386_unbound_10_5_rules_fail macho-10.5 ${KESPAR_I386_UNBOUND}
                  --host-operations ${KESPAR_HOST_OPERATIONS} --linked ${KESPAR_I386_UNBOUND}.linked
                  FAILS "_mxIsDouble: imported, and bound at load through no non-lazy pointer")
add_test(NAME macos_i386_unbound_run_fails
  COMMAND ${KESPAR_RUNNER_I386} ${KESPAR_I386_UNBOUND} ${KESPAR_RUNNER_I386_LIBS})
set_tests_properties(macos_i386_unbound_run_fails PROPERTIES PASS_REGULAR_EXPRESSION
  "memory fault at (0x0|\\(nil\\)): a call through an unbound")
kespar_file_check(macos_lld14_10_5_rules_fail macho-10.5 $<TARGET_FILE:kespar_lld14>
                  --host-operations ${KESPAR_HOST_OPERATIONS}
                  FAILS "load command 0x80000022: marked as required.*dyld_stub_binder: libSystem exports no such symbol.*no frame description covers _mexFunction")
add_test(NAME macos_lld14_run_10_5_refused
  COMMAND ${KESPAR_RUNNER} --macos-10.5 $<TARGET_FILE:kespar_lld14> ${KESPAR_RUNNER_LIBS})
set_tests_properties(macos_lld14_run_10_5_refused PROPERTIES PASS_REGULAR_EXPRESSION
  "refused: .*load command 0x80000022 is marked as required and unknown to the 10.5 loader")

# Broken copies, each caught by the runner: two bound functions exchanged in
# the bind information (the table fails), and in the i386 bundle's indirect
# symbol table, which the 10.5 loader binds by (the table fails in that mode);
# a library under another name; and the bundle linked as before, with the
# post-link step, loaded as 10.5 would. The file checks catch two of them too.
set(KESPAR_MUTATE ${CMAKE_BINARY_DIR}/runner/testbed/macho/macho_mutate)
# macho_fixture(<name> RUNNER x86_64|i386 BUNDLE <file> [OPTIONS <runner option>...]
#               [ARGS <arguments after the libraries>...] [POST_LINK] EXPECT <output>
#               MUTATION <mutation>...)
function(macho_fixture name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "POST_LINK" "RUNNER;BUNDLE;EXPECT" "OPTIONS;ARGS;MUTATION")
  set(run ${KESPAR_RUNNER})
  set(libs ${KESPAR_RUNNER_LIBS})
  set(suffix .mexmaci64)
  if(arg_RUNNER STREQUAL "i386")
    set(run ${KESPAR_RUNNER_I386})
    set(libs ${KESPAR_RUNNER_I386_LIBS})
    set(suffix .mexmaci)
  endif()
  set(post_link "")
  if(arg_POST_LINK)
    set(post_link POST_LINK)
  endif()
  kespar_fixture_check(macos_fixture_${name} MUTATE ${KESPAR_MUTATE} MODULE ${arg_BUNDLE}
    FIXTURE ${CMAKE_CURRENT_BINARY_DIR}/${name}${suffix} MUTATION ${arg_MUTATION} ${post_link}
    COMMAND ${run} ${arg_OPTIONS} ARGS ${libs} ${arg_ARGS} EXPECT ${arg_EXPECT})
endfunction()
set(KESPAR_VECTOR_REFUSED "FAILED row: raised \"x must be a vector \\(double, non-sparse\\).\"")
macho_fixture(bind_names_swapped RUNNER x86_64 BUNDLE $<TARGET_FILE:kespar_mexmaci64>
  EXPECT ${KESPAR_VECTOR_REFUSED} MUTATION names bind _mxIsDouble _mxIsSparse)
# The gateway fuzz seeds through the same copy: the harness finds the call
# refused that it expects to pass.
macho_fixture(bind_names_swapped_seeds RUNNER x86_64 BUNDLE $<TARGET_FILE:kespar_mexmaci64>
  OPTIONS --seeds ARGS -- ${KESPAR_GATEWAY_SEEDS} EXPECT "gateway_inputs.cpp:[0-9]+: check failed"
  MUTATION names bind _mxIsDouble _mxIsSparse)
macho_fixture(wrong_install_name RUNNER x86_64 BUNDLE $<TARGET_FILE:kespar_mexmaci64>
  EXPECT "refused: .*loads @rpath/libmx.dylib, which is not among the required install names"
  MUTATION install-name @loader_path/libmx.dylib @rpath/libmx.dylib)
macho_fixture(i386_bind_names_swapped RUNNER i386 BUNDLE ${KESPAR_MEXMACI}
  EXPECT ${KESPAR_VECTOR_REFUSED} MUTATION names bind _mxIsDouble _mxIsSparse)
macho_fixture(i386_indirect_swapped RUNNER i386 BUNDLE ${KESPAR_MEXMACI}
  OPTIONS --macos-10.5 EXPECT ${KESPAR_VECTOR_REFUSED}
  MUTATION indirect _mxIsDouble _mxIsSparse)
macho_fixture(lld14_as_10_5 RUNNER x86_64 BUNDLE $<TARGET_FILE:kespar_lld14> POST_LINK
  OPTIONS --macos-10.5 EXPECT "refused: .*/usr/lib/libSystem.B.dylib does not define dyld_stub_binder"
  MUTATION copy)

# The same kinds of copies, caught by the file checks: a library under
# another name fails the bundle's table of libraries, and the exchanged
# indirect entries fail the 10.5 rules (each bind names a pointer of the other
# symbol).
kespar_fixture_check(macos_check_wrong_install_name MUTATE ${KESPAR_MUTATE}
  MODULE $<TARGET_FILE:kespar_mexmaci64> FIXTURE ${CMAKE_CURRENT_BINARY_DIR}/check_install_name.mexmaci64
  MUTATION install-name @loader_path/libmx.dylib @rpath/libmx.dylib
  COMMAND ${KESPAR_CHECK_FILE} macho-bundle ARGS --cpu X86_64 ${KESPAR_MACOS_BUNDLE_RULES}
  EXPECT "dylibs: [^\n]*@rpath/libmx.dylib[^\n]*; expected")
# As if the post-link step had changed the bind information: the 10.5 rules
# compare the bundle with that copy as the file linked, and fail.
kespar_fixture_check(macos_check_post_link_changed MUTATE ${KESPAR_MUTATE}
  MODULE $<TARGET_FILE:kespar_mexmaci64>.linked FIXTURE ${CMAKE_CURRENT_BINARY_DIR}/check_linked.mexmaci64
  MUTATION names bind _mxIsDouble _mxIsSparse
  COMMAND ${KESPAR_CHECK_FILE} macho-10.5 $<TARGET_FILE:kespar_mexmaci64>
          --host-operations ${KESPAR_HOST_OPERATIONS} --linked
  EXPECT "the post-link step changed the compressed information\nthe post-link step changed [0-9]+ bytes, not one")
kespar_fixture_check(macos_check_i386_indirect_swapped MUTATE ${KESPAR_MUTATE}
  MODULE ${KESPAR_MEXMACI} FIXTURE ${CMAKE_CURRENT_BINARY_DIR}/check_indirect_swapped.mexmaci
  MUTATION indirect _mxIsDouble _mxIsSparse
  COMMAND ${KESPAR_CHECK_FILE} macho-10.5 ARGS --host-operations ${KESPAR_HOST_OPERATIONS}
  EXPECT "bind of _mxIsDouble at 0x[0-9a-f]+: no non-lazy pointer of that symbol")
