# Shared by the project's scripts: installing what is missing, and building a preset.

# The rows of the table of platforms (cmake/platforms.txt), one a line, its
# columns separated by tabs: suffix, preset, file, runner, archive, host, tested.
platform_rows() {
    sed -e '/^#/d; /^ *$/d; s/ *| */\t/g; s/ *$//' "$(dirname "${BASH_SOURCE[0]}")/../cmake/platforms.txt"
}

# Runs a command as root: directly when already root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages among the arguments that are not installed yet.
need_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "== installing: ${missing[*]}"
    if [ -z "${KESPAR_APT_UPDATED:-}" ]; then
        as_root apt-get update -qq
        KESPAR_APT_UPDATED=1
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures, builds and tests one CMake preset. The configure starts from a
# fresh cache, so that a build folder left by an older checkout cannot keep the
# flags its toolchain file gave it then (objects whose commands are unchanged
# are not rebuilt).
run_preset() {
    local preset=$1
    echo "== $preset: configure and build"
    cmake --preset "$preset" --fresh >/dev/null
    cmake --build --preset "$preset"
    echo "== $preset: test"
    ctest --preset "$preset" -j "$(nproc)"
}

# Runs fuzz harness $1 (kernel or gateway, already built by the fuzz preset)
# for $2 seconds, with any further libFuzzer options. The committed seeds under
# fuzz/corpus are read and left as they are; new inputs go to
# build/fuzz/corpus/$1, and a finding is written to build/fuzz/findings/ and
# fails the run.
fuzz_run() {
    local harness=$1 seconds=$2
    shift 2
    mkdir -p "build/fuzz/corpus/$harness" build/fuzz/findings
    "build/fuzz/fuzz/${harness}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="build/fuzz/findings/$harness-" "$@" \
        "build/fuzz/corpus/$harness" "fuzz/corpus/$harness"
}

# Writes standard input into the docs file $1 between its lines
# "<!-- begin $2 ..." and "<!-- end $2 -->", in place of what was there: the
# tables a script makes are written by that script, not copied by hand.
write_docs_block() {
    local file=$1 name=$2 body
    body=$(mktemp)
    cat >"$body"
    if ! awk -v begin="<!-- begin $name" -v end="<!-- end $name -->" -v body="$body" '
        index($0, begin) == 1 { print; while ((getline line < body) > 0) print line; skip = 1; found = 1; next }
        index($0, end) == 1 { skip = 0 }
        !skip { print }
        END { exit !found }' "$file" >"$body.new"; then
        rm -f "$body" "$body.new"
        echo "$file has no block $name" >&2
        return 1
    fi
    mv "$body.new" "$file"
    rm -f "$body"
    echo "wrote $name into $file"
}

# Prints the arguments as a shell command line would give them, each that
# needs it in single quotes: the command a docs table names.
shell_words() {
    local word out=()
    for word in "$@"; do
        if [[ $word =~ ^[A-Za-z0-9_./:=,+-]+$ ]]; then
            out+=("$word")
        else
            out+=("'${word//\'/\'\\\'\'}'")
        fi
    done
    echo "${out[*]}"
}
