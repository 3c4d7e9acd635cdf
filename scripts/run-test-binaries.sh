#!/usr/bin/env bash
# Runs every GoogleTest program of a build as ONE process each (its own runner, not one process
# per test as ctest does), so tests that lean on process-wide state left by an earlier test fail
# here. Each program gets its own D-Bus session bus, its ctest working folder and a time limit;
# programs labelled x11 or audio run one at a time under Xvfb, the rest in parallel.
#
#   scripts/run-test-binaries.sh [options] [build-dir]      (build-dir defaults to ./build)
#     -r N        pass --gtest_repeat=N (a second round finds state the first one left)
#     -j N        programs run at once (default: half the CPUs; the web view programs miss
#                 their deadlines when every CPU runs a program)
#     -t SECONDS  time limit per program (default 600)
#     -x REGEX    skip programs whose file name matches
#   Exit status 0 when every program passed; otherwise the failing programs are listed, and
#   their output is kept in a folder the summary names.
set -euo pipefail

repeat=1 jobs=$(( ($(nproc) + 1) / 2 )) limit=600 skip='^$'
while getopts "r:j:t:x:" opt; do
    case $opt in
        r) repeat=$OPTARG ;;
        j) jobs=$OPTARG ;;
        t) limit=$OPTARG ;;
        x) skip=$OPTARG ;;
        *) sed -n '2,14s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-build}")

export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu

# The programs ctest knows, one line each; with a label regex only those carrying such a label.
programs() {
    ctest --test-dir "$build" -N -V "$@" | sed -n 's/^[0-9]*: Test command: \([^ ]*\).*/\1/p' |
        sort -u | while read -r exe; do
            [[ $(basename "$exe") =~ $skip ]] || echo "$exe"
        done
}

logs=$(mktemp -d /tmp/q.XXXXXX)
export logs limit repeat
# One program: from its own folder (where ctest runs it), under a private session bus, its
# output in $logs/<name>.log, and a line "<status> <seconds> <name>" on stdout.
run_one() {
    local exe=$1 display=$2 name start status=0
    name=$(basename "$exe")
    start=$SECONDS
    local cmd=(timeout -k 10 "$limit" "$exe" --gtest_repeat="$repeat")
    if [[ $display == x11 ]]; then
        cmd=(xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb "${cmd[@]}")
    fi
    (cd "$(dirname "$exe")" && dbus-run-session -- "${cmd[@]}") >"$logs/$name.log" 2>&1 || status=$?
    echo "$status $((SECONDS - start)) $name"
}
export -f run_one

started=$SECONDS
mapfile -t display_programs < <(programs -L 'x11|audio')
mapfile -t plain_programs < <(programs -LE 'x11|audio')
results=$(
    printf '%s\n' "${plain_programs[@]}" | xargs -r -P "$jobs" -I{} bash -c 'run_one "$1" none' _ {}
    for exe in "${display_programs[@]}"; do run_one "$exe" x11; done
)

failed=$(awk '$1 != 0' <<<"$results")
summary="$((${#plain_programs[@]} + ${#display_programs[@]})) programs, repeat $repeat, $((SECONDS - started)) s"
if [[ -z $failed ]]; then
    rm -rf "$logs"
    echo "$summary; all passed"
    exit 0
fi
echo "$summary; output in $logs"
echo "failed (status, seconds, program; 124 = time limit):"
sort -k3 <<<"$failed" | sed 's/^/  /'
exit 1
