#!/usr/bin/env bash
# The product kernel's machine code on every target that a module is built
# for, compared with that of git revision REV (any commit-ish); the working
# tree, with its uncommitted changes, is the new side:
#   bash scripts/disasm.sh REV
# Each side builds only the kernel's objects: the target tv1d in a build of
# each preset (configured as the preset is, without the tests, which add no
# flag to the kernel), in the nested builds of the macOS i386 and arm64
# bundles as the enclosing build configures them, and the Octave package's as
# its Makefile compiles it with mkoctfile. scripts/disasm.py compares the
# objects. Prints a line per target, `same` or `differs` with the count of
# differing instructions, and writes the normalised listings and their
# unified diffs to build/disasm/. Exits non-zero when a target differs or
# could not be built. docs/kernel.md (Same machine code) says what counts as
# the same.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

if [ $# -ne 1 ]; then
    echo "usage: bash scripts/disasm.sh REV" >&2
    exit 2
fi
rev=$1
need_packages git cmake ninja-build g++ make binutils python3 clang-14 llvm-14 lld-13 lld-14 lld-15 \
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 qemu-user libc6-dev-arm64-cross \
    libstdc++-12-dev-arm64-cross octave-dev
if ! commit=$(git rev-parse --verify --quiet "$rev^{commit}"); then
    echo "disasm.sh: $rev is not a revision of this repository" >&2
    exit 2
fi
old_label="$rev ($(git rev-parse --short "$commit"))"
new_label="working tree"

# The targets: name, preset, the folder of its kernel's build within the
# preset's build (. for the preset's own; else a nested build, made by the
# enclosing build's ExternalProject target, cmake/platforms.txt's files), and
# that target. octave-package is the Octave package, which the default build
# makes and Octave compiles at install time.
targets=(
    "linux-x86_64|default|."
    "octave-package|default|.|octave"
    "windows-x86_64|windows|."
    "macos-x86_64|macos|."
    "macos-i386|macos|i386|kespar_mexmaci"
    "linux-arm64|arm64|."
    "macos-arm64|arm64|mexmaca64|kespar_mexmaca64"
)
presets=(default windows macos arm64)

# A blank in the path, so that every run checks that nothing depends on one.
work=$(mktemp -d "${TMPDIR:-/tmp}/kespar disasm.XXXXXX")
trap 'rm -rf "$work"' EXIT
results=build/disasm
rm -rf "$results"
mkdir -p "$results" "$work/rev" "$work/logs" "$work/failed"
git archive --format=tar "$commit" | tar -x -C "$work/rev"

# Both below run where a failure does not end the script (set -e is off in
# a condition): each step says when it fails.

# copy_objects <build folder> <side> <target>: the objects of tv1d in that
# build, by their paths, and their compile commands.
copy_objects() {
    local build=$1 side=$2 name=$3 dest obj
    dest="$work/objects/$side/$name"
    mkdir -p "$dest" || return 1
    (cd "$build/CMakeFiles/tv1d.dir" && find . -type f \( -name '*.o' -o -name '*.obj' \)) >"$dest.list" ||
        return 1
    [ -s "$dest.list" ] || { echo "no object of tv1d in $build" >&2; return 1; }
    while IFS= read -r obj; do
        (cd "$build/CMakeFiles/tv1d.dir" && cp --parents "$obj" "$dest") || return 1
    done <"$dest.list"
    ninja -C "$build" -t commands tv1d >"$dest.all" || return 1
    grep -E -- ' -c ' "$dest.all" >"$dest.commands" || return 1
}

# octave_objects <build folder> <side> <source folder>: the Octave package
# made by that build, unpacked, and each kernel source in it compiled with
# the command that its Makefile's mkoctfile gives.
octave_objects() {
    local build=$1 side=$2 src=$3 dest pkg cpp line
    dest="$work/objects/$side/octave-package"
    cmake --build "$build" --target octave_package || return 1
    mkdir -p "$dest" "$build/unpacked" || return 1
    tar -xzf "$build"/packages/kespar-*.tar.gz -C "$build/unpacked" || return 1
    pkg=$(echo "$build"/unpacked/kespar-*/src)
    (cd "$pkg" && make --no-print-directory MKOCTFILE="mkoctfile --verbose --just-print" kespar.mex) \
        >"$build/mkoctfile.txt" || return 1
    : >"$dest.commands"
    for cpp in "$src"/kernel/*.cpp; do
        cpp=$(basename "$cpp")
        line=$(grep -E -- "(^| )-c .* $cpp -o [^ ]+\$" "$build/mkoctfile.txt" | head -1)
        if [ -z "$line" ]; then
            echo "the Octave package compiles no $cpp" >&2
            return 1
        fi
        line="${line% -o *} -o ${cpp%.cpp}.o"
        echo "$line" >>"$dest.commands"
        (cd "$pkg" && bash -c "$line") || return 1
        cp "$pkg/${cpp%.cpp}.o" "$dest/" || return 1
    done
}

# build_preset <side> <source folder> <preset>: the kernel's objects of every
# target of that preset; a target that fails is listed in $work/failed.
build_preset() {
    local side=$1 src=$2 preset=$3 build t name p folder ext
    build="$work/build/$side/$preset"
    for t in "${targets[@]}"; do
        IFS='|' read -r name p folder ext <<<"$t"
        [ "$p" = "$preset" ] && echo "$name" >"$work/failed/$side-$name"
    done
    cmake -S "$src" --preset "$preset" -B "$build" -DKESPAR_TESTS=OFF --fresh || return 1
    cmake --build "$build" --target tv1d || return 1
    for t in "${targets[@]}"; do
        IFS='|' read -r name p folder ext <<<"$t"
        [ "$p" = "$preset" ] || continue
        echo "== $name"
        if build_target "$build" "$side" "$src" "$name" "$folder" "$ext"; then
            rm "$work/failed/$side-$name"
        fi
    done
}

# build_target <preset's build folder> <side> <source folder> <target>
#     <folder> <nested build's target>
build_target() {
    local build=$1 side=$2 src=$3 name=$4 folder=$5 ext=$6 stamp
    if [ "$ext" = octave ]; then
        octave_objects "$build" "$side" "$src"
    elif [ -n "$ext" ]; then
        # The nested build, configured by the enclosing build's own step.
        stamp=$(ninja -C "$build" -t targets all | sed -n "s|^\([^/].*/$ext-stamp/$ext-configure\): .*|\1|p" | head -1)
        if [ -z "$stamp" ]; then
            echo "this build has no nested build $ext" >&2
            return 1
        fi
        cmake --build "$build" --target "$stamp" &&
            cmake --build "$build/$folder" --target tv1d &&
            copy_objects "$build/$folder" "$side" "$name"
    else
        copy_objects "$build" "$side" "$name"
    fi
}

