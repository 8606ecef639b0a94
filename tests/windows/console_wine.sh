#!/usr/bin/env bash
# The program's answers in a console under Wine. A terminal gives the program a console
# whose code page is not UTF-8 (850 for Spanish); every accent of --help and of an error
# message must show there, and through a pipe the text stays UTF-8.
# Usage: console_wine.sh ENSAYOS_EXE
set -euo pipefail
exe=$(realpath "$1")
: "${WINEPREFIX:?run the Windows tests through scripts/test-windows}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LANG=es_ES.UTF-8 LC_ALL=es_ES.UTF-8

fail() {
    echo "FAIL: $*"
    exit 1
}

# What the program shows in a terminal of its own (script's), as the terminal shows it,
# whatever its exit status.
in_console() {
    script -qec "$(printf '%q ' "$@")" /dev/null </dev/null | tr -d '\r' || true
}

shown=$(in_console wine "$exe" --help)
[[ $shown == *"Consulta de ensayos"* ]] || fail "--help showed nothing in a console: $shown"
[[ $shown == *"configuración"*"contraseña"* ]] || fail "--help lost its accents in a console: $shown"

shown=$(in_console wine "$exe" --config "$work/ninguno.ini" --forget-password)
[[ $shown == *"No se puede leer el archivo de configuración"* ]] ||
    fail "an error message lost its accents in a console: $shown"

piped=$(wine "$exe" --help | tr -d '\r')
[[ $piped == *"configuración"*"contraseña"* ]] || fail "--help is not UTF-8 through a pipe: $piped"
echo "console_wine: the accents show in a console, and a pipe carries UTF-8"
