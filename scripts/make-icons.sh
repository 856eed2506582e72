#!/usr/bin/env bash
# Renders the PNG icons from the scalable one
# (data/icons/hicolor/scalable/apps/spindart.svg) with librsvg,
# the renderer the desktop itself uses for SVG icons, so the sizes cannot
# drift from the drawing. The 32 x 32 one, which the game's window uses, is
# then cut down to a palette PNG of at most 16 colours with on/off
# transparency: at that size the smoothed edges are only noise.
#
# The PNGs are committed, so a build never needs librsvg or ImageMagick; run
# this again after changing the SVG. They carry a plain name here; the install
# names them after the app id (data/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

id=spindart
svg=data/icons/hicolor/scalable/apps/$id.svg

# No time stamps or other text chunks: the same SVG gives the same bytes.
quiet=(-strip -define png:exclude-chunks=date,time)

for size in 32 48 64 128; do
    dir=data/icons/hicolor/${size}x${size}/apps
    mkdir -p "$dir"
    render=(rsvg-convert --width "$size" --height "$size" --format png "$svg")
    if [ "$size" -eq 32 ]; then
        # Edge pixels become fully clear or fully solid, then at most 15
        # colours plus the clear one go into the palette.
        "${render[@]}" | convert png:- -channel A -threshold 50% +channel \
            -dither None -colors 16 -define png:bit-depth=4 "${quiet[@]}" "PNG8:$dir/$id.png"
    else
        "${render[@]}" | convert png:- "${quiet[@]}" "PNG32:$dir/$id.png"
    fi
    echo "$dir/$id.png"
done