echo "== building the kernel's objects of $old_label and of the $new_label"
pids=()
for side in old new; do
    if [ "$side" = old ]; then src="$work/rev"; else src=$PWD; fi
    for preset in "${presets[@]}"; do
        build_preset "$side" "$src" "$preset" >"$work/logs/$side-$preset.log" 2>&1 &
        pids+=($!)
    done
done
for pid in "${pids[@]}"; do
    wait "$pid" || true
done

status=0
for t in "${targets[@]}"; do
    IFS='|' read -r name preset _ <<<"$t"
    broken=()
    for side in old new; do
        [ -e "$work/failed/$side-$name" ] && broken+=("$side")
    done
    if [ ${#broken[@]} -gt 0 ]; then
        for side in "${broken[@]}"; do
            cp "$work/logs/$side-$preset.log" "$results/"
            if [ "$side" = old ]; then label=$old_label; else label="the $new_label"; fi
            printf '%-16s not built in %s: see %s\n' "$name" "$label" "$results/$side-$preset.log"
        done
        status=1
        continue
    fi
    python3 scripts/disasm.py --name "$name" --old-label "$old_label" --new-label "$new_label" \
        --out "$results" "$work/objects/old/$name" "$work/objects/new/$name" || status=1
    # The compile commands, with the two sides' folders (and the quotes that
    # a blank in them brings) taken out.
    for side in old new; do
        if [ "$side" = old ]; then src="$work/rev"; else src=$PWD; fi
        sed -e "s|$(printf '%s' "$work/build/$side" | sed 's/[|&\\.*^$[]/\\&/g')|<build>|g" \
            -e "s|$(printf '%s' "$src" | sed 's/[|&\\.*^$[]/\\&/g')|<source>|g" \
            -e "s/[\"']//g" "$work/objects/$side/$name.commands" >"$results/$name.commands.$side"
    done
    if ! diff -u "$results/$name.commands.old" "$results/$name.commands.new" >"$results/$name.commands.diff"; then
        printf '%-16s   compiled with other flags: %s\n' "" "$results/$name.commands.diff"
    else
        rm -f "$results/$name.commands.diff"
    fi
done
echo "listings and diffs: $results/"
exit "$status"
