#!/usr/bin/env bash
# The downloads of a release, made from one commit.
#
#   scripts/release.sh release DIST   every download in DIST, then SHA256SUMS
#   scripts/release.sh tarball DIR    DIR/spindart-VERSION.tar.xz alone
#   scripts/release.sh stamp FOLDER   notes in FOLDER/built-from the commit a
#                                     download there was built from
#                                     ("uncommitted" for a changed tree)
#
# release reuses a download whose folder was built from this very commit
# (make test builds them all) and runs the download's own make verb for
# any other. The Debian package is the one of the release this machine runs
# (/etc/os-release, or the file OS_RELEASE names) and, from the Debian 13 root (scripts/ci root-path),
# Debian 13's when this machine runs another. It refuses a tree with
# uncommitted changes: every file in DIST must come from the commit it names.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

version=$(scripts/version)

clean_tree() { [ -z "$(git status --porcelain)" ]; }
commit() { git rev-parse HEAD; }

stamp() {
    if clean_tree; then commit; else echo uncommitted; fi >"$1/built-from"
}

# The commit's files and nothing else, under spindart-VERSION/, dated by the
# commit (git archive), packed by one xz thread: the same bytes every time.
tarball() {
    mkdir -p "$1"
    git archive --format=tar --prefix="spindart-$version/" HEAD |
        xz -9 --threads=1 >"$1/spindart-$version.tar.xz.part"
    mv "$1/spindart-$version.tar.xz.part" "$1/spindart-$version.tar.xz"
}

# FOLDER FILE... : true when FOLDER was built from HEAD and holds each FILE.
fresh() {
    local folder=$1 f
    shift
    [ "$(cat "$folder/built-from" 2>/dev/null)" = "$(commit)" ] || return 1
    for f in "$@"; do [ -f "$folder/$f" ] || return 1; done
}

# FOLDER FILE... -- MAKE-ARGS... : each FILE of FOLDER into DIST, built first
# by make MAKE-ARGS unless FOLDER is fresh.
take() {
    local folder=$1 files=() f
    shift
    while [ "$1" != -- ]; do files+=("$1"); shift; done
    shift
    if fresh "$folder" "${files[@]}"; then
        echo "== $folder: built from this commit already"
    else
        make --no-print-directory "$@"
        fresh "$folder" "${files[@]}" || {
            echo "$0: make $* left no ${files[*]} from this commit in $folder" >&2; exit 1; }
    fi
    for f in "${files[@]}"; do cp "$folder/$f" "$dist/"; done
}

release() {
    dist=$1
    clean_tree || {
        echo "make release: the tree has uncommitted changes (git status); commit or stash them first" >&2
        exit 1; }
    rm -rf "$dist"
    mkdir -p "$dist"
    echo "== Spindart $version from $(commit)"
    tarball "$dist"

    # As cmake/Packaging.cmake names the package: ~debNu1 for Debian N.
    local release arch
    release=$(. "${OS_RELEASE:-/etc/os-release}" && echo "${ID:-}:${VERSION_ID:-}")
    arch=$(dpkg --print-architecture)
    case $release in
        debian:[0-9]*) take build-release "spindart_${version}~deb${release#debian:}u1_$arch.deb" -- package ;;
        *) take build-release "spindart_${version}_$arch.deb" -- package ;;
    esac
    if [ "$release" != debian:13 ]; then
        take "$(scripts/ci root-path)/src/spindart/build-release" \
            "spindart_${version}~deb13u1_$arch.deb" -- debian13-package
    fi
    take build-windows-release "spindart-$version-windows-x64.zip" \
        "spindart-$version-windows-x64-setup.exe" -- windows-package
    take build-web-release "spindart-$version-web.zip" -- web-package

    (cd "$dist" && sha256sum -- * >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
    echo "== $dist:"
    (cd "$dist" && ls -l)
}

case ${1:-} in
    release) [ $# -eq 2 ] || set -- release dist; release "$2" ;;
    tarball) [ $# -eq 2 ] || { echo "usage: $0 tarball DIR" >&2; exit 2; }; tarball "$2" ;;
    stamp) [ $# -eq 2 ] || { echo "usage: $0 stamp FOLDER" >&2; exit 2; }; stamp "$2" ;;
    *) echo "usage: $0 release DIST | tarball DIR | stamp FOLDER" >&2; exit 2 ;;
esac
