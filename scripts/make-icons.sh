#!/usr/bin/env bash
# Draws the PNG icons from the shapes of the scalable icon
# (data/icons/hicolor/scalable/apps/games.spindart.Spindart.svg), all on a
# 32 x 32 grid: a red target disk, the cyan ship pointing up and to the right
# and three trail dots behind it. Each size is drawn eight times larger and
# scaled down, which smooths the edges. The 32 x 32 one, which the game's
# window uses, is a palette PNG of at most 16 colours with on/off transparency.
#
# The PNGs are committed, so a build never needs ImageMagick; run this again
# only after changing the shapes (keep the SVG in step by hand).
set -euo pipefail
cd "$(dirname "$0")/.."

id=games.spindart.Spindart
red='#ff0000'
cyan='#00ffff'

# The shapes in grid units, the same as in the SVG.
target=(20 12 10)                     # disk: centre x, centre y, radius
ship=(23 9  15 24  8 17)              # triangle: tip, one corner, the other
trail=(9 23 1.6  6.5 25.5 1.3  4 28 1) # dots: centre x, centre y, radius

# draw_commands SCALE: the ImageMagick -draw primitives at SCALE pixels a unit.
# ImageMagick puts pixel centres on whole numbers, so shift by half a pixel.
draw_commands() {
    awk -v s="$1" -v t="${target[*]}" -v p="${ship[*]}" -v d="${trail[*]}" \
        -v red="$red" -v cyan="$cyan" '
        function X(v) { return sprintf("%.3f", v * s - 0.5) }
        function disk(x, y, r) {
            printf "circle %s,%s %s,%s ", X(x), X(y), X(x + r), X(y)
        }
        BEGIN {
            split(t, T, " "); split(p, P, " "); n = split(d, D, " ")
            printf "fill %s ", red; disk(T[1], T[2], T[3])
            printf "fill %s polygon %s,%s %s,%s %s,%s ", cyan,
                X(P[1]), X(P[2]), X(P[3]), X(P[4]), X(P[5]), X(P[6])
            for (i = 1; i <= n; i += 3) disk(D[i], D[i + 1], D[i + 2])
        }'
}

# No time stamps or other text chunks: the same shapes give the same bytes.
quiet=(-strip -define png:exclude-chunks=date,time)

for size in 32 48 64 128; do
    dir=data/icons/hicolor/${size}x${size}/apps
    mkdir -p "$dir"
    big=$((size * 8))
    scale=$(awk -v b="$big" 'BEGIN { print b / 32 }')
    draw=(-size "${big}x${big}" xc:none -draw "$(draw_commands "$scale")"
          -filter Box -resize "${size}x${size}")
    if [ "$size" -eq 32 ]; then
        # Edge pixels become fully clear or fully solid, then at most 15
        # colours plus the clear one go into the palette.
        convert "${draw[@]}" -channel A -threshold 50% +channel \
            -dither None -colors 16 -define png:bit-depth=4 "${quiet[@]}" "PNG8:$dir/$id.png"
    else
        convert "${draw[@]}" "${quiet[@]}" "PNG32:$dir/$id.png"
    fi
    echo "$dir/$id.png"
done
