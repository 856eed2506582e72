#!/usr/bin/env bash
# The two things a Windows player downloads, from a built spindart.exe:
#
#   scripts/windows-package.sh EXE ICON VERSION OUTDIR
#
#   OUTDIR/spindart-VERSION-windows-x64.zip        the game to unpack anywhere:
#                                                  spindart.exe, README.txt,
#                                                  LICENSE.txt
#   OUTDIR/spindart-VERSION-windows-x64-setup.exe  the installer (NSIS)
#
# The same exe gives the same two files to the byte, wherever and whenever
# it is packed: every date in them is the last commit's (SOURCE_DATE_EPOCH,
# or git's when it is not set), zip's in UTC, and the installer keeps no
# file times at all.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 EXE ICON VERSION OUTDIR" >&2; exit 2; }
exe=$1
icon=$2
version=$3
out=$(realpath -m "$4")
here=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    # Outside a git checkout (a copy of a worktree, whose .git points
    # elsewhere), the newest of the packing's own sources dates it instead.
    SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct 2>/dev/null) ||
        SOURCE_DATE_EPOCH=$(stat -c %Y "$here/LICENSE" "$here/data/windows"/* "$0" | sort -n | tail -n1)
fi
export SOURCE_DATE_EPOCH TZ=UTC

name=spindart-$version-windows-x64
stage=$out/$name.stage
rm -rf "$stage"
mkdir -p "$stage"

x86_64-w64-mingw32-strip --strip-all -o "$stage/spindart.exe" "$exe"
# Notepad before Windows 10 1809 shows LF-only text as one long line.
crlf() { sed -e 's/\r$//' -e 's/$/\r/'; }
sed "s/@PROJECT_VERSION@/$version/g" "$here/data/windows/README.txt.in" | crlf >"$stage/README.txt"
crlf <"$here/LICENSE" >"$stage/LICENSE.txt"
touch --no-dereference --date="@$SOURCE_DATE_EPOCH" "$stage"/*

# The files in a fixed order, with neither extra attributes (-X) nor folder
# entries (-D).
rm -f "$out/$name.zip"
(cd "$stage" && zip -q -X -D "$out/$name.zip" spindart.exe README.txt LICENSE.txt)
touch --date="@$SOURCE_DATE_EPOCH" "$out/$name.zip"

IFS=. read -r major minor patch <<<"$version"
makensis -V2 -NOCD \
    -DVERSION="$version" -DVERSION4="$major.$minor.$patch.0" \
    -DSTAGE="$stage" -DICON="$(realpath "$icon")" -DOUTFILE="$out/$name-setup.exe" \
    "$here/data/windows/spindart.nsi"
touch --date="@$SOURCE_DATE_EPOCH" "$out/$name-setup.exe"
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
