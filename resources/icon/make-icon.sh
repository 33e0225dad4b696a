#!/bin/sh
# Draws the radio set with ImageMagick: icon.png (128 x 128), the default
# station picture, and the desktop entry's icon at each hicolor size, every
# one drawn at its own size rather than scaled from another. Run from this
# folder; the results are committed beside it.
set -eu
CONVERT=${CONVERT:-convert}

# draw SIZE FILE: the picture as laid out on 128 x 128, at SIZE pixels.
draw() {
    n=$1
    # A length of the 128 layout at this size; a stroke stays one pixel wide
    # at least, or small sizes lose their outlines.
    s() { awk -v v="$1" -v n="$n" 'BEGIN { printf "%g", v * n / 128 }'; }
    w() { awk -v v="$1" -v n="$n" 'BEGIN { x = v * n / 128; if (x < 1) x = 1; printf "%g", x }'; }
    p() { echo "$(s "$1"),$(s "$2")"; }
    "$CONVERT" -size "${n}x${n}" xc:none \
        -stroke '#2b2b2b' -strokewidth "$(w 4)" -fill none \
        -draw "line $(p 40 44) $(p 92 14)" \
        -fill '#2b2b2b' -draw "circle $(p 92 14) $(p 96 14)" \
        -stroke '#1e1e1e' -strokewidth "$(w 3)" -fill '#3a6ea5' \
        -draw "roundrectangle $(p 10 42) $(p 118 116) $(p 14 14)" \
        -stroke '#1e1e1e' -strokewidth "$(w 2)" -fill '#d9d9d9' \
        -draw "circle $(p 44 79) $(p 44 57)" \
        -fill '#1e1e1e' -stroke none \
        -draw "circle $(p 44 79) $(p 44 71)" \
        -fill '#f2f2f2' -stroke '#1e1e1e' -strokewidth "$(w 2)" \
        -draw "roundrectangle $(p 76 56) $(p 108 74) $(p 3 3)" \
        -stroke '#c0392b' -strokewidth "$(w 2)" -draw "line $(p 90 58) $(p 90 72)" \
        -stroke '#1e1e1e' -strokewidth "$(w 2)" -fill '#d9d9d9' \
        -draw "circle $(p 84 96) $(p 84 88)" -draw "circle $(p 102 96) $(p 102 88)" \
        -strip -define png:exclude-chunks=date,time \
        "PNG32:$2"
}

draw 128 icon.png
for n in 16 24 32 48 64 128 256; do
    mkdir -p "hicolor/${n}x${n}"
    draw "$n" "hicolor/${n}x${n}/tonvista.png"
done
