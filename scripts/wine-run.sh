#!/bin/sh
# Runs a Windows program of a build folder under Wine, in that build's own
# prefix and on its X server (scripts/wine-prefix.sh up): the emulator
# CTest puts before every Windows test program.
#
#   scripts/wine-run.sh BUILD/path/program.exe [ARG...]
#
# SPINDART_WINE_DPI=192 runs it in the prefix's copy at 192 DPI instead.
set -eu
dir=$(cd "$(dirname "$1")" && pwd)
while [ "$dir" != / ] && [ ! -e "$dir/CMakeCache.txt" ]; do
    dir=$(dirname "$dir")
done
if [ ! -e "$dir/wine/env" ]; then
    echo "$0: no Wine for $1: run scripts/wine-prefix.sh up BUILD first" >&2
    exit 125
fi
. "$dir/wine/env"
if [ -n "${SPINDART_WINE_DPI:-}" ]; then
    export WINEPREFIX="$WINEPREFIX-$SPINDART_WINE_DPI"
fi
exec wine "$@"
