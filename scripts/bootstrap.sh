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

run_product() {
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null; wait' INT TERM EXIT
    if [[ -x build/Storvane/Storvane ]]; then
        start_backend
        echo "starting build/Storvane/Storvane"
        build/Storvane/Storvane "$@" &
        pids+=($!)
        wait "$!"
        return
    fi
    if [[ ! -x build/Servalo/Servalo ]]; then
        echo "built the libraries; no program of the product exists yet, so nothing is started"
        return
    fi
    # Until the store exists, the main job is the background service with both stand-in
    # engines joined to it, beside the stand-in backend; Ctrl-C stops them all.
    start_backend
    build/Servalo/Servalo &
    local service=$!
    pids+=($service)
    echo "started the background service (pid $service)"
    local role
    for role in engine wine; do
        build/engines/qan-engine/qan-engine --role "$role" &
        pids+=($!)
        echo "started the stand-in $role engine (pid $!)"
    done
    echo "socket: ${TMPDIR:-/tmp}/qanMac.$(id -u).socket"
    echo "logs: $(xdg_dir XDG_STATE_HOME .local/state)/qandor/Logs/com.velmora.qanmac"
    echo "Ctrl-C stops them all"
    wait "$service"
}

case "${1:-}" in
    run)  install_packages; build default; shift; run_product "$@" ;;
    test) install_packages; build default; run_tests ;;
    *)    echo "usage: $0 run|test" >&2; exit 2 ;;
esac
