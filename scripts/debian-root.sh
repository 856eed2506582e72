#!/usr/bin/env bash
# Runs a command in a Debian root of another release, made here from
# Debian's own packages: how the game is built, tested and installed on a
# release the machine itself does not run.
#
#   scripts/debian-root.sh [--tree | --kept-tree] [--deb FILE] [--mirror URL] SUITE ROOT -- COMMAND [ARG...]
#   scripts/debian-root.sh --print-mirror
#
# SUITE is a Debian release (trixie, bookworm). ROOT is made with
# debootstrap --variant=minbase the first time and kept for later runs; what
# a desktop has that minbase lacks (git, make, ca-certificates) comes next.
# The packages come from the mirror given (--mirror, or DEBIAN_MIRROR), or
# else from the Debian mirror the machine's apt already uses: the first
# "deb" source of its main archive (not security) in /etc/apt/sources.list,
# sources.list.d/*.list or sources.list.d/*.sources, as users of debootstrap
# expect. --print-mirror says
# which, and does nothing else. (APT_ETC reads another folder than /etc/apt.)
# --tree copies this work tree (what git tracks, and new files it does not
# ignore) to /src/spindart in the root, fresh each run, and runs COMMAND
# there; --kept-tree runs it in the copy an earlier --tree made, with the
# builds it holds. --deb copies a package to /tmp in the root.
#
# /proc, /sys, /dev, /dev/pts and /dev/shm are mounted for the command, and
# unmounted however it ends; whatever the command left running in the root
# (an X server, a compositor) is killed first. One run at a time uses a
# root; a run finds what one killed outright left there (mounts, processes)
# and clears it. Exits with COMMAND's code. Needs root.
#
# debootstrap rather than mmdebstrap: the root is made once and kept, so how
# fast it is made hardly counts, and what makes this script long (the mounts
# and their cleanup, the kept root, the work tree copied in) would stay.
set -euo pipefail

# The URI of the first enabled "deb" source of a Debian main archive (a
# path ending in /debian, as every mirror of it has; components with main;
# suites without -security or /updates) in the apt
# sources: sources.list, then sources.list.d's one-line *.list files, then
# its deb822 *.sources files.
apt_mirror() {
    local etc=${APT_ETC:-/etc/apt} lists=() f
    [ -f "$etc/sources.list" ] && lists+=("$etc/sources.list")
    for f in "$etc"/sources.list.d/*.list; do [ -f "$f" ] && lists+=("$f"); done
    {
        if [ ${#lists[@]} -gt 0 ]; then
            # deb [options] URI SUITE COMPONENT...
            sed -e 's/#.*//' -e 's/\[[^]]*\]//' "${lists[@]}" |
                awk '$1 == "deb" { c = ""; for (i = 4; i <= NF; i++) c = c " " $i;
                                   print $2 "|" $3 "|" c }'
        fi
        for f in "$etc"/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            # Paragraphs of Field: value lines; a value may go on in lines
            # that start with a space.
            awk 'function flush() {
                     if (types ~ /(^| )deb( |$)/ && enabled !~ /^[ ]*(no|false)/) {
                         n = split(uris, u, " "); m = split(suites, s, " ")
                         for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
                             print u[i] "|" s[j] "| " components
                     }
                     types = uris = suites = components = enabled = ""; last = ""
                     split("", value)
                 }
                 /^[ \t]*#/ { next }
                 /^[ \t]*$/ { flush(); next }
                 /^[ \t]/ { if (last != "") value[last] = value[last] " " $0; next }
                 { last = tolower(substr($0, 1, index($0, ":") - 1))
                   value[last] = substr($0, index($0, ":") + 1)
                   types = value["types"]; uris = value["uris"]; suites = value["suites"]
                   components = value["components"]; enabled = value["enabled"] }
                 END { flush() }' "$f" | sed 's/[ \t][ \t]*/ /g'
        done
    } | awk -F'|' '$1 ~ /\/debian\/?$/ && $3 ~ / main( |$)/ && $2 !~ /-security$|\/updates$/ {
                       print $1; exit }'
}
no_mirror="no Debian mirror in the apt sources of ${APT_ETC:-/etc/apt}; give one with --mirror URL or DEBIAN_MIRROR"

