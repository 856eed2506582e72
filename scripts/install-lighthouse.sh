#!/usr/bin/env bash
# Installs Lighthouse, pinned, outside the tree for make bench-web, and only
# when it is not there already. Prints the folder.
#
#   scripts/install-lighthouse.sh
#
# Debian packages no Lighthouse, and it is a node program of about 150
# packages, so it comes from the npm registry through npm itself (Debian's:
# scripts/install-deps.sh --lighthouse), into ~/.cache/spindart/lighthouse-VERSION
# (SPINDART_LIGHTHOUSE sets another folder). scripts/lighthouse/ holds its
# package.json and the lock file with every package's version and
# integrity, so `npm ci` installs the same tree each time: Lighthouse's own
# ranges would otherwise let a later axe-core or trace reader in. Its
# axe-core is the version the browser tests pin (scripts/npm-pins), so the
# page is audited by one set of rules. The packages' install scripts are
# not run: Lighthouse needs none, and drives the Chromium it is given. The install goes to a folder beside it first and
# is moved in place whole, so a run cut short leaves nothing half made; a
# changed lock file installs again.
set -euo pipefail

version=12.2.3
pins=$(cd "$(dirname "$0")/lighthouse" && pwd)
folder=${SPINDART_LIGHTHOUSE:-$HOME/.cache/spindart/lighthouse-$version}
cli=$folder/node_modules/lighthouse/cli/index.js

installed() {
    [ -f "$cli" ] && cmp -s "$pins/package-lock.json" "$folder/package-lock.json" &&
        [ "$(node -p "require('$folder/node_modules/lighthouse/package.json').version" \
            2>/dev/null)" = "$version" ]
}

if ! installed; then
    mkdir -p "$(dirname "$folder")"
    staging=$(mktemp -d "$folder.XXXXXX")
    trap 'rm -rf "$staging"' EXIT
    echo "Lighthouse $version from the npm registry into $folder" >&2
    cp "$pins/package.json" "$pins/package-lock.json" "$staging/"
    (cd "$staging" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >&2
    rm -rf "$folder"
    mv "$staging" "$folder"
    trap - EXIT
    installed || { echo "$0: Lighthouse $version did not install in $folder" >&2; exit 1; }
fi
echo "$folder"
