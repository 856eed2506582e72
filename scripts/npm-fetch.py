#!/usr/bin/python3
"""Fetches one pinned package from the npm registry, checks it against the
integrity the registry gave for it, and unpacks it outside the tree, for the
tools the tests and the bench run that Debian does not package (axe-core).
No npm is needed: only Python and the registry's HTTPS.

    scripts/npm-fetch.py NAME VERSION INTEGRITY   prints the package's folder

The folder is ~/.cache/spindart/npm/NAME-VERSION (SPINDART_NPM_CACHE sets
another parent); a package already there, checked against the same integrity, is not fetched
again."""

import base64
import hashlib
import io
import os
import shutil
import sys
import tarfile
import tempfile
import urllib.request

REGISTRY = "https://registry.npmjs.org"


def folder_of(name, version):
    parent = os.environ.get("SPINDART_NPM_CACHE") or os.path.join(
        os.path.expanduser("~"), ".cache", "spindart", "npm")
    return os.path.join(parent, "%s-%s" % (name.replace("/", "+"), version))


def fetch(name, version, integrity):
    folder = folder_of(name, version)
    try:
        with open(os.path.join(folder, ".checked")) as f:
            if f.read() == integrity:
                return folder
    except OSError:
        pass
    algorithm, _, digest = integrity.partition("-")
    url = "%s/%s/-/%s-%s.tgz" % (REGISTRY, name, name.rsplit("/", 1)[-1], version)
    with urllib.request.urlopen(url, timeout=120) as answer:
        data = answer.read()
    if base64.b64encode(hashlib.new(algorithm, data).digest()).decode() != digest:
        raise SystemExit("%s: %s@%s is not the package pinned (%s)" % (sys.argv[0], name, version,
                                                                        integrity))
    os.makedirs(os.path.dirname(folder), exist_ok=True)
    staging = tempfile.mkdtemp(dir=os.path.dirname(folder))
    # Files and folders only, each inside the staging folder (Debian 12's
    # Python has no extraction filters).
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        for member in archive.getmembers():
            target = os.path.realpath(os.path.join(staging, member.name))
            if not target.startswith(os.path.realpath(staging) + os.sep):
                raise SystemExit("%s: %s in %s@%s lies outside it" % (sys.argv[0], member.name,
                                                                      name, version))
            if member.isdir():
                os.makedirs(target, exist_ok=True)
            elif member.isfile():
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with archive.extractfile(member) as source, open(target, "wb") as out:
                    shutil.copyfileobj(source, out)
    with open(os.path.join(staging, ".checked"), "w") as f:
        f.write(integrity)
    shutil.rmtree(folder, ignore_errors=True)
    os.rename(staging, folder)
    return folder


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    print(fetch(*sys.argv[1:]))
