#!/usr/bin/env bash
# with_keyring.sh COMMAND [ARGUMENTS...]
# Runs COMMAND against a real Secret Service of its own: a private D-Bus session bus with
# gnome-keyring's daemon in a throwaway home, whose login keyring is made and unlocked
# here with a throwaway password. Nothing of the user's own keyring is seen or touched.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/base.sh"
if [[ -z ${ENSAYOS_KEYRING_BUS:-} ]]; then
    export ENSAYOS_KEYRING_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/ensayos-keyring.XXXXXX")
daemon=""
at_exit '[[ -z $daemon ]] || kill "$daemon" 2>/dev/null; rm -rf "$home"'
export HOME=$home/home XDG_DATA_HOME=$home/home/.local/share XDG_CONFIG_HOME=$home/home/.config \
    XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The password on standard input makes the login keyring and unlocks it.
printf 'llavero-de-prueba' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$home/daemon.out" 2>&1 &
daemon=$!
secret_service_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
wait_until 10 secret_service_up || {
    cat "$home/daemon.out" >&2
    die "the Secret Service did not start"
}
"$@"
