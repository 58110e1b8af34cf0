#!/usr/bin/env bash
# Builds the two packages that users install, into build/default/packages:
#   kespar-VERSION.tar.gz        the Octave package (pkg install), which Octave
#                                compiles when it installs it
#   kespar-VERSION-matlab.zip    the MATLAB archive, with a module for each
#                                platform that is built here
# Each module is built by its preset in this run. One whose preset is not
# available on this machine or fails to build is left out and named.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

# The modules of the MATLAB archive, from the table of platforms: the preset
# that builds each, its target kespar_<suffix> and its file in the preset's
# build folder.
modules=()
while IFS=$'\t' read -r suffix preset file runner archive _; do
    [ "$archive" = yes ] && modules+=("$preset kespar_$suffix $file")
done < <(platform_rows)

need_packages cmake ninja-build g++ libgtest-dev python3 \
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest clang-14 lld-13 lld-14 lld-15 llvm-14 \
    qemu-user libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross

available=$(cmake --list-presets=configure)
built=()
left_out=()
for entry in "${modules[@]}"; do
    read -r preset target file <<<"$entry"
    name=${file##*/}
    if ! grep -q "^ *\"$preset\"" <<<"$available"; then
        left_out+=("$name (preset $preset is not available on this machine)")
    elif echo "== $preset: $name" && cmake --preset "$preset" >/dev/null &&
        cmake --build --preset "$preset" --target "$target"; then
        built+=("$PWD/build/$preset/$file")
    else
        left_out+=("$name (preset $preset failed to build it)")
    fi
done

echo "== packages"
cmake --preset default >/dev/null
cmake --build --preset default --target octave_package
(IFS=';' && KESPAR_ARCHIVE_MODULES="${built[*]}" cmake --build --preset default --target matlab_archive)

echo "Built in build/default/packages:"
ls -1 build/default/packages/*.tar.gz build/default/packages/*-matlab.zip | sed 's|.*/|  |'
echo "Modules in the MATLAB archive:"
printf '  %s\n' "${built[@]##*/}"
if [ ${#left_out[@]} -gt 0 ]; then
    echo "Left out of the MATLAB archive:"
    printf '  %s\n' "${left_out[@]}"
fi
