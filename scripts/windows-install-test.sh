#!/usr/bin/env bash
# The installer as a player meets it, under Wine, in a copy of the build's
# prefix (scripts/wine-prefix.sh up BUILD first) that is thrown away after:
#
#   scripts/windows-install-test.sh BUILD SETUP OLDER_SETUP SHORTCUT_INFO
#
# SETUP is the installer under test; OLDER_SETUP the same game packed with a
# lower version; SHORTCUT_INFO the program that reads a shortcut through the
# shell (tests/win32/packaging/ShortcutInfo.cpp).
#
#  - a silent install puts the game into Program Files, a Start menu entry
#    "Spindart" with the game's icon, and an uninstall key Settings > Apps
#    reads;
#  - the installed game starts and shows its window, and closes with 0;
#  - a silent uninstall takes all of it away: after a restart, every file,
#    folder and registry key of the prefix is as it was before;
#  - the older version, then this one over it: one folder, one key, the
#    newer version in it; then uninstalled, nothing left;
#  - without /S the installer shows its first dialog.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 BUILD SETUP OLDER_SETUP SHORTCUT_INFO" >&2; exit 2; }
build=$(realpath "$1")
setup=$(realpath "$2")
older=$(realpath "$3")
shortcut_info=$(realpath "$4")
version=$(basename "$setup" | sed -E 's/^spindart-(.*)-windows-x64-setup\.exe$/\1/')
older_version=$(basename "$older" | sed -E 's/^spindart-(.*)-windows-x64-setup\.exe$/\1/')

[ -e "$build/wine/env" ] || { echo "$0: no Wine for $build: scripts/wine-prefix.sh up $build" >&2; exit 125; }
# shellcheck disable=SC1091
. "$build/wine/env"
work=$build/wine/install-test
rm -rf --one-file-system "$work"
mkdir -p "$work"
cp -a "$WINEPREFIX" "$work/prefix"
export WINEPREFIX=$work/prefix
trap 'wineserver -k 2>/dev/null || true' EXIT

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
check() {  # WHAT EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then pass "$1: $3"; else fail "$1: expected '$2', got '$3'"; fi
}

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Spindart'
dir="$WINEPREFIX/drive_c/Program Files/Spindart"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
win_dir='C:\Program Files\Spindart'

value() {  # NAME: one value of the uninstall key, or nothing
    wine reg query "$key" /v "$1" /reg:64 2>/dev/null | tr -d '\r' |
        sed -nE "s/^ +$1 +REG_[A-Z_]+ +(.*)$/\1/p"
}
run() {  # a Windows program, waiting for everything it started to end
    wine "$@"
    local status=$?
    wineserver -w
    return $status
}
# What the prefix holds: every file and folder, every registry key. Wine
# notes when it last wrote each key; only the names count.
state() {
    wineserver -w
    (cd "$WINEPREFIX" && find drive_c -path 'drive_c/windows' -prune -o -print | LC_ALL=C sort)
    sed -nE 's/^(\[[^]]*\]).*/\1/p' "$WINEPREFIX"/system.reg "$WINEPREFIX"/user.reg | LC_ALL=C sort
}
nothing_left() {  # WHEN
    # The uninstaller runs from a copy in the temporary folder, which no
    # program can delete while it runs: it leaves it to Windows to delete at
    # the next restart, as every NSIS uninstaller does. Restart.
    wineboot -r >/dev/null 2>&1
    state >"$work/after"
    if diff -u "$work/before" "$work/after" >"$work/left"; then
        pass "$1: no file, folder or registry key left"
    else
        fail "$1: left behind:"; grep '^[-+][^-+]' "$work/left" | head -20
    fi
}
installed() {  # VERSION
    for f in spindart.exe README.txt LICENSE.txt uninstall.exe; do
        [ -f "$dir/$f" ] && pass "installed $f" || fail "$f missing from Program Files"
    done
    check "shortcut" "$(printf 'target=%s\nicon=%s,0' "$win_dir\\spindart.exe" "$win_dir\\spindart.exe")" \
        "$(wine "$shortcut_info" 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Spindart.lnk' | tr -d '\r')"
    check "only one Start menu entry of ours" "Spindart.lnk" "$(cd "$menu" && ls -- *.lnk 2>/dev/null)"
    check DisplayName Spindart "$(value DisplayName)"
    check DisplayVersion "$1" "$(value DisplayVersion)"
    check Publisher "The Spindart developers" "$(value Publisher)"
    check DisplayIcon "$win_dir\\spindart.exe,0" "$(value DisplayIcon)"
    check UninstallString "\"$win_dir\\uninstall.exe\"" "$(value UninstallString)"
    local size
    size=$(value EstimatedSize)
    if [ -n "$size" ] && [ $((size)) -ge $(($(du -ck "$dir"/* | tail -1 | cut -f1) * 9 / 10)) ]; then
        pass "EstimatedSize: $((size)) KiB"
    else
        fail "EstimatedSize '$size' is not what the files take"
    fi
}

wineboot -r >/dev/null 2>&1
state >"$work/before"

echo "== a silent install of $version"
run "$setup" /S && pass "the installer exits with 0" || fail "the installer failed"
installed "$version"

echo "== the installed game"
wine "$win_dir\\spindart.exe" &
game=$!
window=
for _ in $(seq 100); do
    window=$(xdotool search --name '^Spindart$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.1
done
if [ -n "$window" ]; then
    pass "its window is shown: $(xwininfo -id "$window" | sed -nE 's/.*(Width|Height): +/\1 /p' | tr '\n' ' ')"
    wine taskkill /im spindart.exe >/dev/null 2>&1
else
    fail "no window named Spindart within 10 s"
    kill "$game" 2>/dev/null || true
fi
status=0
wait "$game" || status=$?
check "the game's exit code once closed" 0 "$status"

echo "== a silent uninstall"
run "$dir/uninstall.exe" /S && pass "the uninstaller exits with 0" || fail "the uninstaller failed"
nothing_left "uninstalled"

echo "== $older_version, then $version over it"
run "$older" /S || fail "the older installer failed"
check "older DisplayVersion" "$older_version" "$(value DisplayVersion)"
run "$setup" /S || fail "the newer installer failed"
installed "$version"
check "one Spindart folder in Program Files" Spindart \
    "$(cd "$WINEPREFIX/drive_c/Program Files" && ls -d Spindart* | tr '\n' ' ' | sed 's/ $//')"
run "$dir/uninstall.exe" /S || fail "the uninstaller failed"
nothing_left "uninstalled after the upgrade"

echo "== the installer's own dialogs"
wine "$setup" &
window=
for _ in $(seq 100); do
    window=$(xdotool search --name '^Spindart Setup$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] && pass "its first dialog is shown" || fail "no dialog named 'Spindart Setup'"
[ -z "${SPINDART_SETUP_SHOT:-}" ] || { sleep 1; import -window root "$SPINDART_SETUP_SHOT"; }
wineserver -k

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
echo "all checks passed"
