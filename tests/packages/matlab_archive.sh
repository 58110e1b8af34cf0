#!/usr/bin/env bash
# The MATLAB archive that scripts/package.sh made, unpacked as a user unpacks
# it: its file list, its SHA256SUMS, and its modules at work. kespar.mexa64
# runs the gateway table over the stand-in host (default preset's
# gateway_tests), kespar.mexw64 the same under Wine (windows preset's), and
# kespar.mexmaci64, kespar.mexmaci and kespar.mexmaca64 are the bundles the
# macos and arm64 presets check; build_kespar from the archive builds a module in Octave that
# passes the Octave tests.
#   bash tests/packages/matlab_archive.sh   (after scripts/package.sh and the
#                                            default, windows, macos and arm64
#                                            presets)
set -euo pipefail
cd "$(dirname "$0")/../.."

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/default/CMakeCache.txt)
zip=build/default/packages/kespar-$version-matlab.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"

# Every file, in one folder kespar/.
expected="kespar/LICENSE
kespar/README.md
kespar/SHA256SUMS
kespar/build_kespar.m
kespar/kespar.m
kespar/kespar.mexa64
kespar/kespar.mexmaca64
kespar/kespar.mexmaci
kespar/kespar.mexmaci64
kespar/kespar.mexw64
kespar/kespar_demo.m
kespar/src/TV1D_denoise.cpp
kespar/src/TV1D_denoise.h
kespar/src/kespar.cpp
kespar/src/mexFunction.map"
listed=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
if [ "$listed" != "$expected" ]; then
    echo "$zip holds:"
    echo "$listed"
    echo "expected:"
    echo "$expected"
    exit 1
fi
echo "file list: as expected"

# SHA256SUMS covers every other file.
(cd "$work/kespar" && sha256sum --strict -c --quiet SHA256SUMS)
[ "$(wc -l <"$work/kespar/SHA256SUMS")" -eq "$(($(wc -l <<<"$expected") - 1))" ]
echo "SHA256SUMS: verified"

# kespar.mexa64 loads the host's libraries from wherever the host has them
# (MATLAB: its bin/glnxa64 on the library path), not from a run path of the
# build machine's.
if readelf -d "$work/kespar/kespar.mexa64" | grep -E '\((RUNPATH|RPATH)\)'; then
    exit 1
fi
cmake -DMODULE="$work/kespar/kespar.mexa64" -P tests/check_elf_module.cmake
LD_LIBRARY_PATH=build/default/tests/host build/default/tests/gateway_tests "$work/kespar/kespar.mexa64"
echo "kespar.mexa64: exports, needed libraries and gateway table passed"

export WINEPREFIX=$PWD/build/windows/wineprefix
cmake/wine.sh start
status=0
cmake/wine.sh run build/windows/bin/gateway_tests.exe "$work/kespar/kespar.mexw64" || status=$?
cmake/wine.sh stop
[ "$status" -eq 0 ]
echo "kespar.mexw64: gateway table passed under Wine"

# No Mach-O module loads here natively: the archive's must be the bundles that
# the macos and arm64 presets' tests run and inspect.
cmp "$work/kespar/kespar.mexmaci64" build/macos/gateway/kespar.mexmaci64
echo "kespar.mexmaci64: the macos preset's checked bundle"
cmp "$work/kespar/kespar.mexmaci" build/macos/i386/gateway/kespar.mexmaci
echo "kespar.mexmaci: the macos preset's checked i386 bundle"
cmp "$work/kespar/kespar.mexmaca64" build/arm64/mexmaca64/gateway/kespar.mexmaca64
echo "kespar.mexmaca64: the arm64 preset's checked and signed bundle"

octave-cli --norc --no-history --path "$work/kespar" --eval "build_kespar ('$work/built')" >/dev/null
octave-cli --norc --no-history --path "$work/built" --eval \
    "[n, m] = test ('$PWD/tests/octave/test_kespar.m', 'quiet', stdout); exit (m == 0 || n != m)"
echo "build_kespar from the archive: Octave tests passed"
