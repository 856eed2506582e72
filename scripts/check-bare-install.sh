#!/usr/bin/env bash
# The Debian package proven on a bare system of its release: a minimal
# Debian root (debootstrap --variant=minbase) gets the package through apt
# and nothing else, the game starts from its menu entry's command on a
# virtual X server and plays for two seconds, and purging it leaves the
# root exactly as it was. This machine and the build root hold every
# development package, so a library missing from Depends shows only here.
#
#   scripts/check-bare-install.sh SUITE DEB
#   scripts/check-bare-install.sh --prepare SUITE   only makes the root, so
#                                    that CI can make it beside the builds
#
# SUITE is the release the package is for: bookworm or trixie. The root is
# made the first time from the machine's Debian mirror
# (scripts/debian-root.sh --print-mirror) and kept for later runs in
# SPINDART_BARE_ROOT, by default ~/.cache/spindart/bare-SUITE; what apt
# fetches is kept beside it, in ROOT.archives, outside what is compared.
# The X server (Xvfb), xdotool and ImageMagick's import are this machine's:
# the root sees the server's socket folder only, so it gets no X package
# of its own. Needs root.
set -euo pipefail
usage() { echo "usage: $0 bookworm|trixie DEB | --prepare bookworm|trixie" >&2; exit 2; }
[ $# -eq 2 ] || usage
prepare=false
if [ "$1" = --prepare ]; then
    prepare=true
    shift
    set -- "$1" ""
fi
suite=$1
case $suite in bookworm | trixie) ;; *) usage ;; esac
$prepare || [ -f "$2" ] || { echo "$0: no package $2" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, mount, chroot)" >&2; exit 2; }
for tool in debootstrap Xvfb xdotool import; do
    command -v "$tool" >/dev/null || {
        echo "$0: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
here=$(cd "$(dirname "$0")/.." && pwd)
root=$(realpath -m "${SPINDART_BARE_ROOT:-$HOME/.cache/spindart/bare-$suite}")
archives=$root.archives
mirror=$("$here/scripts/debian-root.sh" --print-mirror)  # it says why when there is none
no_mirror="no Debian mirror"

say() { echo "== bare $suite: $*" >&2; }
export SPINDART_PASS=${SPINDART_PASS:-bare-$suite}
timed() { "$here/scripts/timed" "$@"; }
# A step and how long it took (a caller times the whole into SPINDART_TIMES).
phase() {
    local name=$1 start
    shift
    start=$(date +%s.%N)
    "$@"
    say "$(awk -v s="$start" -v e="$(date +%s.%N)" -v n="$name" \
               'BEGIN { printf "%-44s %6.1f s", n, e - s }')"
}

. "$here/scripts/debian-root-mounts.sh"
work=$(mktemp -d)
xvfb=
finish() {
    # Stopped half way: the package goes again, so that the root stays bare.
    if [ ${#mounted[@]} -gt 0 ] && in_root dpkg-query -W "$package" >/dev/null 2>&1; then
        in_root apt-get purge --autoremove -y -qq "$package" >/dev/null 2>&1 || true
    fi
    cleanup
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; fi
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive "$@" {root_lock}>&-
}

# The packages of the root as debootstrap made it, kept beside it: a root
# that holds others (a run killed before it could purge) hides what a
# package lacks, so it is made again.
made=$root.packages
claim_root
packages() { in_root dpkg-query -W -f '${binary:Package} ${Version}\n' | LC_ALL=C sort; }
if [ -e "$root/.spindart-root-ready" ] && ! packages | cmp -s - "$made"; then
    say "the root's packages are not the ones it was made with: making it again"
    rm -f "$root/.spindart-root-ready" "$made"
fi
phase "the root (made once, then reused)" make_root
[ -f "$made" ] || packages >"$made"
$prepare && exit 0
deb=$(realpath "$2")
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_system
mkdir -p "$archives/partial"
mount_in none "$archives" var/cache/apt/archives bind
phase "apt-get update" in_root apt-get update -qq

# What the root holds: every file with its type, size (none for a folder,
# which keeps the room it once needed), mode and owner; every package dpkg
# knows, in any state; and the packages apt marks as installed only for
# another's sake. Left out: the kernel's and the temporary file systems,
# apt's lists, cache and logs, and the copy of the previous state that dpkg
# and debconf keep of their databases (*-old), whose present state is
# compared. apt makes the file of its marks on its first install: the marks
# are compared, not the file. debconf keeps the scratch folder it makes
# (tmp.ci) once it has run a package's configuration script.
state() {
    (cd "$root" && find . \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp \
                              -o -path ./run -o -path ./var/lib/apt/lists -o -path ./var/cache/apt \
                              -o -path ./var/log -o -path './var/lib/dpkg/*-old' \
                              -o -path './var/cache/debconf/*-old' \
                              -o -path ./var/lib/apt/extended_states \
                              -o -path ./var/cache/debconf/tmp.ci \) -prune \
                         -o \( -type d -printf '%p d - %m %u:%g\n' \) \
                         -o -printf '%p %y %s %m %u:%g\n' |
        LC_ALL=C sort)
    echo "-- packages"
    in_root dpkg-query -W -f '${db:Status-Abbrev} ${binary:Package} ${Version}\n' | LC_ALL=C sort
    echo "-- installed automatically"
    in_root apt-mark showauto | LC_ALL=C sort
}
phase "the root's state before" state >"$work/before"

# Without Recommends: Depends alone must bring what the game needs.
install() {
    cp "$deb" "$root/tmp/"
    in_root apt-get install -y -qq --no-install-recommends "./tmp/$(basename "$deb")" \
        >"$work/apt.log" 2>&1 || {
        cat "$work/apt.log" >&2
        echo "$0: apt did not install $package $version on a bare $suite" >&2
        exit 1
    }
}
phase "apt-get install ./$(basename "$deb")" install

# The program as the menu shows it: the Exec= of the menu entry the package
# installed, read inside the root, its field codes dropped.
entry=$(in_root dpkg-query -L "$package" | grep -m1 '^/usr/share/applications/.*\.desktop$') || {
    echo "$0: $package installs no menu entry" >&2; exit 1; }
command=$(sed -n 's/^Exec=//p' "$root$entry" | head -n 1 | sed 's/ *%[a-zA-Z]//g')
[ -n "$command" ] || { echo "$0: $entry has no Exec=" >&2; exit 1; }
say "the menu entry $entry starts: $command"

# A private X server on this machine, its socket folder lent to the root.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 {root_lock}>&- &
xvfb=$!
for _ in $(seq 150); do grep -q . "$work/display" && break; sleep 0.1; done
display=:$(cat "$work/display")
[ "$display" != : ] || { cat "$work/xvfb.log" >&2; echo "$0: Xvfb did not start" >&2; exit 1; }
mount_in none /tmp/.X11-unix tmp/.X11-unix bind
export DISPLAY=$display

play() {
    # The player's home and runtime folder are under /tmp: what the game
    # keeps there is the player's, not the package's.
    rm -rf "$root/tmp/player"
    mkdir -p -m 0700 "$root/tmp/player/runtime"
    chroot "$root" /usr/bin/env -i HOME=/tmp/player XDG_RUNTIME_DIR=/tmp/player/runtime \
        LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
        DISPLAY="$display" sh -c "exec $command" >"$work/game.log" 2>&1 {root_lock}>&- &
    local game=$! wid= _ status
    # Its window, or its end, within 20 s.
    for _ in $(seq 200); do
        wid=$(xdotool search --onlyvisible --name '^Spindart$' | head -n 1) && [ -n "$wid" ] && break
        kill -0 "$game" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$wid" ] || {
        if kill -0 "$game" 2>/dev/null; then
            echo "$0: no Spindart window within 20 s" >&2
        else
            wait "$game" && status=0 || status=$?
            echo "$0: the game ended before its window showed, exit code $status" >&2
        fi
        cat "$work/game.log" >&2
        return 1
    }
    xdotool windowfocus --sync "$wid"
    # Two seconds from F2: thrust, turning left, then right; still up then.
    xdotool key F2 keydown space sleep 0.5 keydown Left sleep 0.5 keyup Left \
        keydown Right sleep 0.5 keyup Right sleep 0.5 keyup space
    kill -0 "$game" 2>/dev/null || {
        wait "$game"
        echo "$0: the game ended within 2 s of F2, exit code $?" >&2
        cat "$work/game.log" >&2
        return 1
    }
    # The game on the playfield at the window's bottom: the black field
    # with the red target and the cyan ship.
    import -window "$wid" -gravity South -crop 600x400+0+0 +repage -depth 8 \
        -format %c histogram:info:- >"$work/colours"
    local missing=
    grep -q '#000000' "$work/colours" || missing+=" black"
    grep -q '#FF0000' "$work/colours" || missing+=" red"
    grep -q '#00FFFF' "$work/colours" || missing+=" cyan"
    kill "$game"
    wait "$game" || true
    [ -z "$missing" ] || {
        echo "$0: the playfield shows no game (no$missing); its colours:" >&2
        sort -rn "$work/colours" | head -n 5 >&2
        cat "$work/game.log" >&2
        return 1
    }
    echo "$command played for 2 s after F2; the field shows the target and the ship"
}
phase "the game played from its menu entry" play

# What apt installed for the package alone goes with it, even where a
# package of the base system recommends it (trixie's libc6 recommends
# libidn2-0, which the Qt libraries bring in): apt would keep that one.
purge() {
    in_root apt-get purge --autoremove -y -qq -o APT::AutoRemove::RecommendsImportant=false \
        -o APT::AutoRemove::SuggestsImportant=false "$package" >"$work/apt.log" 2>&1 || {
        cat "$work/apt.log" >&2; echo "$0: apt did not purge $package" >&2; exit 1; }
}
phase "apt-get purge --autoremove $package" purge
phase "the root's state after" state >"$work/after"
diff -u "$work/before" "$work/after" >"$work/diff" || {
    echo "$0: the root is not as it was before $package came and went:" >&2
    cat "$work/diff" >&2
    exit 1
}
echo "check-bare-install: $package $version installs on a bare $suite, plays from its" \
     "menu entry and goes leaving the root as it was ($(grep -c . "$work/before") entries compared)"
