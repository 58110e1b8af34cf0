# The kernel compiled without optimisation, as a debug build or a host's mex
# without -O compiles it, needs nothing of the C++ runtime: no unwinding and no
# personality routine, whose libraries a module need not link.
#   cmake -DCXX=COMPILER -DNM=NM -DKERNEL=DIR -DOBJECT=FILE -P check_unoptimised.cmake
execute_process(COMMAND ${CXX} -std=c++11 -O0 -ffp-contract=off -fno-fast-math -I${KERNEL}
                        -c ${KERNEL}/TV1D_denoise.cpp -o ${OBJECT}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the kernel does not compile with -O0")
endif()
execute_process(COMMAND ${NM} -u ${OBJECT} OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -u ${OBJECT} failed")
endif()
if(undefined MATCHES "_Unwind_|__gxx_personality|__cxa_|_ZSt")
  message(FATAL_ERROR "the kernel built with -O0 needs the C++ runtime:\n${undefined}")
endif()
message(STATUS "undefined at -O0:\n${undefined}")
