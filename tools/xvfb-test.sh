#!/usr/bin/env bash
# xvfb-test.sh HOME COMMAND...: runs COMMAND on a private Xvfb display with a
# fresh HOME. -displayfd lets parallel tests each get a free display.
#
# TONVISTA_XVFB_SCREEN: the screen as WIDTHxHEIGHTxDEPTH (1280x1024x24).
# TONVISTA_XVFB_WM=openbox: the display gets a window manager, and COMMAND
# runs once it manages the screen (waitforwm of tests/support, built into
# TONVISTA_BIN_DIR).
set -euo pipefail
home=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
fifo=$(mktemp -u); mkfifo "$fifo"
wmhome=""
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -f "$fifo"
    [ -z "$wmhome" ] || rm -rf "$wmhome"
}
trap cleanup EXIT
Xvfb -displayfd 5 -screen 0 "${TONVISTA_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 5>"$fifo" &
pids+=($!)
read -r disp < "$fifo"
export DISPLAY=":$disp"
unset QT_QPA_PLATFORM

case "${TONVISTA_XVFB_WM:-}" in
"") ;;
openbox)
    # Its own HOME: fresh-home.sh empties the test's.
    wmhome=$(mktemp -d)
    HOME=$wmhome XDG_CONFIG_HOME=$wmhome XDG_CACHE_HOME=$wmhome XDG_DATA_HOME=$wmhome \
        openbox --sm-disable >"$wmhome/openbox.log" 2>&1 &
    pids+=($!)
    # Waits for the root window's _NET_SUPPORTING_WM_CHECK, a minute at most.
    if ! "${TONVISTA_BIN_DIR:?}/waitforwm"; then
        cat "$wmhome/openbox.log" >&2
        exit 1
    fi
    ;;
*)
    echo "xvfb-test.sh: unknown window manager '$TONVISTA_XVFB_WM'" >&2
    exit 2
    ;;
esac

"$here/fresh-home.sh" "$home" "$@"
