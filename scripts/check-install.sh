#!/usr/bin/env bash
# Installs a built Debian package on this system with apt, as a player
# would, plays what it installed for a moment, then removes it and checks
# that nothing of it is left behind.
#
#   scripts/check-install.sh [--replace] DEB
#
# It changes the system it runs on, so only CI and the Debian 13 root run it
# (make check-install), never make test. A spindart package installed
# already is refused, since this would replace and then remove it; --replace
# (what make check-install passes under CI=true) removes it first. Needs root.
set -euo pipefail
replace=false
if [ "${1:-}" = --replace ]; then replace=true; shift; fi
[ $# -eq 1 ] || { echo "usage: $0 [--replace] DEB" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (apt-get install)" >&2; exit 2; }
deb=$(realpath "$1")
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
export DEBIAN_FRONTEND=noninteractive

# The virtual X server comes from the caller's PATH; without it nothing
# can be played, and this check cannot say the program plays.
xvfb_run=$(command -v xvfb-run) || {
    echo "$0: xvfb-run is not on the PATH, so nothing can be played: apt-get install xvfb xauth" >&2
    exit 1
}

installed() { dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; }

if installed; then
    $replace || {
        echo "$0: $package $(dpkg-query -W -f '${Version}' "$package") is installed already;" \
             "this check would replace it and then remove it: apt remove $package first" >&2
        exit 1
    }
    apt-get purge -y -qq "$package" >/dev/null
fi

echo "== installing $package $version with apt"
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
trap 'installed && apt-get purge -y -qq "$package" >/dev/null' EXIT
[ "$(dpkg-query -W -f '${Version}' "$package")" = "$version" ] || {
    echo "$0: apt left another version installed" >&2; exit 1; }
mapfile -t files < <(dpkg-query -L "$package" | while read -r f; do [ -d "$f" ] || echo "$f"; done)

# The program as the menu entry starts it: by name, from a login shell's PATH.
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games
entry=$(printf '%s\n' "${files[@]}" | grep '^/usr/share/applications/.*\.desktop$')
exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n 1)
program=$(command -v "${exec_line%% *}") || {
    echo "$0: the menu entry's Exec=$exec_line is not on the PATH" >&2; exit 1; }
echo "$program --version: $("$program" --version)"

# Played for two seconds on a virtual X server: still running then means
# every library and Qt's platform plugin came with the package's dependencies.
"$xvfb_run" -a sh -c 'timeout 2 "$0" >/dev/null 2>&1; [ $? -eq 124 ]' "$program" || {
    echo "$0: $program ended within 2 s on a virtual X server" >&2; exit 1; }
echo "$program played on a virtual X server until stopped"

echo "== removing $package"
apt-get purge -y -qq "$package" >/dev/null
left=()
for f in "${files[@]}"; do [ -e "$f" ] && left+=("$f"); done
[ ${#left[@]} -eq 0 ] || { echo "$0: left behind: ${left[*]}" >&2; exit 1; }
echo "check-install: $package $version installs, plays and goes without a trace (${#files[@]} files)"
