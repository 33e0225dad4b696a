#!/usr/bin/env bash
# fresh-home.sh HOME COMMAND...: runs COMMAND with an empty HOME of its own.
# The ALSA default device is the null device, so audio output opens and
# plays on machines without a sound card.
set -euo pipefail
home=$1; shift
rm -rf "$home"
mkdir -p "$home/.config" "$home/run" "$home/Documents"
chmod 700 "$home/run"
cat > "$home/.asoundrc" <<'ALSA'
pcm.!default { type null }
ctl.!default { type hw card 0 }
ALSA
export HOME="$home" XDG_RUNTIME_DIR="$home/run"
exec "$@"
