#!/usr/bin/python3
"""The page's folder as the zip a game site or a static host takes:

    web-zip.py FOLDER OUT.zip

index.html at the zip's root, beside everything the page loads. The same
folder gives the same zip to the byte: its files in name order, each dated
SOURCE_DATE_EPOCH (the last commit), readable by all, packed at one level."""

import os
import sys
import time
import zipfile


def main():
    folder, out = sys.argv[1], sys.argv[2]
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    # A zip's dates start in 1980 and have two-second steps.
    date = time.gmtime(max(stamp, 315532800))[:6]
    names = sorted(os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")
                   for top, _, files in os.walk(folder) for name in files)
    if "index.html" not in names:
        sys.exit("web-zip.py: no index.html in %s" % folder)
    part = out + ".part"
    with zipfile.ZipFile(part, "w") as archive:
        for name in names:
            entry = zipfile.ZipInfo(name, date)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o100644 << 16
            entry.create_system = 3  # Unix, so that the permissions above count
            with open(os.path.join(folder, name), "rb") as f:
                archive.writestr(entry, f.read(), compresslevel=9)
    os.replace(part, out)


if __name__ == "__main__":
    main()
