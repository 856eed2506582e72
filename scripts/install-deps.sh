#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and
# packaging need, and only those that are missing. Safe to run again.
#
#   scripts/install-deps.sh            everything
#   scripts/install-deps.sh windows    only what the Windows build and its
#                                      tests under Wine need
#   scripts/install-deps.sh --web      only what the browser's build, tests
#                                      and bench need
#   scripts/install-deps.sh --root     only what makes a Debian root
#                                      (scripts/ci root-tools)
#   scripts/install-deps.sh --lighthouse   npm, for Lighthouse's own install
#                                      (scripts/install-lighthouse.sh, in
#                                      make bench-web), unless a node of
#                                      another source brings its own
set -euo pipefail

windows=(
    # the Windows program, cross-compiled: MinGW-w64's compilers with posix
    # threads, and GoogleTest's sources to build for Windows
    cmake ninja-build make ccache g++-mingw-w64-x86-64-posix googletest
    # running it: wine64 alone puts no wine command on the PATH; the fonts
    # of Wine's dialogs and the Japanese one behind them; a headless X
    # server, and looking at it
    wine64 wine fonts-wine fonts-ipafont-gothic xvfb xauth xdotool imagemagick
    # the icon drawn from the SVG, the zip and the installer; finding and
    # measuring windows in the installer's tests
    librsvg2-bin icoutils zip unzip nsis git x11-utils
    # the program against a bare window under Wine (make bench-windows); it
    # sees the windows mapped through Xlib
    python3 python3-xlib
)

# WebKitGTK's WebDriver is webkit2gtk-driver up to Debian 12 (bookworm) and
# webkitgtk-webdriver from Debian 13 on; each brings the WebKitGTK library
# with its MiniBrowser, the browser the driver starts.
case $(. /etc/os-release && echo "${VERSION_CODENAME:-}") in
    buster | bullseye | bookworm) webkit_driver=webkit2gtk-driver ;;
    *) webkit_driver=webkitgtk-webdriver ;;
esac

# The browser's front end, its tests and its bench: Debian's emscripten (its
# JavaScript tools need node's acorn), node to run the suites, the three
# browser engines the page is played in (Chromium and Firefox ESR, both
# spoken to over a WebSocket, and WebKitGTK through its WebDriver on a
# headless X server), pytest to run the cases, a Japanese font for the
# box, Pillow to read screenshots, and librsvg to draw the page's large icons.
web_packages=(
    cmake ninja-build make ccache googletest emscripten nodejs node-acorn
    chromium firefox-esr "$webkit_driver" xvfb xauth
    python3 python3-pytest python3-websocket python3-pil fonts-ipafont-gothic librsvg2-bin
    # the page heard through Debian's screen reader over Firefox: Orca, a
    # voice for it (eSpeak NG through Speech Dispatcher, into libao's null
    # driver), its AT-SPI bus in a D-Bus session of its own, and a real
    # keyboard's keys
    orca speech-dispatcher-espeak-ng libao4 at-spi2-core dbus-daemon xdotool
)

packages=(
    # build
    cmake ninja-build g++ make ccache pkg-config qt6-base-dev libgl-dev libsdl2-dev
    # the window reads close requests off its X11 connection, and looks at the
    # Wayland compositor once before Qt opens it
    libxcb1-dev libwayland-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev binutils
    # the benchmarks watch windows through Xlib
    libx11-dev
    # the real window under a virtual X server, and looking at it
    xvfb xauth xdotool x11-utils imagemagick python3
    # the driver of the real program (scripts/spindart_drive) and its tests;
    # its pictures are read and written with Pillow
    python3-xlib python3-pytest python3-pil
    # the soak turns the X server's key auto-repeat on (xset)
    x11-xserver-utils
    # the game on Wayland, and a headless compositor to test it on
    qt6-wayland sway wtype grim
    # the benchmarks follow sway's window events over its IPC
    python3-i3ipc
    # the desktops' own compositors, each in a D-Bus session of its own:
    # GNOME's mutter, KDE's KWin (its screenshots and scripts over D-Bus)
    # and weston
    mutter kwin-wayland weston dbus python3-dbus
    # the end-of-game message is partly Japanese
    fonts-ipafont-gothic
    # the game read as a screen reader reads it: the AT-SPI bus and its
    # registry, Atspi for Python, and a private D-Bus session to run them
    # in (dbus-run-session)
    at-spi2-core gir1.2-atspi-2.0 python3-gi dbus-daemon
    # desktop integration and the Debian package: translations, icons drawn
    # from the SVG, Debian's hardening check, and explaining a package that
    # does not build the same twice
    desktop-file-utils appstream dpkg-dev file lintian gettext librsvg2-bin devscripts
    diffoscope-minimal
    # CI's second pass: a Debian 13 root to run the suite in
    debootstrap
    # make windows
    "${windows[@]}"
    # make web
    "${web_packages[@]}"
)
if [ "${1:-}" = windows ]; then
    packages=("${windows[@]}")
elif [ "${1:-}" = --web ]; then
    packages=("${web_packages[@]}")
elif [ "${1:-}" = --root ]; then
    packages=(debootstrap)
elif [ "${1:-}" = --lighthouse ]; then
    # Debian's npm brings some four hundred packages of its own, which
    # nothing but the bench's audit needs: it is not among "everything".
    packages=()
    command -v npm >/dev/null || packages=(npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# What Debian does not package, from the npm registry, checked against its
# pinned integrity and kept in ~/.cache/spindart/npm (the page's
# accessibility audit in the browser tests: axe-core).
if [ "${1:-}" = "" ] || [ "${1:-}" = --web ]; then
    here=$(cd "$(dirname "$0")" && pwd)
    grep -v '^#' "$here/npm-pins" | while read -r name version integrity; do
        [ -n "$name" ] && /usr/bin/python3 "$here/npm-fetch.py" "$name" "$version" "$integrity" >/dev/null
    done
fi
