# Sourced by scripts/debian-root.sh and scripts/check-bare-install.sh: a
# Debian root made once with debootstrap and kept, and the mounts a command
# inside it needs, undone however the script ends. The script sets `root`
# (an absolute path), `suite`, `mirror` and `no_mirror` (what to say when
# there is none), and has `say` and `timed`.

# Makes the root with debootstrap (minbase) unless a finished one is there.
make_root() {
    [ ! -e "$root/.spindart-root-ready" ] || return 0
    command -v debootstrap >/dev/null || {
        echo "$0: debootstrap is missing: apt-get install debootstrap" >&2; exit 1; }
    [ -n "$mirror" ] || { echo "$0: $no_mirror" >&2; exit 1; }
    # A root left half made, or with mounts left over, is not reused.
    if [ -e "$root" ] && grep -q " $root/" /proc/mounts; then
        echo "$0: $root still has mounts; unmount them first" >&2
        exit 1
    fi
    rm -rf --one-file-system "$root"
    mkdir -p "$(dirname "$root")"
    say "making it with debootstrap (minbase) from $mirror"
    local start=$SECONDS
    timed "root: debootstrap" \
        debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
        tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
    say "made in $((SECONDS - start)) s"
    touch "$root/.spindart-root-ready"
}

mounted=()
cleanup() {
    # Only what this run mounted is its to clean up; another run's root is
    # left alone.
    [ ${#mounted[@]} -gt 0 ] || return 0
    # Anything still running inside the root holds its mounts.
    local pid
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
    sleep 0.2
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
    done
    mounted=()
}

mount_in() {  # TYPE SOURCE TARGET [OPTIONS]
    local target=$root/$3
    mkdir -p "$target"
    if mountpoint -q "$target"; then
        echo "$0: $target is mounted already (another run?)" >&2
        exit 1
    fi
    mount -t "$1" ${4:+-o "$4"} "$2" "$target"
    mounted+=("$target")
}

# What a command in the root expects of the kernel.
mount_system() {
    mount_in proc proc proc
    mount_in sysfs sysfs sys
    mount_in none /dev dev bind
    mount_in devpts devpts dev/pts newinstance,ptmxmode=0666
    mount_in tmpfs tmpfs dev/shm mode=1777
}
