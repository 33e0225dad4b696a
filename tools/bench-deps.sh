#!/usr/bin/env bash
# Installs what the live playing bench (bench/live/run.sh) needs on Debian 12
# beside what tools/deps.sh installs, and only what is missing.
set -euo pipefail
exec bash "$(dirname "$0")/deps.sh" \
    pulseaudio pulseaudio-utils gstreamer1.0-pulseaudio \
    icecast2 mpg123 xdotool vlc-bin vlc-plugin-base stress-ng
