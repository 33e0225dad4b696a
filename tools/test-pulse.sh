#!/usr/bin/env bash
# test-pulse.sh start|stop DIR: a private PulseAudio server for the tests
# that play, with one null sink, which takes sound at the pace of playing it
# (ALSA's null device takes it as fast as it comes and so spins a core).
# Clients reach it through PULSE_SERVER=unix:DIR/native. Nothing of the
# caller's sound set-up is used: no configuration files, no session bus,
# no real-time scheduling. Works for root as for any other user.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
action=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
run=$dir/run
socket=$dir/native

fail() {
    echo "test-pulse: $*" >&2
    [ -s "$dir/log" ] && sed 's/^/test-pulse: log: /' "$dir/log" >&2
    exit 1
}

# A process that ended but was not reaped yet answers kill -0.
alive() {
    [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status"
}

# The pid of the server this DIR started, if it is still running.
server_pid() {
    local pid
    pid=$(cat "$dir/pid" 2>/dev/null) || return 1
    [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = pulseaudio ] && alive "$pid" || return 1
    echo "$pid"
}

stop() {
    local pid tries=100
    if pid=$(server_pid); then
        kill "$pid" 2>/dev/null || true
        while alive "$pid"; do
            tries=$((tries - 1))
            [ $tries -gt 0 ] || { kill -KILL "$pid" 2>/dev/null || true; break; }
            sleep 0.1
        done
    fi
    rm -rf "$run" "$socket" "$dir/pid"
}

# Everything PulseAudio would read from or write to the user's folders.
server_env=(
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$run"
    PULSE_RUNTIME_PATH="$run" PULSE_STATE_PATH="$dir/state" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
)
client_env=(PULSE_SERVER="unix:$socket" PULSE_CLIENTCONFIG="$dir/client.conf" HOME="$dir/home")

case $action in
stop)
    stop
    ;;
start)
    command -v pulseaudio >/dev/null || fail "pulseaudio is not installed (tools/deps.sh)"
    command -v pactl >/dev/null || fail "pactl is not installed (tools/deps.sh)"
    # A unix socket's path has at most 107 bytes.
    [ ${#socket} -le 100 ] || fail "build folder path too long for a socket: $socket"
    # A server left over by a run that never cleaned up.
    stop
    mkdir -p "$dir/home/.config" "$dir/state"
    mkdir -m 700 "$run"
    : >"$dir/log"
    echo "autospawn = no" >"$dir/client.conf"
    # --system=no and the private runtime path let root run a user server.
    env "${server_env[@]}" pulseaudio -n --daemonize=no --system=no --use-pid-file=no \
        --exit-idle-time=-1 --disallow-exit --disallow-module-loading \
        --realtime=no --high-priority=no --log-level=error --log-target="file:$dir/log" \
        --load="module-null-sink sink_name=tonvista_test rate=44100 channels=2" \
        --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
        </dev/null >>"$dir/log" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/pid"
    # Ready once it answers; give up when it died or never answers.
    tries=100
    until env "${client_env[@]}" pactl info >/dev/null 2>&1; do
        alive "$pid" || fail "pulseaudio did not start"
        tries=$((tries - 1))
        [ $tries -gt 0 ] || { kill "$pid" 2>/dev/null || true; fail "pulseaudio does not answer on $socket"; }
        sleep 0.1
    done
    env "${client_env[@]}" pactl set-default-sink tonvista_test
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
