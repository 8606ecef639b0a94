#!/usr/bin/env bash
# The program's answers in a console under Wine. A terminal gives the program a console
# whose code page is not UTF-8 (850 for Spanish); every accent of --help and of an error
# message must show there, and through a pipe from a program without a console the text
# stays UTF-8. ensayos.com, the program for the console, is what "ensayos" runs at cmd's
# prompt: cmd waits for it and reads its exit status, and what it sends through a pipe
# or into a file in that console is in the console's code page, as "more" reads it.
# Usage: console_wine.sh ENSAYOS_EXE ENSAYOS_COM
set -euo pipefail
exe=$(realpath "$1")
com=$(realpath "$2")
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

# At cmd's prompt, in the folder of ensayos.exe and ensayos.com: "ensayos" is the console's
# program, its message before the next prompt and its status in %ERRORLEVEL%.
folder=$(winepath -w "$(dirname "$com")")
[[ $(dirname "$com") == "$(dirname "$exe")" ]] || fail "ensayos.com is not beside ensayos.exe"
typed=$(printf '%s\n' 'ensayos --opcion-que-no-existe' 'echo estado %ERRORLEVEL%' |
    python3 "$(dirname "$0")/console_prompt.py" "$folder")
answer=$(awk '/^ensayos --opcion-que-no-existe$/ { on = 1; next } /^[A-Z]:\\.*>$/ { on = 0 } on' <<<"$typed")
[[ $answer == "Opción desconocida: --opcion-que-no-existe. Vea: ensayos --help" ]] ||
    fail "at the prompt, ensayos's message did not come before the next prompt:
$typed"
grep -qx 'estado 2' <<<"$typed" || fail "at the prompt, cmd did not get ensayos's exit status 2:
$typed"

# Through a pipe and into a file from that console: code page 850, which "more" reads.
cat >"$work/piped.bat" <<BAT
@echo off
cd /d $folder
ensayos --help | more
ensayos --config C:\\ninguno.ini --forget-password 2> $(winepath -w "$work/error.txt")
BAT
sed -i 's/$/\r/' "$work/piped.bat"
shown=$(in_console wine cmd /c "$(winepath -w "$work/piped.bat")")
[[ $shown == *"configuración"*"contraseña"* ]] || fail "ensayos --help | more lost its accents: $shown"
[[ $(head -c 60 "$work/error.txt" | iconv -f CP850 -t UTF-8) == "No se puede leer el archivo de configuración"* ]] ||
    fail "a message redirected to a file in the console is not in its code page: $(od -c "$work/error.txt" | head -3)"
echo "console_wine: the accents show in a console; a pipe from a program without a console carries UTF-8; ensayos.com answers at cmd's prompt with its exit status, and in the console's code page through a pipe"
