#!/usr/bin/env bash
# Rebuilds resources/pictures/ from the drawings in makepictures.cpp.
#   tools/pictures/make-pictures.sh [--sheet sheet.png]
# Needs a configured build folder (build/) and ImageMagick's convert.
# With --sheet it also writes an enlarged overview of every picture.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TONVISTA_BUILD_DIR:-$root/build}
sheet=
if [ "${1:-}" = --sheet ]; then sheet=${2:?sheet file}; fi

cmake --build "$build" --target tonvista_makepictures -j3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bin/tonvista_makepictures" "$work"

dest=$root/resources/pictures
for png in "$work"/*.png; do
    name=$(basename "$png" .png)
    # No dithering, no comments or dates: the same drawing gives the same file.
    convert "$png" +dither -strip "$dest/$name.gif"
done
cp "$work"/*.bmp "$dest/"

if [ -n "$sheet" ]; then
    cd "$dest"
    montage $(ls imgLand-?.gif imgLand-??.gif | sort -t- -k2 -n) imgSprache.gif imgYes.gif imgNo.gif \
        imgUp.gif imgDown.gif imgEdit.gif imgDel.gif imgSync.gif imgPlay.gif imgStop.bmp \
        imgRecIn.gif imgRecAkt.gif imgBewertung-0.bmp imgFestsender-?.bmp \
        -filter point -resize 400% -background '#c8c8c8' -geometry '+6+6' -tile 9x "$sheet"
fi
