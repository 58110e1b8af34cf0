# The build machine's kernel and its corpus digest, the reference of a cross
# build's run: the project built once more with the machine's own compiler, for
# bits_digest alone. KESPAR_NATIVE_DIGEST is that program.
kespar_nested_build(native_digest native
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target bits_digest)
set(KESPAR_NATIVE_DIGEST ${CMAKE_BINARY_DIR}/native/tests/bits_digest)
