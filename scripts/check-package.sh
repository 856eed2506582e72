#!/usr/bin/env bash
# Checks a built Debian package as a distribution would before taking it:
# the menu entry and the metainfo inside it pass the validators the desktop
# tools use, and lintian (pedantic and informational notes shown) finds no
# error or warning.
#   scripts/check-package.sh DEB
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DEB" >&2; exit 2; }
deb=$1
here=$(cd "$(dirname "$0")/.." && pwd)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# The app id, as the build named the one menu entry (SPINDART_APP_ID).
entries=("$unpacked"/usr/share/applications/*.desktop)
[ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] || {
    echo "the package should hold one menu entry, not: ${entries[*]}" >&2; exit 1; }
app_id=$(basename "${entries[0]}" .desktop)
echo "== $(dpkg-deb -f "$deb" Package Version Architecture | paste -sd' ')"

# desktop-file-validate exits 0 on warnings and hints: they count as faults.
notes=$(desktop-file-validate "$unpacked/usr/share/applications/$app_id.desktop" 2>&1) || {
    echo "$notes"; exit 1; }
if grep -E ': (error|warning|hint): ' <<<"$notes"; then exit 1; fi
echo "desktop-file-validate: clean"

cmake -DAPPSTREAMCLI="$(command -v appstreamcli)" \
      -DMETAINFO="$unpacked/usr/share/metainfo/$app_id.metainfo.xml" \
      -P "$here/tests/packaging/CheckMetainfo.cmake"

lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb"
echo "lintian: clean"
