#!/usr/bin/env bash
# The Wine the Windows tests run in, private to one build folder:
#
#   scripts/wine-prefix.sh up BUILD     a headless X server, and the prefix
#                                       (made and booted the first time),
#                                       with a copy of it at 192 DPI
#   scripts/wine-prefix.sh down BUILD   the X server and the prefix's
#                                       wineserver stopped
#
# Everything Wine writes goes into BUILD/wine: the prefix, and a home and
# XDG folders of its own, so Wine leaves no menu entries or file
# associations in the user's home. BUILD/wine/env holds what
# scripts/wine-run.sh needs to run a program there.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 up|down BUILD" >&2; exit 2; }
action=$1
wine_dir=$(realpath -m "$2/wine")
mkdir -p "$wine_dir"

stop_xvfb() {
    local pid
    pid=$(cat "$wine_dir/xvfb.pid" 2>/dev/null) || return 0
    # Only our own X server, should the number have been reused since.
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -f "$wine_dir/xvfb.pid"
}

environment() {
    cat <<ENV
export WINEPREFIX='$wine_dir/prefix'
export WINEARCH=win64
export WINEDEBUG=-all
# No menu files in the home folder; no debugger to hang a crash on (the
# program exits instead); no .NET or browser engine to offer at boot.
export WINEDLLOVERRIDES='winemenubuilder.exe,winedbg.exe=d;mscoree,mshtml='
export HOME='$wine_dir/home'
export XDG_CONFIG_HOME='$wine_dir/home/.config'
export XDG_DATA_HOME='$wine_dir/home/.local/share'
export XDG_CACHE_HOME='$wine_dir/home/.cache'
export XDG_RUNTIME_DIR='$wine_dir/run'
export DISPLAY=':$1'
unset WAYLAND_DISPLAY
ENV
}

# Each step checked by hand: errexit does not hold inside a function
# called as a condition.
make_prefix() {
    failed=
    rm -rf --one-file-system "$WINEPREFIX"
    wineboot -i >"$wine_dir/boot.log" 2>&1 || { failed="wineboot -i (exit $?)"; return 1; }
    # Japanese text falls back on IPA Gothic behind Tahoma, the font of
    # Wine's dialogs; without the link it shows as boxes.
    cp /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" ||
        { failed="copying Tahoma"; return 1; }
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v Tahoma /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >>"$wine_dir/boot.log" 2>&1 ||
        { failed="the font link (exit $?)"; return 1; }
    # Xvfb has no window manager: Wine then stalls for seconds each time
    # it hides a captioned window, unless it manages the windows itself.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$wine_dir/boot.log" 2>&1 ||
        { failed="unmanaged windows (exit $?)"; return 1; }
    wineserver -w || { failed="wineserver -w (exit $?)"; return 1; }
    touch "$WINEPREFIX/.spindart-ready"
}

case $action in
up)
    stop_xvfb
    # A display number of Xvfb's own choosing, so parallel builds never meet.
    exec 3>"$wine_dir/display"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
        >"$wine_dir/xvfb.log" 2>&1 3>"$wine_dir/display" &
    echo $! >"$wine_dir/xvfb.pid"
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$wine_dir/display" ] && break
        sleep 0.05
    done
    [ -s "$wine_dir/display" ] || { echo "$0: Xvfb did not start" >&2; cat "$wine_dir/xvfb.log" >&2; exit 1; }
    environment "$(head -n1 "$wine_dir/display")" >"$wine_dir/env"
    mkdir -p "$wine_dir/home" "$wine_dir/run"
    chmod 700 "$wine_dir/run"
    # shellcheck disable=SC1091
    . "$wine_dir/env"
    if [ ! -e "$WINEPREFIX/.spindart-ready" ]; then
        start=$SECONDS
        # A step of making a prefix can fail without a word from Wine, and
        # a second making from nothing then succeeds: say which step failed
        # and what Wine said, and try once more.
        for try in 1 2; do
            make_prefix && break
            echo "$0: making the Wine prefix failed at: $failed; Wine said:" >&2
            cat "$wine_dir/boot.log" >&2
            [ "$try" = 1 ] || exit 1
            wineserver -k 2>/dev/null || true
            wineserver -w 2>/dev/null || true
        done
        echo "Wine prefix made in $((SECONDS - start)) s: $WINEPREFIX"
    fi
    # One wineserver for the whole run, kept until "down": each program then
    # starts in a fraction of a second instead of starting a server too.
    wineserver -p </dev/null >/dev/null 2>&1
    # Its first program starts the services and the desktop, which stay
    # with the server: started here, they hold no test's output open.
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
    # A copy at 192 DPI (twice the usual), for the scale check; a server of
    # its own, started the same way.
    WINEPREFIX="$WINEPREFIX-192" wineserver -k 2>/dev/null || true
    WINEPREFIX="$WINEPREFIX-192" wineserver -w 2>/dev/null || true
    rm -rf --one-file-system "$WINEPREFIX-192"
    cp -a "$WINEPREFIX" "$WINEPREFIX-192"
    (
        export WINEPREFIX="$WINEPREFIX-192"
        for key in 'HKCU\Control Panel\Desktop' \
                   'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
            wine reg add "$key" /v LogPixels /t REG_DWORD /d 192 /f </dev/null >/dev/null 2>&1
        done
        # Newer Wine reads the DPI once, when its desktop starts: start anew,
        # once the server has gone by itself and saved the setting.
        wineserver -w
        wineserver -p </dev/null >/dev/null 2>&1
        wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
    )
    echo "Wine $(wine --version) on display $DISPLAY, prefix $WINEPREFIX (and $WINEPREFIX-192)"
    ;;
down)
    if [ -e "$wine_dir/env" ]; then
        # shellcheck disable=SC1091
        . "$wine_dir/env"
        for prefix in "$WINEPREFIX" "$WINEPREFIX-192"; do
            WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
            WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
        done
    fi
    stop_xvfb
    ;;
*)
    echo "usage: $0 up|down BUILD" >&2
    exit 2
    ;;
esac
