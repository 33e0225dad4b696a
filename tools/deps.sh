#!/usr/bin/env bash
# Installs what Tonvista needs to build, run and test on Debian 12, and only
# what is missing, with any packages named as arguments. Runs apt-get as
# root, or through sudo.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-image-formats-plugins qt6-qpa-plugins
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-libav gstreamer1.0-alsa gstreamer1.0-pulseaudio gstreamer1.0-tools
    pulseaudio pulseaudio-utils
    libcurl4-openssl-dev libsqlite3-dev sqlite3
    xvfb xauth libxtst-dev libxdamage-dev fonts-dejavu-core fonts-liberation2 desktop-file-utils
    ffmpeg qt6-translations-l10n
    "$@"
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
