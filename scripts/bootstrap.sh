#!/usr/bin/env bash
# Sets up a Debian 12 machine and builds the product.
#   scripts/bootstrap.sh run    install what is missing, build, start the product's main job
#   scripts/bootstrap.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^\s*#' deps/apt-packages.txt | awk 'NF{print $1}')
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "installing: ${missing[*]}"
        local sudo=""
        [[ $(id -u) -eq 0 ]] || sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

build() {
    export CCACHE_BASEDIR="$root"
    export CCACHE_NOHASHDIR=1
    # The normal and the sanitizer build together hold about 8 GB of objects; a smaller cache
    # evicts one build's objects while the other compiles.
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
    # Two builds in one build folder at once (a `run` beside a `test`, or CI beside either) make
    # each ninja delete the other's dependency files, which ccache then reports as "failed to
    # stat …o.d". One lock per checkout makes the second build wait for the first.
    exec {lock}>"$root/.bootstrap.lock"
    if ! flock -n "$lock"; then
        echo "another build of this checkout is running; waiting for it"
        flock "$lock"
    fi
    cmake --preset "${1:-default}" >/dev/null
    cmake --build --preset "${1:-default}" -j "$(nproc)"
    flock -u "$lock"
    exec {lock}>&-
}

run_tests() {
    export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
    dbus-run-session -- ctest --preset default -LE 'x11|audio'
    if ctest --test-dir build -N -L 'x11|audio' | grep -q 'Total Tests: [1-9]'; then
        dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
            env QT_QPA_PLATFORM=xcb ctest --test-dir build -L 'x11|audio' -j 1 --output-on-failure
    fi
}

# An XDG base folder as the product reads it: the variable when it holds an absolute path,
# else the default under HOME.
xdg_dir() {
    local value=${!1:-}
    if [[ $value == /* ]]; then echo "$value"; else echo "$HOME/$2"; fi
}

# The stand-in backend on loopback. When backend.json is missing, qan-backend writes it (a new
# random token, its own ephemeral port); otherwise it serves at the port the file names. Waits
# for its first output line, the port: the product reads the file only after that.
start_backend() {
    local exe=build/backend/qan-backend settings port=0 fd
    settings="$(xdg_dir XDG_CONFIG_HOME .config)/qandor/backend.json"
    if [[ ! -x $exe ]]; then
        echo "no stand-in backend is built ($exe); the product runs without a backend"
        return
    fi
    if [[ -e $settings ]]; then
        port=$(sed -n 's/.*"host" *: *"127\.0\.0\.1:\([0-9][0-9]*\)".*/\1/p' "$settings" | head -n 1)
        if [[ -z $port ]]; then
            echo "$settings names a backend other than 127.0.0.1:<port>; no stand-in is started"
            return
        fi
    fi
    exec {fd}< <(exec "$exe" --port "$port" --settings "$settings")
    pids+=($!)
    if ! read -r -t 30 -u "$fd" port; then
        echo "the stand-in backend did not start (see its lines above)" >&2
        return 1
    fi
    echo "started the stand-in backend qan-backend on 127.0.0.1:$port (pid ${pids[-1]})"
    echo "backend settings: $settings"
}

# The processes of this user whose executable is exactly $1 (the installed store, the service
# it installed): found by path, so nothing else of that name is ever touched.
pids_of_exe() {
    local entry
    for entry in /proc/[0-9]*; do
        [[ $(readlink "$entry/exe" 2>/dev/null) == "$1" ]] && echo "${entry#/proc/}"
    done
}

# Waits up to $2 seconds for the command $1 to succeed.
wait_until() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

run_product() {
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null; wait' INT TERM EXIT
    local store=build/Storvane/Storvane.app/Contents/MacOS/Storvane
    if [[ -x $store ]]; then
        run_store "$@"
        return
    fi
    if [[ ! -x build/Servalo/Servalo ]]; then
        echo "built the libraries; no program of the product exists yet, so nothing is started"
        return
    fi
    # Without the store, the main job is the background service with both stand-in engines
    # joined to it, beside the stand-in backend; Ctrl-C stops them all.
    start_backend
    build/Servalo/Servalo &
    local service=$!
    pids+=($service)
    echo "started the background service (pid $service)"
    start_engines
    echo "Ctrl-C stops them all"
    wait "$service"
}

start_engines() {
    local role
    for role in engine wine; do
        build/engines/qan-engine/qan-engine --role "$role" &
        pids+=($!)
        echo "started the stand-in $role engine (pid $!)"
    done
    echo "socket: ${TMPDIR:-/tmp}/qanMac.$(id -u).socket"
    echo "logs: $(xdg_dir XDG_STATE_HOME .local/state)/qandor/Logs/com.velmora.qanmac"
}

# The store from the build's bundle: as a copy outside the applications folder it installs
# itself there and starts the installed copy, which installs and starts the background service
# and joins it as "appstore"; then the stand-in engines join too. Without a display the store
# runs offscreen. Ctrl-C stops them all.
run_store() {
    local data apps installed service socket pid
    data=$(xdg_dir XDG_DATA_HOME .local/share)
    apps=${QAN_APPLICATIONS_DIR:-$data/qandor/Applications}
    installed=$apps/Storvane.app/Contents/MacOS/Storvane
    service=$data/com.velmora.qanmac/helper/Servalo
    socket=${TMPDIR:-/tmp}/qanMac.$(id -u).socket
    # The web views' renderer refuses to run sandboxed as root.
    [[ $(id -u) -ne 0 ]] || export QTWEBENGINE_DISABLE_SANDBOX=1
    start_backend
    echo "starting the store from build/Storvane/Storvane.app; it installs itself into $apps"
    build/Storvane/Storvane.app/Contents/MacOS/Storvane "$@"
    if ! wait_until '[[ -n $(pids_of_exe "$installed") && -S $socket ]]' 60; then
        echo "the installed store or its background service did not start" >&2
        echo "see $(xdg_dir XDG_STATE_HOME .local/state)/qandor/Logs/com.velmora.qanmac" >&2
        return 1
    fi
    for pid in $(pids_of_exe "$installed") $(pids_of_exe "$service"); do pids+=("$pid"); done
    echo "the store runs from $installed (pid $(pids_of_exe "$installed"))"
    echo "the background service runs from $service"
    start_engines
    echo "\"$installed qan://main/show\" brings the store forward; Ctrl-C stops them all"
    while [[ -n $(pids_of_exe "$installed") ]]; do sleep 1; done
}

case "${1:-}" in
    run)  install_packages; build default; shift; run_product "$@" ;;
    test) install_packages; build default; run_tests ;;
    *)    echo "usage: $0 run|test" >&2; exit 2 ;;
esac
