# Fails unless the DLL MODULE exports mexFunction alone and imports exactly the
# host operations kespar calls from libmx.dll and libmex.dll, and otherwise only
# from the system's run-time DLLs. OBJDUMP is the cross tool chain's objdump.
cmake_minimum_required(VERSION 3.25)

set(expected_imports
  libmx.dll:mxCreateDoubleMatrix_700 libmx.dll:mxGetM libmx.dll:mxGetN
  libmx.dll:mxGetNumberOfDimensions_700 libmx.dll:mxGetNumberOfElements libmx.dll:mxGetPr
  libmx.dll:mxGetScalar libmx.dll:mxIsComplex libmx.dll:mxIsDouble libmx.dll:mxIsSparse
  libmex.dll:mexErrMsgTxt)
set(system_dlls kernel32.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
# One list element a line, blank lines kept. Brackets would hold list
# separators together, so they become angle brackets first.
string(REPLACE "[" "<" dump "${dump}")
string(REPLACE "]" ">" dump "${dump}")
string(REPLACE ";" "\\;" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

# Exports: the names under "<Ordinal/Name Pointer> Table", up to a blank line.
# Imports: the names under each "DLL Name:", one "hint name" line each.
set(exports "")
set(host_imports "")
set(other_dlls "")
set(section "")
foreach(line IN LISTS lines)
  if(line MATCHES "^<Ordinal/Name Pointer> Table")
    set(section exports)
  elseif(line MATCHES "^[ \t]*DLL Name: (.+)$")
    set(section imports)
    set(dll "${CMAKE_MATCH_1}")
    string(TOLOWER "${dll}" dll_lower)
    if(NOT dll_lower MATCHES "^libmx\\.dll$|^libmex\\.dll$")
      list(FIND system_dlls "${dll_lower}" known)
      if(known EQUAL -1)
        list(APPEND other_dlls "${dll}")
      endif()
    endif()
  elseif(line STREQUAL "")
    set(section "")
  elseif(section STREQUAL "exports" AND line MATCHES "^[ \t]*< *[0-9]+> (.+)$")
    list(APPEND exports "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "imports" AND line MATCHES "^[ \t]*[0-9a-f]+[ \t]+[0-9]+[ \t]+(.+)$")
    set(name "${CMAKE_MATCH_1}")
    if(dll_lower MATCHES "^libmx\\.dll$|^libmex\\.dll$")
      list(APPEND host_imports "${dll_lower}:${name}")
    endif()
  endif()
endforeach()

list(SORT host_imports)
list(SORT expected_imports)
foreach(l exports host_imports expected_imports other_dlls)
  list(JOIN ${l} ", " ${l}_text)
endforeach()
set(failures "")
if(NOT exports STREQUAL "mexFunction")
  string(APPEND failures "\nexports: ${exports_text}; expected mexFunction alone")
endif()
if(NOT host_imports STREQUAL expected_imports)
  string(APPEND failures "\nhost imports: ${host_imports_text}; expected ${expected_imports_text}")
endif()
if(other_dlls)
  string(APPEND failures "\nimports from other DLLs than the host's and the system's: ${other_dlls_text}")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "exports: ${exports_text}; host imports: ${host_imports_text}")
