#!/usr/bin/env bash
# Installs what the live playing bench (bench/live/run.sh) needs on Debian 12
# beside tools/deps.sh, and only what is missing. Runs apt-get as root, or
# through sudo.
set -euo pipefail
packages=(
    pulseaudio pulseaudio-utils gstreamer1.0-pulseaudio
    icecast2 ffmpeg mpg123
    xvfb xauth xdotool
    gstreamer1.0-tools gstreamer1.0-plugins-good
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
