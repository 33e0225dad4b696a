#!/usr/bin/env bash
# bench/live/run.sh: the playing bench. Starts a private PulseAudio server
# with a null sink, a local Icecast server fed by ffmpeg and a private Xvfb,
# then runs bench_live, which plays the stream with the real program and its
# peers and prints the figures. See bench/live/README.md.
set -euo pipefail

usage() {
    cat <<'USAGE'
usage: bench/live/run.sh [options]
  --port N       Icecast port on 127.0.0.1 (default 18465)
  --display :N   X display for the private Xvfb (default :87)
  --rounds N     rounds, each playing with every player once (default 3)
  --loaded-rounds N  rounds of the sound players' gaps beside
                 stress-ng --cpu with twice as many workers as cores (default 2)
  --seconds S    seconds of playing measured per player and round (default 25)
  --idle S       seconds of the idle program measured per round (default 10)
  --long         5 rounds of 60 s playing and 30 s idle
  --build DIR    build folder (default build); built when missing
  --before PATH  another build of the program (its bin/tonvista), measured
                 in the same rounds as "before"
  --keep         keep the work folder (homes, logs, server configs)
USAGE
}

root=$(cd "$(dirname "$0")/../.." && pwd)
port=18465 display=:87 rounds=3 loaded=2 seconds=25 idle=10 build="$root/build" keep=0 before=""
while [ $# -gt 0 ]; do
    case $1 in
        --port) port=$2; shift 2 ;;
        --display) display=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --loaded-rounds) loaded=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --idle) idle=$2; shift 2 ;;
        --long) rounds=5 seconds=60 idle=30; shift ;;
        --build) build=$(cd "$2" 2>/dev/null && pwd || echo "$2"); shift 2 ;;
        --before) before=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
case $display in :[0-9]*) ;; *) echo "--display takes :N" >&2; exit 2 ;; esac

bash "$root/tools/bench-deps.sh"
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" -j4 --target tonvista bench_live bench_live_station bench_live_qtpeer

work=$(mktemp -d /tmp/tonvista-bench.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ "$keep" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
# shellcheck source=bench/live/servers.sh
. "$root/bench/live/servers.sh"

start_display "$display"
start_pulse tonvista_bench
start_icecast "$port"
mount=/tonvista-bench.mp3
feed_mount "$port" "$mount" "Tonvista Bench" 440
url=http://127.0.0.1:$port$mount

# The program's HOME: the shipped catalogue with the current station's
# address pointing at the local mount.
station=4
home=$work/home
mkdir -p "$home/Documents/Tonvista" "$home/.config/Tonvista" "$home/run"
cp "$build/bin/listdefault.tvl" "$home/Documents/Tonvista/list.tvl"
"$build/bin/bench_live_station" "$home/Documents/Tonvista/list.tvl" "$station" "$url"
printf '[Allgemein]\nAktNr=%s\nBooster=0\n' "$station" >"$home/.config/Tonvista/Tonvista.conf"

# One GStreamer registry for every player, filled before the first.
export GST_REGISTRY=$work/gst-registry.bin
gst-inspect-1.0 pulsesink >/dev/null

form=$root/resources/windows/frmNetRadio.form
[ -f "$build/bin/resources/windows/frmNetRadio.form" ] && form=$build/bin/resources/windows/frmNetRadio.form
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -z "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ] || commit+=" (with changes)"
echo "Tonvista playing bench, $(date '+%Y-%m-%d %H:%M %Z'), commit $commit"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores," \
    "$(free -g | awk '/^Mem/ {print $2}') GB, kernel $(uname -r)"
vlc="VLC not installed"
command -v cvlc >/dev/null && vlc="VLC $(dpkg-query -W -f='${Version}' vlc-bin 2>/dev/null || echo '(version unknown)')"
echo "peers: $(gst-launch-1.0 --version | head -1), $(mpg123 --version | head -1), $vlc;" \
    "servers: $(pulseaudio --version), $(icecast2 -v)"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
# The admin password goes through the environment, not the command line.
ICECAST_ADMIN_PASSWORD=$admin_pw "$build/bin/bench_live" --program "$build/bin/tonvista" \
    --qt-peer "$build/bin/bench_live_qtpeer" ${before:+--before "$before"} --form "$form" \
    --home "$home" --work "$work" --monitor tonvista_bench.monitor --stream "$url" --admin admin \
    --rounds "$rounds" --loaded-rounds "$loaded" --seconds "$seconds" --idle "$idle"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
