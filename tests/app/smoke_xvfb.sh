#!/usr/bin/env bash
# The real program on a virtual display against the test server: the window opens
# centred, the typed code runs a search, "Planilla" hands a workbook of the grid to the
# spreadsheet command, and "Salir" ends the process with code 0.
# Usage: smoke_xvfb.sh ENSAYOS_BINARY DEMO_SQL OUTPUT_DIR
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/database.sh"
source "$(dirname "$0")/../../scripts/lib/display.sh"
binary=$1
demo_sql=$2
out=$3
mkdir -p "$out"
: "${ENSAYOS_TEST_DB_PORT:?no test database; run the tests through scripts/test}"

# The demo data has entries in the default date range, whatever other tests left.
admin_sql "$ENSAYOS_TEST_DB_SOCKET" tarvo <"$demo_sql"

work=$(mktemp -d)
app=""
at_exit '[[ -z $app ]] || kill "$app" 2>/dev/null; rm -rf "$work"'

echo ABC1234 | "$binary" --hash-access-code | write_settings "$work/ensayos.ini" "SpreadsheetCommand=cp -t $work/planilla"

start_virtual_display 1280x720
unset QT_QPA_PLATFORM

# "Planilla" writes among the user's documents: this folder's, not the real user's.
start_program "$work" env HOME="$work" XDG_CONFIG_HOME="$work/.config" "$binary" --config "$work/ensayos.ini"
await_window "$work"
sleep 0.5

# Centred on 1280x720: left (1280 - 1010 - 1) / 2, top (720 - 510 - 1) / 2.
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $X == 134 && $Y == 104 && $WIDTH == 1010 && $HEIGHT == 510 ]] ||
    fail "window at $X,$Y ${WIDTH}x$HEIGHT, not centred at 134,104 1010x510"

pixel() { convert "$1" -crop "1x1+$2+$3" -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' info:; }
import -window root "$out/smoke-start.png"
# The empty grid is light grey (243, 243, 243) down to its bottom.
grey=$(pixel "$out/smoke-start.png" $((134 + 500)) $((104 + 400)))
[[ $grey == 243,243,243 ]] || fail "grid background is $grey"

xdotool windowfocus --sync "$window"
type_access_code ABC1234
sleep 1.5
import -window root "$out/smoke-search.png"
# The first row is selected after a search: no longer the plain grey there.
row=$(pixel "$out/smoke-search.png" $((134 + 500)) $((104 + 100 + 30)))
[[ $row != 243,243,243 ]] || fail "no selected first row after the search"

# "Planilla" at (600, 55): the workbook goes to the command, which copies it here.
mkdir "$work/planilla"
xdotool mousemove $((134 + 650)) $((104 + 67)) click 1
wait_until 10 compgen -G "$work/planilla/*.xlsx" >/dev/null || fail "Planilla wrote no workbook"
workbook=$(compgen -G "$work/planilla/*.xlsx" | head -1)
/usr/bin/python3 - "$workbook" <<'PY' || fail "the workbook does not hold the grid"
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
assert sheet.cell(4, 1).value == "Nº ingreso" and sheet.cell(4, 1).font.b, sheet.cell(4, 1).value
assert sheet.cell(4, 7).value == "Descripción"
assert isinstance(sheet.cell(6, 1).value, int) and sheet.cell(6, 2).value.count("/") == 2
assert sheet.max_row > 6
PY

# "Salir" at (880, 55), 100 x 25 in the client area.
xdotool mousemove $((134 + 930)) $((104 + 67)) click 1
await_end 5 || fail "Salir did not end the program"
[[ $status == 0 ]] || fail "exit code $status"
echo "smoke: window, search, Planilla and Salir as expected; screenshots in $out"
