#!/usr/bin/env bash
# Checks with readelf that a program was linked hardened:
#   - a position-independent executable: ELF type DYN with PIE in FLAGS_1;
#   - a GNU_RELRO segment, and every symbol bound at start-up (BIND_NOW),
#     so that the relocated data can be made read-only before main;
#   - stack canaries: an import of __stack_chk_fail;
#   - checked C library calls from _FORTIFY_SOURCE: an import of some
#     __*_chk function (__memcpy_chk, __snprintf_chk, ...).
#
# The last one only shows in a program that makes a call the C library can
# check against a buffer size known at compile time. A program that makes no
# such call has nothing to show, so --fortify-probe names a small program
# compiled with the same options whose calls must have been fortified; it is
# consulted only when the program itself imports no __*_chk function.
# --no-fortify skips that check, for builds that leave _FORTIFY_SOURCE off
# (Debug, sanitizers).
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
readelf=${READELF:-readelf}
export LC_ALL=C

failures=0
ok() { echo "ok:      $*"; }
bad() { echo "MISSING: $*"; failures=$((failures + 1)); }

# Undefined dynamic symbols, without their version suffixes.
imports() {
    "$readelf" --dyn-syms -W "$1" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }'
}

# Fortified imports: __*_chk, except the canary's __stack_chk_fail.
checked_calls() {
    grep -E '^__[A-Za-z0-9_]+_chk$' <<<"$(imports "$1")" | grep -vx '__stack_chk_fail' || true
}

header=$("$readelf" -hW "$program")
dynamic=$("$readelf" -dW "$program")
segments=$("$readelf" -lW "$program")
flags=$(grep -E '\(FLAGS\)' <<<"$dynamic" || true)
flags_1=$(grep -E '\(FLAGS_1\)' <<<"$dynamic" || true)

echo "$program"

if grep -qE '^[[:space:]]*Type:[[:space:]]+DYN\b' <<<"$header" && grep -qw PIE <<<"$flags_1"; then
    ok "position-independent executable (type DYN, PIE in FLAGS_1)"
else
    bad "position-independent executable: $(grep -E 'Type:' <<<"$header" | xargs); FLAGS_1: ${flags_1:-none}"
fi

if grep -qE '^[[:space:]]*GNU_RELRO\b' <<<"$segments"; then
    ok "GNU_RELRO segment"
else
    bad "GNU_RELRO segment (link with -z relro)"
fi

if grep -qw BIND_NOW <<<"$flags" || grep -qw NOW <<<"$flags_1" \
    || grep -qE '\(BIND_NOW\)' <<<"$dynamic"; then
    ok "immediate binding (BIND_NOW)"
else
    bad "immediate binding (link with -z now); FLAGS: ${flags:-none}; FLAGS_1: ${flags_1:-none}"
fi

if grep -qx '__stack_chk_fail' <<<"$(imports "$program")"; then
    ok "stack protector (imports __stack_chk_fail)"
else
    bad "stack protector: no import of __stack_chk_fail"
fi

if [ "$fortify" = no ]; then
    echo "skipped: _FORTIFY_SOURCE is off in this build"
else
    own=$(checked_calls "$program")
    if [ -n "$own" ]; then
        ok "fortified calls: $(xargs <<<"$own")"
    elif [ -z "$probe" ]; then
        bad "fortified calls: the program imports no __*_chk function"
    else
        probed=$(checked_calls "$probe")
        if [ -n "$probed" ]; then
            ok "fortified calls: none in the program, which makes no call with a buffer" \
               "size known at compile time; the probe built with its options has $(xargs <<<"$probed")"
        else
            bad "fortified calls: neither the program nor the probe $probe imports a __*_chk function"
        fi
    fi
fi

[ "$failures" -eq 0 ]
