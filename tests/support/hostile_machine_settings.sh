#!/usr/bin/env bash
# A machine-wide settings file as hostile as IT could deploy (a TLS mode the tests'
# servers cannot meet, another server, user and port, a spreadsheet command that fails,
# a hash that is none), planted where the real program reads it: the program meets it
# there, and the tests that run the real program (label "program") pass as they do
# without it, each reading only the settings it makes itself.
# Usage: hostile_machine_settings.sh ENSAYOS_BINARY BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/base.sh"
binary=$1
build=$2

if [[ ${3:-} != --planted ]]; then
    work=$(mktemp -d)
    at_exit 'rm -rf "$work"'
    printf '%s\n' ServerAddress=db.hostil.invalid,192.0.2.7 ServerPort=3307 ServerUser=intruso ServerTls=verify \
        ServerCaFile=/etc/ensayos/ca-inexistente.pem ServerTimeout=1 SpreadsheetCommand=/bin/false \
        AccessCodeHash=no-es-un-hash >"$work/ensayos.ini"
    bash "$here/isolated.sh" --machine-settings "$work/ensayos.ini" bash "$0" "$binary" "$build" --planted
    exit
fi

# Without a file of the user's, the program stands on the machine's alone.
if output=$("$binary" --list-assays </dev/null 2>&1); then
    fail "the program listed the assays on the hostile file: $output"
fi
[[ $output == *"/etc/ensayos/ensayos.ini"* ]] || fail "the program did not name the planted file: $output"

ctest --test-dir "$build" -L '^program$' --output-on-failure --timeout 300 ||
    fail "with a hostile /etc/ensayos/ensayos.ini planted, the tests above failed"
echo "hostile_machine_settings: the tests that run the program pass with the hostile file planted"
