#!/bin/sh
# Draws the default station picture icon.png (a small radio set) with
# ImageMagick. Run from this folder; the result is committed beside it.
set -eu
convert -size 128x128 xc:none \
    -stroke '#2b2b2b' -strokewidth 4 -fill none \
    -draw 'line 40,44 92,14' \
    -fill '#2b2b2b' -draw 'circle 92,14 96,14' \
    -stroke '#1e1e1e' -strokewidth 3 -fill '#3a6ea5' \
    -draw 'roundrectangle 10,42 118,116 14,14' \
    -stroke '#1e1e1e' -strokewidth 2 -fill '#d9d9d9' \
    -draw 'circle 44,79 44,57' \
    -fill '#1e1e1e' -stroke none \
    -draw 'circle 44,79 44,71' \
    -fill '#f2f2f2' -stroke '#1e1e1e' -strokewidth 2 \
    -draw 'roundrectangle 76,56 108,74 3,3' \
    -stroke '#c0392b' -strokewidth 2 -draw 'line 90,58 90,72' \
    -stroke '#1e1e1e' -strokewidth 2 -fill '#d9d9d9' \
    -draw 'circle 84,96 84,88' -draw 'circle 102,96 102,88' \
    -strip -define png:exclude-chunks=date,time \
    PNG32:icon.png
