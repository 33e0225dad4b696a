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
fail() { echo "bench: $*" >&2; exit 1; }
# wait_for SECONDS COMMAND...: until COMMAND succeeds.
wait_for() {
    local tries=$(($1 * 10)); shift
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1)); [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
secret() { od -An -N8 -tx1 /dev/urandom | tr -d ' \n'; }

# The display.
[ ! -e "/tmp/.X11-unix/X${display#:}" ] || fail "display $display is in use; pass --display"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
wait_for 10 xdotool getdisplaygeometry || fail "Xvfb did not start on $display (see --keep, xvfb.log)"

# The sound server: private runtime dir and socket, no system instance.
pulse=$work/pulse
mkdir -p "$pulse/run" "$pulse/home" "$pulse/state"
chmod 700 "$pulse/run"
cat >"$pulse/default.pa" <<EOF
load-module module-null-sink sink_name=tonvista_bench rate=44100 channels=2
set-default-sink tonvista_bench
set-default-source tonvista_bench.monitor
load-module module-native-protocol-unix socket=$pulse/native auth-anonymous=1
EOF
# Without memfd: PulseAudio 16 aborts on a memfd block of a client it has
# lost track of (its issue 824), which the players' stalls and the monitor
# recordings' restarts brought about within minutes. POSIX shared memory
# carries the sound instead, for every player alike.
printf 'autospawn = no\nenable-memfd = no\n' >"$pulse/client.conf"
HOME=$pulse/home XDG_RUNTIME_DIR=$pulse/run PULSE_RUNTIME_PATH=$pulse/run PULSE_STATE_PATH=$pulse/state \
    pulseaudio -n -F "$pulse/default.pa" --daemonize=no --use-pid-file=no --exit-idle-time=-1 --enable-memfd=no \
    --realtime=no --high-priority=no --log-level=error --log-target="file:$pulse/log" &
pids+=($!)
export PULSE_SERVER=unix:$pulse/native PULSE_CLIENTCONFIG=$pulse/client.conf
wait_for 10 pactl info || fail "PulseAudio did not start (see --keep, pulse/log)"

# The stream server: Icecast 2.4 with its default burst on connect (64 KB).
port_open && fail "port $port is in use; pass --port"
ice=$work/icecast
mkdir -p "$ice/log"
source_pw=$(secret) admin_pw=$(secret) mount=/tonvista-bench.mp3
owner=""
if [ "$(id -u)" -eq 0 ]; then
    # Icecast refuses to run as root.
    chown nobody:nogroup "$ice/log"
    owner="<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
fi
cat >"$ice/icecast.xml" <<EOF
<icecast>
  <location>bench</location><admin>bench@localhost</admin>
  <limits>
    <clients>20</clients><sources>2</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout><source-timeout>10</source-timeout>
    <burst-on-connect>1</burst-on-connect><burst-size>65535</burst-size>
  </limits>
  <authentication>
    <source-password>$source_pw</source-password><relay-password>$(secret)</relay-password>
    <admin-user>admin</admin-user><admin-password>$admin_pw</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths>
    <basedir>/usr/share/icecast2</basedir><logdir>$ice/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot>$owner</security>
</icecast>
EOF
chmod 600 "$ice/icecast.xml"
icecast2 -c "$ice/icecast.xml" >"$ice/stdout.log" 2>&1 &
pids+=($!)
wait_for 10 port_open || fail "Icecast did not start (see --keep, icecast/)"

# 128 kbps MP3 of pink noise, a different one per channel, under a 440 Hz
# tone, encoded at real time. The source's head is written here, since
# ffmpeg's Icecast output cannot announce a bit rate (icy-br).
sound="anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:seed=1[l];"
sound+="anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:seed=2[r];"
sound+="sine=frequency=440:sample_rate=44100,asplit[t1][t2];"
sound+="[l][t1]amix=inputs=2[lm];[r][t2]amix=inputs=2[rm];[lm][rm]amerge=inputs=2[out0]"
feed() (
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'SOURCE %s HTTP/1.0\r\nAuthorization: Basic %s\r\nContent-Type: audio/mpeg\r\n' \
        "$mount" "$(printf 'source:%s' "$source_pw" | base64)" >&3
    printf 'ice-name: Tonvista Bench\r\nice-genre: Test\r\nice-bitrate: 128\r\nice-public: 0\r\n\r\n' >&3
    exec ffmpeg -nostdin -loglevel error -re -f lavfi -i "$sound" -c:a libmp3lame -b:a 128k \
        -id3v2_version 0 -write_xing 0 -f mp3 pipe:1 >&3 2>"$work/ffmpeg.log"
)
feed &
pids+=($!)
url=http://127.0.0.1:$port$mount
mount_up() (
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET %s HTTP/1.0\r\n\r\n' "$mount" >&3
    head -c 12 <&3 | grep -q 200
)
wait_for 15 mount_up || fail "the mount $mount did not come up (see --keep, ffmpeg.log)"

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
