# Sourced by scripts/debian-root.sh and scripts/check-bare-install.sh: a
# Debian root made once with debootstrap and kept, and the mounts a command
# inside it needs, undone however the script ends. The script sets `root`
# (an absolute path), `suite`, `mirror` and `no_mirror` (what to say when
# there is none), and has `say` and `timed`. It claims the root first
# (claim_root), and runs what it runs in the root with the claim's
# descriptor closed (`{root_lock}>&-`).

# One run at a time uses a root. The claim is a lock the kernel lets go of
# when its run ends in any way, so a run killed outright, whose mounts and
# processes outlived it, is told from one still going, and what it left is
# cleared. Nothing started in the root holds the lock: it would keep a dead
# run's claim alive.
claim_root() {
    mkdir -p "$(dirname "$root")"
    exec {root_lock}>"$root.lock"
    if ! flock -n "$root_lock"; then
        echo "$0: another run is using $root" >&2
        exit 1
    fi
    clear_leftovers
}

# Mounts under the root, deepest first.
mounts_in_root() {
    awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/mounts | sort -r
}

clear_leftovers() {
    local left
    left=$(mounts_in_root)
    [ -n "$left" ] || return 0
    say "clearing the mounts and processes a stopped run left in $root"
    stop_processes_in_root
    local target
    for target in $left; do
        umount "$target" 2>/dev/null || umount -l "$target"
    done
}

# Anything still running inside the root holds its mounts. Waits (5 s at
# most) for the processes to be gone.
stop_processes_in_root() {
    local tries pid found
    for ((tries = 0; tries < 50; tries++)); do
        found=false
        for pid in /proc/[0-9]*; do
            [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] || continue
            kill -KILL "${pid#/proc/}" 2>/dev/null || true
            found=true
        done
        $found || return 0
        sleep 0.1
    done
    echo "$0: processes in $root outlived SIGKILL" >&2
}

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
        debootstrap --variant=minbase "$suite" "$root" "$mirror" \
        >"$root.debootstrap.log" 2>&1 {root_lock}>&- || {
        tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
    say "made in $((SECONDS - start)) s"
    touch "$root/.spindart-root-ready"
}

mounted=()
cleanup() {
    # Only what this run mounted is its to clean up; another run's root is
    # left alone.
    [ ${#mounted[@]} -gt 0 ] || return 0
    stop_processes_in_root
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
