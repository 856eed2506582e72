#!/usr/bin/env bash
# Draws the Windows icon file from the game's one drawing, the scalable icon
# the Linux desktop shows too, so the two cannot drift apart:
#
#   scripts/windows-icon.sh SVG OUT.ico
#
# 16, 24, 32 and 48 px as plain bitmaps with an alpha channel, which every
# part of Windows reads; 256 px stored as PNG, as Explorer's large views
# expect (a 256 px bitmap would be a quarter of a megabyte). librsvg renders,
# as it does for the Linux desktop; icotool packs. Neither writes a date,
# so the same SVG gives the same bytes.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SVG OUT.ico" >&2; exit 2; }
svg=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sizes=(16 24 32 48 256)
for size in "${sizes[@]}"; do
    rsvg-convert --width "$size" --height "$size" --format png "$svg" >"$work/$size.png"
done
icotool --create --output="$out.tmp" \
    "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" --raw="$work/256.png"
mv "$out.tmp" "$out"
