#!/usr/bin/env bash
# What a test gets from isolated.sh, and what it may not leave behind. Small commands
# run through it: they see an empty /etc/ensayos, or the file planted there, folders of
# their own and no session bus of the user's; one that leaves a process, a temporary
# file or a local user behind fails, naming it, and the process is ended.
# Runs through isolated.sh itself, whose /etc/ensayos it may write.
# Usage: test_isolated.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/base.sh"
launcher=$here/isolated.sh
[[ $(findmnt -n -o SOURCE --mountpoint /etc/ensayos 2>/dev/null | tail -n 1) == ensayos-machine-settings ]] ||
    die "run through isolated.sh: this test writes /etc/ensayos"
work=$(mktemp -d)
export work
at_exit 'rm -rf "$work"'

failures=0
through=()
# run_case NAME STATUS PATTERN [OPTION...] -- SNIPPET: runs the bash lines SNIPPET
# through the launcher with the options given (itself run through the command in
# `through`); it must end with STATUS, and a line of its output match the extended
# regular expression PATTERN.
run_case() {
    local name=$1 expected=$2 pattern=$3 options=() output status=0
    shift 3
    while [[ $1 != -- ]]; do
        options+=("$1")
        shift
    done
    output=$("${through[@]}" bash "$launcher" "${options[@]}" bash -c "$2" 2>&1) || status=$?
    if [[ $status != "$expected" ]] || ! grep -Eq -- "$pattern" <<<"$output"; then
        echo "FAIL: $name: exit status $status (not $expected), output:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

# The caller has a machine file, a display, a settings file of its own and a live
# session bus; the command sees none of them.
printf '%s\n' ServerAddress=db.otro.invalid ServerTls=verify >/etc/ensayos/ensayos.ini
through=(env DISPLAY=:99 "ENSAYOS_CONFIG=$work/ensayos.ini" dbus-run-session --)
run_case "a test sees nothing of the machine's or the caller's" 0 '^sees nothing$' -- '
    fault() { echo "fault: $*"; exit 9; }
    [[ -d /etc/ensayos && -z $(ls -A /etc/ensayos) ]] || fault "/etc/ensayos holds $(ls -A /etc/ensayos)"
    for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR TMPDIR; do
        [[ ${!name} == "$ENSAYOS_ISOLATED"/* ]] || fault "$name is ${!name}"
    done
    [[ -z ${DISPLAY:-}${ENSAYOS_CONFIG:-} ]] || fault "DISPLAY or ENSAYOS_CONFIG is set"
    ! dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames \
        >/dev/null 2>&1 || fault "a session bus answers"
    echo "$ENSAYOS_ISOLATED" >"$work/folder"
    echo "sees nothing"'
through=()
rm /etc/ensayos/ensayos.ini
[[ -s $work/folder && ! -e $(<"$work/folder") ]] || {
    echo "FAIL: the test's folder $(cat "$work/folder" 2>/dev/null) is still there"
    failures=$((failures + 1))
}

printf '%s\n' ServerAddress=db.otro.invalid ServerTls=verify >"$work/machine.ini"
run_case "the machine's file is planted as IT deploys it" 0 '^$' --machine-settings "$work/machine.ini" -- '
    cmp /etc/ensayos/ensayos.ini "$work/machine.ini" &&
        [[ $(stat -c %U:%G:%a /etc/ensayos/ensayos.ini) == root:root:644 ]]'
[[ -z $(ls -A /etc/ensayos) ]] || {
    echo "FAIL: the planted file shows outside the test: $(ls -A /etc/ensayos)"
    failures=$((failures + 1))
}

run_case "the test's exit status is the launcher's" 3 '^$' -- 'exit 3'

run_case "a process that ends soon after the test is no leftover" 0 '^$' -- '(sleep 1 &)'

run_case "a process left running is named, with its socket, and ended" 1 \
    'process [0-9]+: [^ ]*python3 -c .*listening on tcp 127\.0\.0\.1:[0-9]+' -- '
    setsid python3 -c "import socket, time
s = socket.socket(); s.bind((\"127.0.0.1\", 0)); s.listen(); time.sleep(300)" </dev/null >/dev/null 2>&1 &
    echo $! >"$work/pid"
    sleep 0.5'
if alive "$(<"$work/pid")"; then
    echo "FAIL: the process left running still runs"
    kill -KILL "$(<"$work/pid")"
    failures=$((failures + 1))
fi

run_case "a temporary folder left behind is named" 1 \
    'in its temporary folder: folder tmp\.[[:alnum:]]+/ \(holding clave\.ini\)' -- 'touch "$(mktemp -d)/clave.ini"'

user=ens-queda-$$
run_case "a local user left behind is named" 1 "local user $user" -- "useradd --no-create-home $user"
# It stays in this test's own layer over /etc, which goes when this test ends.
userdel "$user" 2>/dev/null || true
groupdel "$user" 2>/dev/null || true

ENSAYOS_TEST_DB_PIDFILE=$work/server.pid \
    run_case "the tests' server, started again by a test, is no leftover" 0 '^$' -- '
    setsid sleep 300 </dev/null >/dev/null 2>&1 &
    echo $! >"$ENSAYOS_TEST_DB_PIDFILE"'
kill "$(<"$work/server.pid")" 2>/dev/null || true

output=$(setpriv --reuid=65534 --regid=65534 --clear-groups bash "$launcher" true 2>&1) &&
    fail "the launcher ran without root"
[[ $output == *"run ctest or scripts/test as root"* ]] || {
    echo "FAIL: without root the launcher says: $output"
    failures=$((failures + 1))
}

((failures == 0)) || fail "$failures of the launcher's cases"
echo "test_isolated: each case as expected"
