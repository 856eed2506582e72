#!/usr/bin/env bash
# Checks with Debian's hardening-check (devscripts) that a program was built
# hardened: a position-independent executable, read-only relocations bound at
# start-up (RELRO, BIND_NOW), stack canaries, and the C library's checked
# calls from _FORTIFY_SOURCE.
#
# hardening-check cannot tell a build without _FORTIFY_SOURCE from a program
# that only calls memcpy and friends with sizes unknown at compile time: both
# import only unchecked functions, and it answers "no" (or "unknown" when
# there is nothing to check at all). The game is such a program: what Qt
# inlines into it calls plain memcpy. So --fortify-probe names a small program
# compiled with the same options whose calls must come out fortified; it is
# consulted only when hardening-check does not find the program itself
# fortified. --no-fortify skips that check, for builds that leave
# _FORTIFY_SOURCE off (Debug, sanitizers).
#
# Control-flow protection (-fcf-protection) is not asked for by the build,
# nor by Debian 12's default flags, so it is not checked; stack-clash
# protection is only reported ("unknown" does not fail). Branch protection
# (-mbranch-protection) is arm64's; Debian 13's hardening-check asks for it
# on every architecture, so elsewhere it is not checked either (Debian 12's
# does not know the option).
#
# usage: check-hardening.sh [--no-fortify] [--fortify-probe[=]PROBE] PROGRAM
set -euo pipefail

usage() {
    echo "usage: $0 [--no-fortify] [--fortify-probe[=]PROBE] PROGRAM" >&2
    exit 2
}

fortify=yes
probe=
while [ $# -gt 1 ]; do
    case $1 in
        --no-fortify) fortify=no; shift ;;
        --fortify-probe) [ $# -gt 2 ] || usage; probe=$2; shift 2 ;;
        --fortify-probe=*) probe=${1#*=}; shift ;;
        *) usage ;;
    esac
done
[ $# -eq 1 ] || usage
program=$1
check=${HARDENING_CHECK:-hardening-check}
export LC_ALL=C
not_asked=(--nocfprotection)
options=$("$check" --help 2>&1 || true)
if [ "$(uname -m)" != aarch64 ] && grep -q -- --nobranchprotection <<<"$options"; then
    not_asked+=(--nobranchprotection)
fi

# Everything but fortification, on the program itself.
"$check" --verbose "${not_asked[@]}" --nofortify "$program"

if [ "$fortify" = no ]; then
    echo "skipped: _FORTIFY_SOURCE is off in this build"
    exit 0
fi

if "$check" --quiet "${not_asked[@]}" "$program" >/dev/null; then
    echo "fortified calls: found in the program"
    exit 0
fi
if [ -z "$probe" ]; then
    echo "MISSING: fortified calls: hardening-check does not find the program fortified"
    "$check" --verbose "${not_asked[@]}" "$program" | grep -A3 'Fortify' || true
    exit 1
fi
echo "fortified calls: none the program could have (hardening-check:" \
     "$("$check" "${not_asked[@]}" "$program" | sed -n 's/^ *Fortify Source functions: //p'));" \
     "the probe built with its options must have them:"
"$check" --verbose "${not_asked[@]}" "$probe"
