#!/usr/bin/env bash
# bench/soak/run.sh: the soak. Runs the real program for a long time under a
# private Xvfb, PulseAudio null sink and a local Icecast whose titles change
# every 2 s, drives it on a seeded schedule (bench/soak/soak.py) and prints
# the sanitizers' reports and the memory slope. See bench/soak/README.md.
set -euo pipefail

usage() {
    cat <<'USAGE'
usage: bench/soak/run.sh [options]
  --sanitize KIND  address (ASan+UBSan, build-asan), thread (TSan, build-tsan)
                   or none (the plain build, for the memory slope); default address
  --build DIR      the build folder (default by --sanitize); configured and built
  --minutes M      how long (default 30)
  --session S      seconds per program run; the program is closed and started
                   again after each (default 600; the version notice comes 180 s
                   after a start)
  --seed N         the schedule's seed (default 1)
  --port N         Icecast port on 127.0.0.1 (default 18475)
  --display :N     the private Xvfb (default :97)
  --out DIR        the logs (default /tmp/tonvista-soak-<kind>-<seed>)
  --shots          a screenshot of the display at each line of the action trail
  --actions A,B    only these actions of the schedule (see soak.py), to look at one
USAGE
}

root=$(cd "$(dirname "$0")/../.." && pwd)
sanitize=address build="" minutes=30 session=600 seed=1 port=18475 display=:97 out="" shots="" actions=""
while [ $# -gt 0 ]; do
    case $1 in
        --sanitize) sanitize=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --minutes) minutes=$2; shift 2 ;;
        --session) session=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --port) port=$2; shift 2 ;;
        --display) display=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --shots) shots=1; shift ;;
        --actions) actions=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
case $display in :[0-9]*) ;; *) echo "--display takes :N" >&2; exit 2 ;; esac
case $sanitize in
    address) build=${build:-$root/build-asan} option=address type=Debug ;;
    thread) build=${build:-$root/build-tsan} option=thread type=Debug ;;
    none) build=${build:-$root/build} option=OFF type=RelWithDebInfo ;;
    *) echo "--sanitize takes address, thread or none" >&2; exit 2 ;;
esac
out=${out:-/tmp/tonvista-soak-$sanitize-$seed}

[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$type -DTONVISTA_SANITIZE=$option
cmake --build "$build" -j4 --target tonvista

rm -rf "$out"
mkdir -p "$out/sanitizer"
work=$(mktemp -d /tmp/tonvista-soak.XXXXXX)
chmod 755 "$work"
pids=()
driver=""
cleanup() {
    local pid
    [ -z "$driver" ] || { kill "$driver" 2>/dev/null || true; wait "$driver" 2>/dev/null || true; }
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 143" TERM INT
# shellcheck source=bench/live/servers.sh
. "$root/bench/live/servers.sh"

start_display "$display"
start_pulse tonvista_soak
start_icecast "$port"
mounts=(/soak-a.mp3 /soak-b.mp3)
feed_mount "$port" "${mounts[0]}" "Tonvista Soak A" 440
feed_mount "$port" "${mounts[1]}" "Tonvista Soak B" 660

# The program's HOME: the shipped catalogue with every station's address on
# one of the two local mounts and no picture on the web; a catalogue
# revision, so no update is offered; the memo list's address.
home=$work/home
mkdir -p "$home/Documents/Tonvista" "$home/run"
chmod 700 "$home/run"
cp "$build/bin/listdefault.tvl" "$home/Documents/Tonvista/list.tvl"
sqlite3 "$home/Documents/Tonvista/list.tvl" \
    "UPDATE liste SET SenderUrl = 'http://127.0.0.1:$port' || CASE WHEN nr % 2 = 0 THEN '${mounts[0]}'
         ELSE '${mounts[1]}' END, SenderBild = '' WHERE SenderUrl <> '';
     UPDATE einstellungen SET Revision = '1', extra2 = 'hoerer@example.com';"

export GST_REGISTRY=$work/gst-registry.bin
gst-inspect-1.0 pulsesink >/dev/null

# Keep going after a report, each process's reports in a file of its own.
logs=$out/sanitizer
export G_SLICE=always-malloc G_DEBUG=gc-friendly
lsan_supp=""
[ -f "$root/tools/lsan.supp" ] && lsan_supp=":suppressions=$root/tools/lsan.supp"
# The slow unwinder at each allocation: the fast one stops at the first
# library frame without a frame pointer, and a leak's stack is what tells
# whose it is.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=0:log_path=$logs/asan:fast_unwind_on_malloc=0:malloc_context_size=20"
export LSAN_OPTIONS="print_suppressions=0$lsan_supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=0:log_path=$logs/ubsan"
# ignore_noninstrumented_modules: accesses by the libraries built without
# TSan (GLib, GStreamer, Qt, curl) are not checked; their own atomics and
# futexes are invisible to it, so what it found there was noise.
export TSAN_OPTIONS="halt_on_error=0:log_path=$logs/tsan:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$root/tools/tsan.supp"

commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -z "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ] || commit+=" (with changes)"
echo "Tonvista soak, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, sanitizers: $sanitize, build $build," \
    "$minutes min in sessions of $session s, seed $seed; logs in $out"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
ICECAST_ADMIN_PASSWORD=$admin_pw python3 "$root/bench/soak/soak.py" --program "$build/bin/tonvista" \
    --home "$home" --forms "$build/bin/resources/windows" --out "$out" --root "$root" --port "$port" \
    --mount "${mounts[0]}" --mount "${mounts[1]}" --minutes "$minutes" --session "$session" --seed "$seed" \
    ${shots:+--shots} ${actions:+--actions "$actions"} &
driver=$!
wait "$driver" || status=$?
driver=""
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
