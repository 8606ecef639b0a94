#!/usr/bin/env bash
# "Salir" while a search waits on a server that fell silent, given as a user gives it:
# real input through the window system of a virtual display, once with the mouse and
# twice from the keyboard (Tab from "Buscar" to "Salir", Enter; and Tab past it to the
# grid, Shift+Tab back, Enter). Each way the program ends within a second with exit
# code 0.
# Usage: salir_xvfb.sh ENSAYOS_BINARY
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/database.sh"
source "$(dirname "$0")/../../scripts/lib/display.sh"
binary=$(realpath "$1")

work=$(mktemp -d)
app=""
at_exit '[[ -z $app ]] || kill "$app" 2>/dev/null; exec 7>&-; rm -rf "$work"'
fail() {
    echo "FAIL: $*"
    echo "--- the program's output:"
    cat "$work/program.out"
    echo "--- the stand-in server's log:"
    cat "$work/server.log"
    exit 1
}

# The stand-in answers the catalogue and the titles, then holds the search's rows; it
# ends when this script closes its standard input.
start_standin_server "$work" --silent
port=$STANDIN_PORT

(
    umask 077
    echo ABC1234 | "$binary" --hash-access-code >"$work/hash"
    printf '%s\n' ServerAddress=127.0.0.1 "ServerPort=$port" ServerPassword=standin "$(cat "$work/hash")" \
        >"$work/ensayos.ini"
)

start_virtual_display 1280x720
unset QT_QPA_PLATFORM

# Starts the program, types the code and waits until the search's statement is held;
# sets `app` and the window's geometry (X, Y).
start_a_held_search() {
    : >"$work/server.log"
    start_program "$work" "$binary" --config "$work/ensayos.ini"
    await_window "$work" "$work/server.log"
    sleep 0.5
    xdotool windowfocus --sync "$window"
    type_access_code ABC1234
    wait_until 5 grep -q 'holding the ingresos query' "$work/server.log" || fail "the search never reached the server"
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

ends_within_a_second() {
    await_end 1 || fail "$1: the program still runs a second later"
    [[ $status == 0 ]] || fail "$1: exit code $status"
}

# The mouse: a click in the middle of "Salir", (880, 55) 100 x 25 in the client area.
start_a_held_search
xdotool mousemove $((X + 930)) $((Y + 67)) click 1
ends_within_a_second "a click on Salir"

# The keyboard: the focus stays on "Buscar", which Enter pressed; "Planilla" and then
# "Salir" follow it.
start_a_held_search
xdotool key Tab Tab Return
ends_within_a_second "Tab to Salir and Enter"

# Shift+Tab, which the window system sends as a key of its own (Backtab), brings the
# focus back from the grid, which follows "Salir".
start_a_held_search
xdotool key Tab Tab Tab shift+Tab Return
ends_within_a_second "Tab to the grid, Shift+Tab back to Salir and Enter"

echo "salir_xvfb: Salir ends a held search, with the mouse and from the keyboard, Tab and Shift+Tab"
