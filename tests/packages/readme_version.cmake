# Fails unless README names the packages, and every kespar-X.Y.Z in it is
# VERSION, the project's version.
file(READ ${README} text)
string(REGEX MATCHALL "kespar-[0-9]+\\.[0-9]+\\.[0-9]+" names "${text}")
if(NOT names)
  message(FATAL_ERROR "${README} names no package file")
endif()
foreach(name IN LISTS names)
  if(NOT name STREQUAL "kespar-${VERSION}")
    message(FATAL_ERROR "${README} names ${name}; the project's version is ${VERSION}")
  endif()
endforeach()