tree=false
kept_tree=false
deb=
mirror=${DEBIAN_MIRROR:-}
while [ $# -gt 0 ]; do
    case $1 in
        --tree) tree=true; shift ;;
        --kept-tree) kept_tree=true; shift ;;
        --deb) deb=$(realpath "$2"); shift 2 ;;
        --mirror) mirror=$2; shift 2 ;;
        --print-mirror) print_mirror=true; shift ;;
        *) break ;;
    esac
done
[ -n "$mirror" ] || mirror=$(apt_mirror)
if [ "${print_mirror:-false}" = true ]; then
    [ -n "$mirror" ] || { echo "$0: $no_mirror" >&2; exit 1; }
    echo "$mirror"
    exit 0
fi
if [ $# -lt 4 ] || [ "$3" != "--" ]; then
    echo "usage: $0 [--tree | --kept-tree] [--deb FILE] [--mirror URL] SUITE ROOT -- COMMAND [ARG...]" >&2
    exit 2
fi
suite=$1
root=$(realpath -m "$2")
shift 3
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, mount, chroot)" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)

say() { echo "== $suite root: $*" >&2; }
# Its phases are timed as the suite's pass (scripts/timed), and so are the
# command's inside the root.
export SPINDART_PASS=${SPINDART_PASS:-$suite}
timed() { "$here/scripts/timed" "$@"; }

. "$here/scripts/debian-root-mounts.sh"
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

claim_root
make_root

cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_system

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        ${CI:+CI=$CI} SPINDART_PASS="$SPINDART_PASS" DEBIAN_FRONTEND=noninteractive "$@" \
        {root_lock}>&-
}

# The root is a cache, made again from nothing should it break, so dpkg
# need not sync every file it unpacks (most of a large install's time on a
# busy disk), and man-db need not index the manual pages after each install.
mkdir -p "$root/etc/dpkg/dpkg.cfg.d"
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/spindart-unsafe-io"
echo 'man-db man-db/auto-update boolean false' | in_root debconf-set-selections
rm -f "$root/var/lib/man-db/auto-update"

# What a desktop has that minbase does not.
if ! in_root dpkg-query -W git make ca-certificates >/dev/null 2>&1; then
    say "adding git, make and ca-certificates"
    timed "root: git, make, ca-certificates" sh -c '
        "$@" apt-get update -qq &&
        "$@" apt-get install -y -qq --no-install-recommends git make ca-certificates >/dev/null
    ' sh chroot "$root" /usr/bin/env -i DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin {root_lock}>&-
fi

# The machine's own certificate authorities (a proxy's, on a network that
# has one) beside Debian's, as for resolv.conf: the root reaches HTTPS hosts
# (the npm registry) as the machine does.
local_cas=(/usr/local/share/ca-certificates/*.crt)
if [ -f "${local_cas[0]}" ] && in_root test -x /usr/sbin/update-ca-certificates; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp "${local_cas[@]}" "$root/usr/local/share/ca-certificates/"
    in_root update-ca-certificates >/dev/null 2>&1
fi

workdir=/
if $tree; then
    say "copying the work tree to /src/spindart"
    rm -rf --one-file-system "$root/src/spindart"
    mkdir -p "$root/src/spindart"
    (cd "$here" && git ls-files -z --cached --others --exclude-standard) |
        (cd "$here" && tar --null --ignore-failed-read --files-from=- -cf -) |
        tar -xf - -C "$root/src/spindart"
    # make package dates the package by the last commit.
    cp -a "$here/.git" "$root/src/spindart/.git"
    workdir=/src/spindart
elif $kept_tree; then
    [ -d "$root/src/spindart" ] || { echo "$0: $root holds no copy of the work tree (--tree)" >&2; exit 1; }
    workdir=/src/spindart
fi
if [ -n "$deb" ]; then
    cp "$deb" "$root/tmp/"
fi

say "running: $*"
start=$SECONDS
set +e
in_root /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$workdir" "$@"
status=$?
set -e
say "exit code $status after $((SECONDS - start)) s"
exit $status
