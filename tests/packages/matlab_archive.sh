#!/usr/bin/env bash
# The MATLAB archive that scripts/package.sh made, unpacked as a user unpacks
# it: its file list, its SHA256SUMS, and its modules at work. kespar.mexa64
# runs the gateway table over the stand-in host (default preset's
# gateway_tests), kespar.mexw64 the same under Wine (windows preset's), and
# kespar.mexmaci64, kespar.mexmaci and kespar.mexmaca64 are the bundles the
# macos and arm64 presets check; its README names only what it holds. A copy
# without modules, in a folder whose path has a space: kespar names the
# missing module, and build_kespar builds one there that the same Octave
# session runs at once and that passes the Octave tests.
#   bash tests/packages/matlab_archive.sh   (after scripts/package.sh and the
#                                            default, windows, macos and arm64
#                                            presets)
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/default/CMakeCache.txt)
zip=build/default/packages/kespar-$version-matlab.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
top=$work/kespar

# Every file, in one folder kespar/: a module for each platform of the table
# that the archive ships, beside the files of every archive, among them in
# src/ the kernel's files that kernel/kernel_files.txt names and that list.
expected=$( (printf 'kespar/%s\n' LICENSE README.md SHA256SUMS build_kespar.m kespar.m \
    kespar_demo.m kespar_demo.png src/kernel_files.txt src/kespar.cpp src/mexFunction.map
    sed -e 's/^[[:space:]]*//; s/[[:space:]]*$//; /^#/d; /^$/d; s|^|kespar/src/|' kernel/kernel_files.txt
    platform_rows | awk -F'\t' '$5 == "yes" { print "kespar/kespar." $1 }') | LC_ALL=C sort)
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
(cd "$top" && sha256sum --strict -c --quiet SHA256SUMS)
[ "$(wc -l <"$top/SHA256SUMS")" -eq "$(($(wc -l <<<"$expected") - 1))" ]
echo "SHA256SUMS: verified"

# kespar.mexa64 loads the host's libraries from wherever the host has them
# (MATLAB: its bin/glnxa64 on the library path), not from a run path of the
# build machine's.
if readelf -d "$top/kespar.mexa64" | grep -E '\((RUNPATH|RPATH)\)'; then
    exit 1
fi
python3 tests/modules/inspectors/check.py elf-module "$top/kespar.mexa64" --needed libmex.so libmx.so
LD_LIBRARY_PATH=build/default/testbed/host build/default/tests/gateway_tests "$top/kespar.mexa64"
echo "kespar.mexa64: exports, needed libraries and gateway table passed"

export WINEPREFIX=$PWD/build/windows/wineprefix
testbed/wine/wine.sh start
status=0
testbed/wine/wine.sh run build/windows/bin/gateway_tests.exe "$top/kespar.mexw64" || status=$?
testbed/wine/wine.sh stop
[ "$status" -eq 0 ]
echo "kespar.mexw64: gateway table passed under Wine"

# No Mach-O module loads here natively: the archive's must be the bundles that
# their presets' tests run through the Mach-O runner and inspect.
while IFS=$'\t' read -r suffix preset file runner archive _; do
    if [ "$archive" = yes ] && [ "$runner" = macho ]; then
        cmp "$top/kespar.$suffix" "build/$preset/$file"
        echo "kespar.$suffix: the $preset preset's checked bundle"
    fi
done < <(platform_rows)

# The README's links and the file and folder names it quotes are all in the
# archive.
named=$( (grep -o '](\([^)]*\))' "$top/README.md" | sed 's/^](//; s/)$//'
    grep -o '`[^` ]*`' "$top/README.md" | tr -d '`' |
        grep -E '^[A-Za-z0-9_./-]+(/|\.(m|md|png|mex[a-z0-9]*))$|^[A-Z][A-Z0-9]{3,}$') | sort -u)
for path in $named; do
    if [ ! -e "$top/$path" ]; then
        echo "README.md names $path, which the archive does not hold"
        exit 1
    fi
done
echo "README.md: names only what the archive holds ($(wc -w <<<"$named") paths)"

# Where no module fits, kespar says which file is missing and how to make it;
# after build_kespar the same session runs the new module.
bare="$work/no modules/kespar"
mkdir -p "$bare"
cp -r "$top/." "$bare"
rm "$bare"/kespar.mex*
octave-cli --norc --no-history --path "$bare" --eval "
    try
      kespar ([0 0 10 10 0 0], 6, 1);
      error ('kespar ran without a module');
    catch err
      assert (! isempty (strfind (err.message, 'kespar.mex ')), err.message);
      assert (! isempty (strfind (err.message, 'build_kespar')), err.message);
    end
    build_kespar;
    y = kespar ([0 0 10 10 0 0], 6, 1);
    assert (typecast (y, 'uint64'), typecast ([0.5 0.5 9 9 0.5 0.5], 'uint64'));" >/dev/null
octave-cli --norc --no-history --path "$bare" --eval \
    "[n, m] = test ('$PWD/package/octave/test_kespar.m', 'quiet', stdout); exit (m == 0 || n != m)"
echo "without modules: kespar names kespar.mex and build_kespar; build_kespar's module passed the Octave tests"
