#!/usr/bin/env bash
# xvfb-test.sh HOME COMMAND...: runs COMMAND on a private Xvfb display with a
# fresh HOME. -displayfd lets parallel tests each get a free display.
set -euo pipefail
home=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$fifo" &
xpid=$!
trap 'kill $xpid 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r disp < "$fifo"
export DISPLAY=":$disp"
unset QT_QPA_PLATFORM
"$here/fresh-home.sh" "$home" "$@"
