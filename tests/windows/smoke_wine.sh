#!/usr/bin/env bash
# The real Windows program under Wine, on the virtual display of scripts/test-windows,
# against the test server: the window opens centred, the code typed and Enter twice
# give rows, "Planilla" without Excel says so, a search that waits shows its progress
# window and Escape cancels it, and "Salir" ends it with exit code 0.
# The program's message boxes reach this script through ENSAYOS_MESSAGE_LOG.
# Usage: smoke_wine.sh ENSAYOS_EXE DEMO_SQL OUTPUT_DIR [--installed-settings]
# With --installed-settings the program reads the settings the installer left, with no
# file of the user's, instead of a settings file of this script's.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/database.sh"
source "$(dirname "$0")/../../scripts/lib/display.sh"
source "$(dirname "$0")/../../scripts/lib/wine.sh"
exe=$(realpath "$1")
demo_sql=$2
out=$3
installed_settings=${4:-}
: "${ENSAYOS_TEST_DB_PORT:?no test database; run the tests through scripts/test}"
: "${WINEPREFIX:?run the Windows tests through scripts/test-windows}"
: "${ENSAYOS_WINE_RESULTS:?run the Windows tests through scripts/test-windows}"
mkdir -p "$out"
rm -f "$out"/*.png

admin_sql "$ENSAYOS_TEST_DB_SOCKET" tarvo <"$demo_sql"

work=$(mktemp -d)
app=""
at_exit '[[ -z $app ]] || kill "$app" 2>/dev/null; rm -rf "$work"'
settings=()
if [[ $installed_settings != --installed-settings ]]; then
    echo ABC1234 | wine "$exe" --hash-access-code | write_settings "$work/ensayos.ini"
    settings=(--config "$work/ensayos.ini")
fi
export ENSAYOS_MESSAGE_LOG=$work/messages.log

fail() {
    echo "FAIL: $*"
    [[ -s $work/program.out ]] && { echo "--- the program's output:"; cat "$work/program.out"; }
    exit 1
}

start() {
    : >"$work/program.out"
    (cd "$work" && exec wine "$exe" "${settings[@]}") >"$work/program.out" 2>&1 &
    app=$!
    window=$(wait_for_window "$app")
}
if ! start; then
    wine_window_failed "$work/program.out" || fail "no window titled Ensayos"
    note_wine_retry "smoke_wine: Wine failed to create the window; starting the program once more"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    start || fail "no window titled Ensayos"
fi
sleep 1

# Centred on the 1280x1024 screen by the window's own outer size.
eval "$(xdotool getwindowgeometry --shell "$window")"
left=$(((1280 - WIDTH - 1) / 2))
top=$(((1024 - HEIGHT - 1) / 2))
((X >= left - 2 && X <= left + 2 && Y >= top - 2 && Y <= top + 2)) ||
    fail "window at $X,$Y ${WIDTH}x$HEIGHT, not centred (expected about $left,$top)"
echo "smoke_wine: window ${WIDTH}x$HEIGHT at $X,$Y"

# Dark pixels of text in the band of the grid's first row.
text_pixels() {
    convert "$1" -crop "480x24+$((X + 20))+$((Y + 140))" +repage -colorspace Gray -threshold 45% -negate \
        -format '%[fx:round(mean*w*h)]' info:
}
import -window root "$out/smoke-wine-start.png"
[[ $(text_pixels "$out/smoke-wine-start.png") -lt 20 ]] || fail "the grid is not empty at start"

type_access_code ABC1234
sleep 3
import -window root "$out/smoke-wine-search.png"
[[ $(text_pixels "$out/smoke-wine-search.png") -ge 20 ]] || fail "no rows in the grid after the search"
[[ ! -s $work/messages.log ]] || fail "the search showed: $(cat "$work/messages.log")"

# "Planilla" is the next tab stop; no Excel is installed in the Wine prefix.
xdotool key Tab space
wait_until 10 test -s "$work/messages.log" || true
expected="stop||Error: MS Excel not available. [CO_E_CLASSSTRING]"
[[ $(tr -d '\r' <"$work/messages.log") == "$expected" ]] || fail "Planilla showed: $(cat "$work/messages.log")"
import -window root "$out/smoke-wine-planilla.png"
xdotool key Return
sleep 0.5

# A search that waits on the server shows its progress window after a second; Escape
# there cancels it: the window goes, and nothing is said. The client is the background
# process itself, not a function's subshell, so that killing it ends the locking session.
mariadb --no-defaults -h "$ENSAYOS_TEST_DB_HOST" -P "$ENSAYOS_TEST_DB_PORT" -u "$ENSAYOS_TEST_DB_ADMIN_USER" \
    -p"$ENSAYOS_TEST_DB_ADMIN_PASSWORD" --skip-ssl tarvo -e "LOCK TABLES ensayos_ingresos WRITE; SELECT SLEEP(30)" \
    >/dev/null 2>&1 &
lock=$!
sleep 0.5
: >"$work/messages.log"
xdotool key shift+Tab Return
windows_shown() { (($(xdotool search --onlyvisible --name '^Ensayos$' 2>/dev/null | wc -l) == $1)); }
wait_until 10 windows_shown 2 || fail "no progress window during a search that waits"
import -window root "$out/smoke-wine-progress.png"
xdotool key Escape
wait_until 5 windows_shown 1 || fail "Escape did not cancel the search"
kill "$lock" 2>/dev/null || true
wait "$lock" 2>/dev/null || true
[[ ! -s $work/messages.log ]] || fail "the cancelled search showed: $(cat "$work/messages.log")"

# "Salir" follows "Buscar" and "Planilla".
xdotool key Tab Tab space
await_end 10 || fail "Salir did not end the program"
[[ $status == 0 ]] || fail "exit code $status"
echo "smoke_wine: window, search, Planilla without Excel and Salir as expected; screenshots in $out"
