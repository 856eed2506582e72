#!/usr/bin/env bash
# What building and testing the Windows program, its zip and its installer
# need on Debian, beyond scripts/install-deps.sh, and only what is missing.
set -euo pipefail

packages=(
    # the cross compiler with std::thread, and Wine to run the result
    g++-mingw-w64-x86-64-posix wine64 wine fonts-wine
    # a headless X server, finding windows on it, looking at them
    xvfb xauth xdotool x11-utils imagemagick fonts-ipafont-gothic
    cmake ninja-build make googletest git
    # the icon from the SVG, the zip, the installer
    librsvg2-bin icoutils zip unzip nsis
)
exec "$(dirname "$0")/install-deps.sh" "${packages[@]}"
