#!/usr/bin/env bash
# isolated.sh [--machine-settings FILE] COMMAND [ARGUMENTS...]
# Runs one test apart from the machine and the user it runs on; every test of the suite
# runs so. The test gets a mount namespace of its own, where /etc is a throwaway layer
# over the machine's (the local users a test makes live and die in it) and /etc/ensayos
# holds nothing, or FILE as ensayos.ini as IT deploys it; a home with its settings,
# data, cache and state folders, a runtime folder and a temporary folder of its own;
# and no display, session bus or keyring of the user's, nor the user's ENSAYOS_CONFIG.
# The machine's own /etc is never written.
#
# The test fails, naming them, when it leaves processes running (they are ended then),
# entries in its temporary folder or local users or groups behind; its folders go with
# it. The tests' server (ENSAYOS_TEST_DB_PIDFILE) is no leftover: a test that kills it
# starts it again in its place for the tests after.
#
# Mounting takes root, and some tests make real local users: run the suite as root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/leftovers.sh"

if [[ ${1:-} != --in-namespace ]]; then
    [[ $(id -u) -eq 0 ]] || die "the tests run as root: each runs in a mount namespace of its own (unshare," \
        "mount), and some make real local users; run ctest or scripts/test as root"
    unshare --mount true 2>/dev/null || die "cannot make a mount namespace (unshare --mount): the tests need one each"
    exec unshare --mount --propagation private -- bash "$0" --in-namespace "$@"
fi
shift
machine_file=""
if [[ ${1:-} == --machine-settings ]]; then
    machine_file=$2
    shift 2
fi
(($#)) || die "usage: isolated.sh [--machine-settings FILE] COMMAND [ARGUMENTS...]"

folder=$(mktemp -d "${TMPDIR:-/tmp}/ensayos-test.XXXXXX")
at_exit 'umount -l "$folder/layers" 2>/dev/null; rm -rf "$folder"'
# Another user that a test runs a program as passes through to the temporary folder, as
# through /tmp.
chmod 755 "$folder"
mkdir -m 700 "$folder/home" "$folder/run"
mkdir -m 1777 "$folder/tmp"
if [[ -n $machine_file ]]; then
    cp "$machine_file" "$folder/machine.ini" || die "cannot read $machine_file"
fi

# What is mounted on top at the folder $1 (another mount may lie beneath it).
top_mount() {
    findmnt -n -o SOURCE --mountpoint "$1" 2>/dev/null | tail -n 1 || true
}

# Inside another test's namespace /etc is that test's layer already; a layer on a layer
# would count against the kernel's limit of stacked file systems for nothing.
if [[ $(top_mount /etc) != ensayos-etc ]]; then
    mkdir "$folder/layers"
    mount -t tmpfs -o mode=700 ensayos-etc-layers "$folder/layers"
    mkdir "$folder/layers/upper" "$folder/layers/work" "$folder/layers/kept"
    # The overlay's /etc shows the upper layer's owner and mode.
    chown --reference=/etc "$folder/layers/upper"
    chmod --reference=/etc "$folder/layers/upper"
    # What is mounted below /etc (a container's hosts and resolv.conf) stays above the
    # layer: kept aside, then moved back onto it.
    kept=()
    while read -r below; do
        [[ $below != /etc/ensayos && $below != /etc/ensayos/* ]] || continue
        [[ ${#kept[@]} -eq 0 || $below != "${kept[-1]}"/* ]] || continue
        place=$folder/layers/kept/${#kept[@]}
        if [[ -d $below ]]; then mkdir "$place"; else touch "$place"; fi
        mount --rbind "$below" "$place"
        kept+=("$below")
    done < <(findmnt -rn -o TARGET | grep '^/etc/' | sort -u)
    mount -t overlay ensayos-etc -o "lowerdir=/etc,upperdir=$folder/layers/upper,workdir=$folder/layers/work" /etc ||
        die "cannot lay a throwaway layer over /etc (overlay)"
    [[ $(top_mount /etc) == ensayos-etc ]] || die "/etc is not the throwaway layer"
    for i in "${!kept[@]}"; do
        mount --move "$folder/layers/kept/$i" "${kept[$i]}"
    done
    mkdir -p /etc/ensayos
fi
mount -t tmpfs -o mode=755 ensayos-machine-settings /etc/ensayos
if [[ -n $machine_file ]]; then
    install -m 644 "$folder/machine.ini" /etc/ensayos/ensayos.ini
    rm -f "$folder/machine.ini"
fi

export HOME=$folder/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache \
    XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$folder/run TMPDIR=$folder/tmp
# An address that names no socket: no bus answers, and none is started in its place.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SSH_AUTH_SOCK GNOME_KEYRING_CONTROL ENSAYOS_CONFIG ENSAYOS_MESSAGE_LOG
# The mark of every process the test starts.
export ENSAYOS_ISOLATED=$folder

accounts=$(local_accounts)
status=0
"$@" || status=$?

server=""
if [[ -n ${ENSAYOS_TEST_DB_PIDFILE:-} && -s $ENSAYOS_TEST_DB_PIDFILE ]]; then
    server=$(<"$ENSAYOS_TEST_DB_PIDFILE")
fi
left=$(
    end_marked_processes "ENSAYOS_ISOLATED=$folder" 10 $server
    folder_entries "$TMPDIR" | sed "s|$TMPDIR/||; s|^|in its temporary folder: |"
    accounts_made "$accounts" "$(local_accounts)"
)
if [[ -n $left ]]; then
    echo "isolated.sh: the test left behind:" >&2
    sed 's/^/  /' <<<"$left" >&2
    ((status != 0)) || status=1
fi
exit "$status"
